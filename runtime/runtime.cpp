/*
 * Wires the scheduler, stage, alerts, focus and input together and turns what the backend hands in
 * into events. The usual path is the one in deliver(): catch up with the clock, open an event
 * scope, do the work, finish the event; the focus ring then follows its object before the
 * after-event listener runs.
 */
#include "runtime/runtime.h"


#include "runtime/focus_ring.h"

namespace veyrol::display {

Runtime::Runtime(const platform::Services& services)
    : services_(services),
      sms_(*services.sms, events_),
      scheduler_(*services.clock),
      animator_(scheduler_),
      context_([display = services.display](const TextStyle& style, std::string_view text, double wrap) {
        return display->measureText(style, text, wrap);
      }),
      metrics_(services.display->metrics()), stage_(std::make_unique<Group>()) {
  stage_->setRootContext(&context_);
  fields_ = std::make_unique<FieldRouter>(*services_.input);
  alerts_ = std::make_unique<AlertStack>(events_, *services_.alerts);
  focus_ = std::make_unique<FocusRing>(*this);
  // Built last, as it takes references to the four objects made above.
  router_ = std::make_unique<InputRouter>(scheduler_, *stage_, *alerts_, *fields_, *focus_);
  scheduler_.setEventEndListeners([this] { context_.flushRemoved(); },
                                  [this] {
                                    if (focus_) focus_->follow();
                                    if (afterEventListener_) afterEventListener_();
                                  });
  // Weak, because a shared copy in the listener would keep the token alive and the expiry test
  // below would never succeed.
  std::weak_ptr<int> alive = life_;
  services_.alerts->setButtonListener([this, alive](int alertId, int buttonIndex) {
    if (alive.expired()) return;
    deliver([this, alertId, buttonIndex] { alerts_->press(alertId, buttonIndex); });
  });
}

Runtime::~Runtime() {
  // Both listeners reach into objects reset below, so they are detached first; the router goes
  // next because it refers to the rest.
  services_.alerts->setButtonListener({});
  scheduler_.setEventEndListeners({}, {});
  router_.reset();
  focus_.reset();
  alerts_.reset();
  stage_.reset();
  context_.flushRemoved();
  fields_.reset();
}

void Runtime::setMetrics(const platform::DisplayMetrics& metrics) {
  bool sizeChanged = metrics.contentWidth != metrics_.contentWidth || metrics.contentHeight != metrics_.contentHeight;
  // Due timers run while metrics_ still holds the old size.
  if (sizeChanged && resized_) catchUp();
  Handling handling(scheduler_);
  metrics_ = metrics;
  context_.markChanged();
  if (sizeChanged && resized_) {
    resized_();
    afterEvent();
  }
}

void Runtime::setKeyboardCover(double units) {
  // A negative cover counts as 0, so -5 while nothing is covered returns below without an event.
  units = std::max(0.0, units);
  if (units == keyboardCover_) return;
  catchUp();
  Handling handling(scheduler_);
  keyboardCover_ = units;
  if (coverChanged_) coverChanged_();
  afterEvent();
}

void Runtime::frame() {
  Handling handling(scheduler_);
  animator_.frame();
  scheduler_.runFrameListeners();
  afterEvent();
}

void Runtime::deliver(std::function<void()> handler) {
  catchUp();
  Handling handling(scheduler_);
  if (handler) handler();
  afterEvent();
}

void Runtime::deliverFieldEvent(platform::NativeTextInput& item, const platform::TextFieldEvent& event) {
  catchUp();
  Handling handling(scheduler_);
  fields_->report(item, event);
  afterEvent();
}

}  // namespace veyrol::display
