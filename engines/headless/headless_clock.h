#pragma once
// The engine's clock: virtual time, moved on only by the engine, and a time of day counted from the
// configured launch time.

#include "services/clock.h"

namespace veyrol::headless {

class HeadlessClock : public platform::Clock {
 public:
  explicit HeadlessClock(platform::TimeOfDay atLaunch) : atLaunch_(atLaunch) {}
  double nowMs() const override { return now_; }
  platform::TimeOfDay localTimeOfDay() const override;
  void setNow(double ms) { now_ = ms; }
  // How often the app read the time of day (each clock tick reads it once).
  int timeOfDayReads() const { return reads_; }

 private:
  platform::TimeOfDay atLaunch_;
  double now_ = 0;
  mutable int reads_ = 0;
};

}  // namespace veyrol::headless
