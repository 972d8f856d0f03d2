#pragma once
// The core's clock-driven machinery: timers, per-frame callbacks, timed movement and fades,
// touch dispatch over the stage, and the trace of what happened for scripts. A backend owns
// one Runtime and drives it: advanceTo() with the engine's time, frame() 60 times a second,
// touch() and key() with input.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/engine.h"
#include "platform/display/node.h"

namespace veyrol::display {

inline constexpr double kFrameIntervalMs = 1000.0 / 60.0;

class Runtime;

// Cancels its timer when it goes; release() lets a one-shot timer run on its own.
class TimerHandle {
 public:
  TimerHandle() = default;
  TimerHandle(Runtime* runtime, std::uint64_t id) : runtime_(runtime), id_(id) {}
  TimerHandle(TimerHandle&& other) noexcept { *this = std::move(other); }
  TimerHandle& operator=(TimerHandle&& other) noexcept;
  ~TimerHandle() { cancel(); }
  void cancel();
  void release() { runtime_ = nullptr; }
  bool active() const;

 private:
  Runtime* runtime_ = nullptr;
  std::uint64_t id_ = 0;
};

// Unsubscribes its frame listener when it goes.
class FrameSubscription {
 public:
  FrameSubscription() = default;
  FrameSubscription(Runtime* runtime, std::uint64_t id) : runtime_(runtime), id_(id) {}
  FrameSubscription(FrameSubscription&& other) noexcept { *this = std::move(other); }
  FrameSubscription& operator=(FrameSubscription&& other) noexcept;
  ~FrameSubscription() { reset(); }
  void reset();

 private:
  Runtime* runtime_ = nullptr;
  std::uint64_t id_ = 0;
};

struct TransitionTarget {
  std::optional<double> x = std::nullopt, y = std::nullopt, alpha = std::nullopt;
};

enum class Easing { Linear, OutQuad, InOutQuad };

struct KeyEvent {
  std::string keyName;  // "back", "menu", ...
  enum class Phase { Down, Up } phase = Phase::Down;
};

// One line of what the app did, for scripts: kind "scene", "tab", "title", ...
struct TraceEvent {
  std::string kind;
  std::string text;
  int number = 0;
};

class Runtime {
 public:
  explicit Runtime(platform::Engine& engine);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Engine& engine() { return engine_; }
  Group& stage() { return *stage_; }
  double contentWidth() const { return metrics_.contentWidth; }
  double contentHeight() const { return metrics_.contentHeight; }
  const platform::DisplayMetrics& metrics() const { return metrics_; }
  // The window was resized: new content size. The listener hears of a changed content size.
  void setMetrics(const platform::DisplayMetrics& metrics);
  void setResizeListener(std::function<void()> listener) { resized_ = std::move(listener); }

  double now() const { return now_; }

  // Timers run on the engine's clock.
  [[nodiscard]] TimerHandle after(double ms, std::function<void()> fn);
  [[nodiscard]] TimerHandle every(double ms, std::function<void()> fn);
  // Runs fn once the current event has been handled (events never re-enter their caller).
  void post(std::function<void()> fn);

  [[nodiscard]] FrameSubscription onFrame(std::function<void()> fn);

  // Moves or fades an object over ms; the target is reached exactly when the time is up.
  void transition(Node& node, TransitionTarget target, double ms, Easing easing = Easing::Linear,
                  std::function<void()> onComplete = {});
  void cancelTransitions(Node& node);

  // Driven by the backend.
  void advanceTo(double nowMs);     // runs every timer due up to nowMs, in order
  double nextTimerDue() const;      // infinity when none
  void frame();                     // one display frame: transitions, then frame listeners
  void touch(TouchEvent::Phase phase, double x, double y);
  bool key(const KeyEvent& event);  // answers whether a handler took it
  void setKeyHandler(std::function<bool(const KeyEvent&)> handler) { keyHandler_ = std::move(handler); }

  // The topmost object at a point that takes touches, or nullptr.
  Node* hitTest(double x, double y) const;
  // Whether the touch in progress began on this object.
  Node* touchOwner() const { return touchOwner_.get(); }

  void setTraceListener(std::function<void(const TraceEvent&)> listener) { trace_ = std::move(listener); }
  void trace(TraceEvent event) const {
    if (trace_) trace_(event);
  }

 private:
  friend class TimerHandle;
  friend class FrameSubscription;
  struct Timer {
    double due;
    double period;  // 0: one-shot
    std::function<void()> fn;
  };
  struct Transition {
    NodeRef<Node> node;
    double startTime, duration;
    double fromX, fromY, fromAlpha;
    TransitionTarget target;
    Easing easing;
    std::function<void()> onComplete;
    std::uint64_t id;
    std::uint64_t endTimer = 0;
  };
  std::uint64_t addTimer(double ms, double period, std::function<void()> fn);
  void cancelTimer(std::uint64_t id);
  bool timerActive(std::uint64_t id) const { return timers_.count(id) != 0; }
  void removeFrameListener(std::uint64_t id);
  void applyTransition(Transition& t, double time);
  void afterEvent();

  platform::Engine& engine_;
  platform::DisplayMetrics metrics_;
  std::unique_ptr<Group> stage_;
  double now_ = 0;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Timer> timers_;
  std::map<std::uint64_t, std::function<void()>> frameListeners_;
  std::vector<Transition> transitions_;
  std::vector<std::function<void()>> posted_;
  NodeRef<Node> touchOwner_;
  double touchStartX_ = 0, touchStartY_ = 0;
  std::function<bool(const KeyEvent&)> keyHandler_;
  std::function<void(const TraceEvent&)> trace_;
  std::function<void()> resized_;
};

}  // namespace veyrol::display
