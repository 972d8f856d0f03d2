#pragma once
// What Qt and the system tell of the platform, the device and the app, one query per
// property: QSysInfo, QScreen, the firmware's and the device tree's model, and a device
// identifier derived from the machine id.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "services/system_facts.h"

class QQuickWindow;

namespace veyrol::qt {

class QtFacts : public platform::SystemFacts {
 public:
  explicit QtFacts(QQuickWindow& window) : window_(window) {}
  platform::FactValue fact(std::string_view property) const override;

 private:
  QQuickWindow& window_;
};

// The Android density class nearest to a display's pixels per inch ("mdpi", "xhdpi", ...).
std::string densityClassFor(double dotsPerInch);

// The app's identifier for this machine: HMAC-SHA256 of the machine id under a key of the
// app's own, as machine-id(5) asks of applications, so the id itself never leaves the machine
// and other apps' identifiers cannot be matched with ours. 32 hex digits; nothing for an empty id.
std::optional<std::string> deviceIdentifier(const QByteArray& machineId);

// The first file of the list that holds a model name (the firmware's product name, a device
// tree's model), without trailing NULs and blanks; nothing when none does.
std::optional<std::string> readModel(const QStringList& files);

}  // namespace veyrol::qt
