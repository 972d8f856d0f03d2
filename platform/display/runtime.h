#pragma once
// The core's clock-driven machinery: timers, per-frame callbacks, timed movement and fades,
// touch dispatch over the stage, the open alerts, the event sink through which later results
// arrive. A backend owns one Runtime and drives
// it: advanceTo() with the engine's time, frame() 60 times a second, touch() and key() with
// input, deliver() with every result that comes later. Input and results happen at the clock's
// time: the runtime's own time comes up to it before it handles them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/event_sink.h"
#include "platform/api/services.h"
#include "platform/api/subscription.h"
#include "platform/display/alert_stack.h"
#include "platform/display/event_trace.h"
#include "platform/display/field_router.h"
#include "platform/display/node.h"
#include "platform/display/sms_hand_over.h"

namespace veyrol::display {

inline constexpr double kFrameIntervalMs = 1000.0 / 60.0;

using platform::Subscription;

struct TransitionTarget {
  std::optional<double> x = std::nullopt, y = std::nullopt, alpha = std::nullopt;
};

enum class Easing { Linear, OutQuad, InOutQuad };

struct KeyEvent {
  // "back", "menu", ...; the keyboard's focus takes "focusNext", "focusPrevious" and "press".
  std::string keyName;
  enum class Phase { Down, Up } phase = Phase::Down;
};

class FocusRing;

class Runtime : public platform::EventSink {
 public:
  // The services must outlive the runtime; clock, console, files, display, alerts, sms, input,
  // facts and lifecycle are required.
  explicit Runtime(const platform::Services& services);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const platform::Services& services() const { return services_; }
  platform::Clock& clock() const { return *services_.clock; }
  // Native fields and boxes, and the keyboard: through the router, which orders their events.
  platform::NativeInput& input() const { return *fields_; }
  FieldRouter& fields() const { return *fields_; }
  // The compose sheet; each hand-over is reported to events().
  platform::SmsComposer& sms() { return sms_; }
  platform::SystemFacts& facts() const { return *services_.facts; }
  AlertStack& alerts() { return *alerts_; }
  // What the core reports as it happens (scenes, alerts, hand-overs, map requests).
  EventTrace& events() { return events_; }

  Group& stage() { return *stage_; }
  double contentWidth() const { return metrics_.contentWidth; }
  double contentHeight() const { return metrics_.contentHeight; }
  const platform::DisplayMetrics& metrics() const { return metrics_; }
  // The window was resized: new content size. The listener hears of a changed content size.
  void setMetrics(const platform::DisplayMetrics& metrics);
  void setResizeListener(std::function<void()> listener) { resized_ = std::move(listener); }

  // The display list's shared state.
  DisplayContext& displayContext() { return context_; }
  std::uint64_t displayRevision() const { return context_.revision(); }
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
    return context_.measureText(style, text, wrapWidth);
  }
  WidgetTheme theme() const { return context_.theme(); }
  void setTheme(WidgetTheme theme) { context_.setTheme(theme); }
  bool isFlatTheme() const { return context_.isFlatTheme(); }

  double now() const { return now_; }

  // Timers run on the engine's clock. Dropping the handle cancels the timer.
  [[nodiscard]] Subscription after(double ms, std::function<void()> fn);
  [[nodiscard]] Subscription every(double ms, std::function<void()> fn);
  // Runs fn once the current event has been handled (events never re-enter their caller).
  void post(std::function<void()> fn);

  [[nodiscard]] Subscription onFrame(std::function<void()> fn);
  // Runs fn at the end of every event the core finishes (a touch, a timer, a frame, a result),
  // once what it changed is in place; unlike onFrame it keeps no frames coming.
  [[nodiscard]] Subscription afterEachEvent(std::function<void()> fn);

  // Moves or fades an object over ms; the target is reached exactly when the time is up.
  void transition(Node& node, TransitionTarget target, double ms, Easing easing = Easing::Linear,
                  std::function<void()> onComplete = {});
  void cancelTransitions(Node& node);

