/*
 * Formats a time of day and shows it as three separate texts. A tick reads the scheduler's local
 * time, rewrites the three texts, then keeps the joined string, names the parent with it and
 * passes it to the listener. The constructor leaves the texts empty, so they show nothing until
 * the first tick, and place gives them their positions.
 */
#include "messaging/live_clock.h"

namespace veyrol::messaging {

using display::TextNode;

// Expects 0 or more: 7 becomes "07", 12 stays "12".
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string clockText(const platform::TimeOfDay& time) {
  return twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" + twoDigits(time.second) + " hrs";
}

LiveClock::LiveClock(display::Scheduler& scheduler, const display::DisplayContext& context, display::Group& parent,
                     std::function<void(const std::string&)> onTick, std::string initialClockText)
    : scheduler_(scheduler), context_(context), onTick_(std::move(onTick)), clockText_(std::move(initialClockText)) {
  platform::TextStyle style{std::string(platform::kSystemFontBold), 14};
  auto make = [&] {
    TextNode& t = parent.add<TextNode>("", style);
    t.setAnchor(0, 0.5);
    return t.refAs<TextNode>();
  };
  hours_ = make();
  minutes_ = make();
  seconds_ = make();
  parent_ = parent.refAs<display::Group>();
  parent.setAccessibleName(clockText_);
}

void LiveClock::start() {
  tick();
  // The callback holds this, so the timer must not outlive the clock; the destructor cancels it
  // through stop().
  timer_ = scheduler_.every(1000, [this] { tick(); });
}

void LiveClock::stop() { timer_.cancel(); }

void LiveClock::tick() {
  platform::TimeOfDay now = scheduler_.clock().localTimeOfDay();
  std::string h = twoDigits(now.hour) + ":", m = twoDigits(now.minute) + ":", s = twoDigits(now.second);
  if (auto* t = hours_.get()) t->setText(h);
  if (auto* t = minutes_.get()) t->setText(m);
  if (auto* t = seconds_.get()) t->setText(s);
  clockText_ = h + m + s + " hrs";
  if (auto* p = parent_.get()) p->setAccessibleName(clockText_);
  if (onTick_) onTick_(clockText_);
}

void LiveClock::place(double rightX, double y) {
  platform::TextStyle style{std::string(platform::kSystemFontBold), 14};
  // Fixed slots sized for the widest digits, so the clock does not jitter as digits change.
  double slot = context_.measureText(style, "00:", 0).width;
  double last = context_.measureText(style, "00", 0).width;
  // With a slot of 30, a last width of 20 and rightX 300, x is 220; the seconds start at 280 and
  // end at 300.
  double x = rightX - last - 2 * slot;
  if (auto* t = hours_.get()) t->setPosition(x, y);
  if (auto* t = minutes_.get()) t->setPosition(x + slot, y);
  if (auto* t = seconds_.get()) t->setPosition(x + 2 * slot, y);
}

}  // namespace veyrol::messaging
