#pragma once
// The app's clock on Qt's monotonic timer, and the local time of day.

#include <QElapsedTimer>

#include "services/clock.h"

namespace veyrol::qt {

class QtClock : public platform::Clock {
 public:
  QtClock() { clock_.start(); }
  double nowMs() const override { return clock_.nsecsElapsed() / 1e6 + skipped_; }
  platform::TimeOfDay localTimeOfDay() const override;
  // Moves the app's clock on without waiting (tests that would otherwise wait out the splash).
  void skipAhead(double ms) { skipped_ += ms; }

 private:
  QElapsedTimer clock_;
  double skipped_ = 0;
};

}  // namespace veyrol::qt
