/*
 * Posts the quit through a zero timer, so requestExit returns before the loop ends.
 */
#include "engines/qt/qt_lifecycle.h"

#include <QCoreApplication>
#include <QTimer>

namespace veyrol::qt {

using namespace veyrol::platform;

void QtLifecycle::requestExit() { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); }

}  // namespace veyrol::qt