  // Driven by the backend.
  // Runs every timer due up to nowMs, in order. A repeating timer more than kCatchUpPeriods
  // periods behind (a machine that slept, a long wait) fires once for the ticks it missed and
  // goes on from its next tick after nowMs, so no gap costs more than one call.
  void advanceTo(double nowMs);
  static constexpr double kCatchUpPeriods = 1000;
  double nextTimerDue() const;      // infinity when none
  double nextOneShotDue() const;    // the next timer that does not repeat; infinity when none
  // Whether advancing straight to nowMs would leave a repeating timer to catch up.
  bool repeatingTimerFallsBehind(double nowMs) const;
  bool hasFrameWork() const { return !frameListeners_.empty() || !transitions_.empty(); }
  void frame();                     // one display frame: transitions, then frame listeners
  void touch(TouchEvent::Phase phase, double x, double y);
  // Answers whether a handler took it. The back key first takes the keyboard from a native
  // field that has it (ending its editing, as a phone's back key closes the keyboard).
  bool key(const KeyEvent& event);
  // A mouse wheel or touchpad at a point: the topmost object there with a scroll handler.
  bool scroll(double x, double y, double dy);
  FocusRing& focus() { return *focus_; }
  void setKeyHandler(std::function<bool(const KeyEvent&)> handler) { keyHandler_ = std::move(handler); }
  // A later result from the engine: runs it, then finishes the event.
  void deliver(std::function<void()> handler) override;
  // A native field's editing event: the field router passes it on in its order.
  void deliverFieldEvent(platform::NativeTextInput& item, const platform::TextFieldEvent& event) override;
  // Runs when a timer, a frame listener or a transition is added, so a backend that sleeps
  // while nothing is due can wake up for it.
  void setWorkAddedListener(std::function<void()> listener) { workAdded_ = std::move(listener); }
  // Runs after every event the core finished (the window repaints what changed).
  void setAfterEventListener(std::function<void()> listener) { afterEventListener_ = std::move(listener); }

  // The topmost object at a point that takes touches, or nullptr.
  Node* hitTest(double x, double y) const;
  // Whether the touch in progress began on this object.
  Node* touchOwner() const { return touchOwner_.get(); }

 private:
  struct Timer {
    double due;
    double period;  // 0: one-shot
    std::function<void()> fn;
    platform::SubscriptionToken token;
  };
  struct FrameListener {
    std::function<void()> fn;
    platform::SubscriptionToken token;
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
  std::uint64_t addTimer(double ms, double period, std::function<void()> fn, platform::SubscriptionToken token);
  Subscription makeTimer(double ms, double period, std::function<void()> fn);
  void cancelTimer(std::uint64_t id) { timers_.erase(id); }
  void applyTransition(Transition& t, double time);
  void afterEvent();
  // An event from outside (input, a later result) happens at the clock's time: the runtime's
  // own time, which otherwise moves only with timers and frames, comes up to it first, and
  // what fell due before it runs before it.
  void catchUp();
  struct Handling;

  platform::Services services_;
  EventTrace events_;
  SmsHandOver sms_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // subscriptions outliving the runtime
  DisplayContext context_;
  platform::DisplayMetrics metrics_;
  std::unique_ptr<Group> stage_;
  std::unique_ptr<AlertStack> alerts_;
  double now_ = 0;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Timer> timers_;
  std::map<std::uint64_t, FrameListener> frameListeners_;
  std::map<std::uint64_t, FrameListener> afterEventListeners_;
  std::unique_ptr<FocusRing> focus_;
  std::unique_ptr<FieldRouter> fields_;
  int handling_ = 0;  // events being handled now, one inside another
  bool backTookKeyboard_ = false;  // the back key's release belongs to that press
  std::vector<Transition> transitions_;
  std::vector<std::function<void()>> posted_;
  NodeRef<Node> touchOwner_;
  double touchStartX_ = 0, touchStartY_ = 0;
  bool touchBlocked_ = false;
  std::function<bool(const KeyEvent&)> keyHandler_;
  std::function<void()> resized_;
  std::function<void()> afterEventListener_;
  std::function<void()> workAdded_;
};

}  // namespace veyrol::display
