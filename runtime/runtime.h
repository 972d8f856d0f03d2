#pragma once
// The core's machinery, wired together: the scheduler (timers, posted work, frames), the
// animator, the input router, the alert stack, the keyboard's focus ring, the field router and
// the stage with its display context, plus the event trace and the compose sheet. A
// backend owns one Runtime and drives it: advanceTo() with the engine's time, frame() 60 times a
// second, touch() and key() with input, deliver() with every result that comes later. Input and
// results happen at the clock's time: the scheduler comes up to it before they are handled.
// The calls here that pass straight on are for the callers that hold a runtime anyway; a widget
// that needs only time or drawing takes the scheduler or display context itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/node.h"
#include "runtime/alert_stack.h"
#include "runtime/animator.h"
#include "runtime/event_trace.h"
#include "runtime/field_router.h"
#include "runtime/input_router.h"
#include "runtime/scheduler.h"
#include "runtime/compose_sheet.h"
#include "services/event_sink.h"
#include "services/services.h"
#include "services/subscription.h"

namespace veyrol::display {

inline constexpr double kFrameIntervalMs = 1000.0 / 60.0;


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
  // The compose sheet; each request, its states and what is sent are reported to events().
  ComposeSheet& sms() { return *sheet_; }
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
  // How much of the content's bottom a phone keyboard covers, in content units: the window got
  // shorter for it, and the screens keep their layout (a new one would end the edit the
  // keyboard is for); what must stay in reach (the tab bar) moves above it.
  void setKeyboardCover(double units);
  double keyboardCover() const { return keyboardCover_; }
  void setKeyboardCoverListener(std::function<void()> listener) { coverChanged_ = std::move(listener); }

  // The display list's shared state.
  DisplayContext& displayContext() { return context_; }
  std::uint64_t displayRevision() const { return context_.revision(); }
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
    return context_.measureText(style, text, wrapWidth);
  }

  // Timers, posted work, frames and the end of each event (scheduler.h); the runtime's own
  // calls below pass on to it.
  Scheduler& scheduler() { return scheduler_; }
  Animator& animator() { return animator_; }
  double now() const { return scheduler_.now(); }

  [[nodiscard]] Subscription after(double ms, std::function<void()> fn) { return scheduler_.after(ms, std::move(fn)); }
  [[nodiscard]] Subscription every(double ms, std::function<void()> fn) { return scheduler_.every(ms, std::move(fn)); }
  void post(std::function<void()> fn) { scheduler_.post(std::move(fn)); }
  [[nodiscard]] Subscription onFrame(std::function<void()> fn) { return scheduler_.onFrame(std::move(fn)); }
  // Unlike onFrame it keeps no frames coming.
  [[nodiscard]] Subscription afterEachEvent(std::function<void()> fn) {
    return scheduler_.afterEachEvent(std::move(fn));
  }

  void transition(Node& node, TransitionTarget target, double ms, Easing easing = Easing::Linear,
                  std::function<void()> onComplete = {}) {
    animator_.transition(node, target, ms, easing, std::move(onComplete));
  }
  void cancelTransitions(Node& node) { animator_.cancelTransitions(node); }

  // Driven by the backend.
  void advanceTo(double nowMs) { scheduler_.advanceTo(nowMs); }
  static constexpr double kCatchUpPeriods = Scheduler::kCatchUpPeriods;
  double nextTimerDue() const { return scheduler_.nextTimerDue(); }
  double nextOneShotDue() const { return scheduler_.nextOneShotDue(); }
  bool repeatingTimerFallsBehind(double nowMs) const { return scheduler_.repeatingTimerFallsBehind(nowMs); }
  bool hasFrameWork() const { return scheduler_.hasFrameListeners() || animator_.hasWork(); }
  void frame();                     // one display frame: transitions, then frame listeners
  // Touch, keys and scrolling: the input router (input_router.h).
  InputRouter& inputRouter() { return *router_; }
  void touch(TouchEvent::Phase phase, double x, double y) { router_->touch(phase, x, y); }
  bool key(const KeyEvent& event) { return router_->key(event); }
  bool scroll(double x, double y, double dy) { return router_->scroll(x, y, dy); }
  FocusRing& focus() { return *focus_; }
  void setKeyHandler(std::function<bool(const KeyEvent&)> handler) { router_->setKeyHandler(std::move(handler)); }
  // A later result from the engine: runs it, then finishes the event.
  void deliver(std::function<void()> handler) override;
  // A native field's editing event: the field router passes it on in its order.
  void deliverFieldEvent(platform::NativeTextInput& item, const platform::TextFieldEvent& event) override;
  // The display's first frame. The headless display shows from its first instant; a window is
  // black until its first frame is out, so its engine says expectFirstFrame() before start-up and
  // firstFrameOnScreen() once the frame is out. Counts meant for the owner's eyes (the splash's)
  // start there.
  void expectFirstFrame() { onScreen_ = false; }
  void firstFrameOnScreen();
  bool onScreen() const { return onScreen_; }
  // Runs fn once the first frame is on screen: at once if it is already.
  [[nodiscard]] Subscription whenOnScreen(std::function<void()> fn);
  // Runs when a timer, a frame listener or a transition is added, so a backend that sleeps
  // while nothing is due can wake up for it.
  void setWorkAddedListener(std::function<void()> listener) { scheduler_.setWorkAddedListener(std::move(listener)); }
  // Runs after every event the core finished (the window repaints what changed).
  void setAfterEventListener(std::function<void()> listener) { afterEventListener_ = std::move(listener); }

  Node* hitTest(double x, double y) const { return router_->hitTest(x, y); }
  Node* touchOwner() const { return router_->touchOwner(); }
  TouchPoint whereTouchGoes(double x, double y) const { return router_->whereTouchGoes(x, y); }
  Node* touchTarget(double x, double y) const { return router_->touchTarget(x, y); }

 private:
  void afterEvent() { scheduler_.finishEvent(); }
  void catchUp() { scheduler_.catchUp(); }
  using Handling = Scheduler::EventScope;

  platform::Services services_;
  EventTrace events_;
  Scheduler scheduler_;
  Animator animator_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // subscriptions outliving the runtime
  DisplayContext context_;
  platform::DisplayMetrics metrics_;
  std::unique_ptr<Group> stage_;
  std::unique_ptr<AlertStack> alerts_;
  std::unique_ptr<ComposeSheet> sheet_;
  std::unique_ptr<FocusRing> focus_;
  std::unique_ptr<FieldRouter> fields_;
  std::unique_ptr<InputRouter> router_;
  std::function<void()> resized_;
  std::function<void()> coverChanged_;
  double keyboardCover_ = 0;
  std::function<void()> afterEventListener_;
  bool onScreen_ = true;
  struct OnScreenWaiter {
    platform::SubscriptionToken token;
    std::function<void()> fn;
  };
  std::vector<OnScreenWaiter> onScreenWaiters_;
};

}  // namespace veyrol::display
