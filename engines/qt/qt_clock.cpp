/*
 * Reads the local time once, so hour, minute and second belong together.
 */
#include "engines/qt/qt_clock.h"

#include <QTime>

namespace veyrol::qt {

using namespace veyrol::platform;

TimeOfDay QtClock::localTimeOfDay() const {
  QTime t = QTime::currentTime();
  return {t.hour(), t.minute(), t.second()};
}

}  // namespace veyrol::qt
