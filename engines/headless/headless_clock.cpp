#include "engines/headless/headless_clock.h"

#include <algorithm>
#include <cmath>

namespace veyrol::headless {

using namespace veyrol::platform;

TimeOfDay HeadlessClock::localTimeOfDay() const {
  ++reads_;
  long long start = atLaunch_.hour * 3600LL + atLaunch_.minute * 60LL + atLaunch_.second;
  // The seconds run within the day before any integer sees them: a wait of any size stays in range.
  double elapsed = std::fmod(std::floor(std::max(0.0, now_) / 1000), 86400.0);
  long long seconds = (start + static_cast<long long>(elapsed)) % 86400;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

}  // namespace veyrol::headless
