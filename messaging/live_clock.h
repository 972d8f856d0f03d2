#pragma once
// The one-second clock of the Control and Map screens: "<HH>:<MM>:<SS> hrs", 24-hour time.

#include <functional>
#include <string>

#include "display/node.h"
#include "runtime/scheduler.h"

namespace veyrol::messaging {

std::string twoDigits(int value);
std::string clockText(const platform::TimeOfDay& time);

class LiveClock {
 public:
  // The three texts are made in parent and measured in context; parent is read as one text, the
  // clock text. onTick hears the clock text of every tick.
  LiveClock(display::Scheduler& scheduler, const display::DisplayContext& context, display::Group& parent, std::function<void(const std::string&)> onTick = {},
            std::string initialClockText = "");
  ~LiveClock() { stop(); }
  LiveClock(const LiveClock&) = delete;
  LiveClock& operator=(const LiveClock&) = delete;

  // Ticks at once, then every 1000 ms.
  void start();
  void stop();
  bool running() const { return timer_.active(); }
  void tick();

  const std::string& text() const { return clockText_; }
  // Puts the texts side by side, the seconds ending at rightX, centred on y.
  void place(double rightX, double y);

  display::TextNode* hoursText() const { return hours_.get(); }
  display::TextNode* minutesText() const { return minutes_.get(); }
  display::TextNode* secondsText() const { return seconds_.get(); }

 private:
  display::Scheduler& scheduler_;
  const display::DisplayContext& context_;
  std::function<void(const std::string&)> onTick_;
  std::string clockText_;
  display::NodeRef<display::Group> parent_;
  display::NodeRef<display::TextNode> hours_, minutes_, seconds_;
  platform::Subscription timer_;
};

}  // namespace veyrol::messaging
