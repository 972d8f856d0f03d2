#pragma once
// Time as the engine keeps it. Timers are the core's own, driven by this clock.

#include "services/types.h"

namespace veyrol::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic clock (virtual on the headless engine).
  virtual double nowMs() const = 0;
  virtual TimeOfDay localTimeOfDay() const = 0;
};

}  // namespace veyrol::platform
