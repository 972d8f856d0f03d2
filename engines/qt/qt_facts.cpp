/*
 * Looks up one property per call: fact compares the name with the known ones in turn and asks Qt,
 * the window's screen or a system file for the answer. Nothing is cached, so a window moved to
 * another screen gets that screen's figures at the next query. The file readers treat a file that
 * won't open like a blank one, which lets the next path be tried. A figure or text that can't be
 * had ends as an empty FactValue.
 */
#include "engines/qt/qt_facts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageAuthenticationCode>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>
#include <cmath>

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
// Fixed for the app for good: changing it changes every installation's identifier.
constexpr char kDeviceIdKey[] = "\x0e\x52\xb0\xb9\xef\x82\xd8\x66\xe5\xef\xd4\x1e\x91\x16\x72\xc5";

// Android has to be matched before the kernel test, since its kernel is "linux" too. A Linux
// desktop's productType is the distribution's name, so it matches none of the first tests and is
// recognised by its kernel.
std::string readablePlatformName() {
  const QString type = QSysInfo::productType();
  if (type == QLatin1String("android")) return "Android";
  if (type == QLatin1String("ios")) return "iPhone OS";
  if (type == QLatin1String("macos") || type == QLatin1String("osx")) return "Mac OS X";
  if (type == QLatin1String("windows") || type == QLatin1String("winrt")) return "Win";
  if (QSysInfo::kernelType() == QLatin1String("linux")) return "Linux";
  return QSysInfo::kernelType().toStdString();
}

bool onPhone() {
  const QString type = QSysInfo::productType();
  return type == QLatin1String("android") || type == QLatin1String("ios");
}

QByteArray firstLine(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // split gives at least one element even for empty data, and a line longer than the limit is cut
  // there.
  return file.read(limit).split('\n').value(0).trimmed();
}

// Device pixels per inch of the window's screen, or 0 when the platform does not say.
double screenDpi(const QQuickWindow& window) {
  const QScreen* screen = window.screen();
  if (!screen || screen->physicalDotsPerInch() <= 0) return 0;
  // Qt counts physicalDotsPerInch in device-independent pixels: 80 at a ratio of 2 is 160 device
  // pixels.
  return screen->physicalDotsPerInch() * screen->devicePixelRatio();
}

// The screen's width or height in inches, to a hundredth; no value when it has no size.
FactValue screenInches(const QQuickWindow& window, bool width) {
  const QScreen* screen = window.screen();
  if (!screen) return {};
  const double mm = width ? screen->physicalSize().width() : screen->physicalSize().height();
  if (!(mm > 0)) return {};
  // 25.4 mm make an inch: 344 mm is 13.543 inches, rounded to 13.54.
  return std::round(mm / 25.4 * 100) / 100;
}

FactValue optionalText(const std::optional<std::string>& text) {
  if (text) return *text;
  return {};
}
}  // namespace

std::string densityClassFor(double dpi) {
  struct Class {
    double dpi;
    const char* name;
  };
  static constexpr Class classes[] = {{120, "ldpi"},  {160, "mdpi"},   {240, "hdpi"},
                                      {320, "xhdpi"}, {480, "xxhdpi"}, {640, "xxxhdpi"}};
  const Class* nearest = &classes[0];
  // The strict comparison keeps the earlier, lower class on a tie: 200 lies 40 from both 160 and
  // 240 and stays "mdpi", while 420 is nearer to 480 than to 320 and gives "xxhdpi".
  for (const Class& c : classes)
    if (std::abs(c.dpi - dpi) < std::abs(nearest->dpi - dpi)) nearest = &c;
  return nearest->name;
}

std::optional<std::string> deviceIdentifier(const QByteArray& machineId) {
  const QByteArray id = machineId.trimmed();
  if (id.isEmpty()) return std::nullopt;
  // The literal's closing NUL is no part of the key; counting it in would change the identifiers.
  const QByteArray key(kDeviceIdKey, sizeof kDeviceIdKey - 1);
  const QByteArray mac = QMessageAuthenticationCode::hash(id, key, QCryptographicHash::Sha256);
  // Half of the 32-byte MAC is kept, and its 16 bytes make 32 hex digits.
  return mac.left(16).toHex().toStdString();
}

std::optional<std::string> readModel(const QStringList& files) {
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    // A device tree's strings end in NUL.
    QByteArray text = file.read(256);
    while (text.endsWith('\0')) text.chop(1);
    // trimmed strips whitespace but not NULs, so those have to go first for blanks in front of
    // them to be reached.
    text = text.trimmed();
    if (!text.isEmpty()) return text.toStdString();
  }
  return std::nullopt;
}

FactValue QtFacts::fact(std::string_view property) const {
  namespace f = platform::fact;
  if (property == f::appName) return QCoreApplication::applicationName().toStdString();
  if (property == f::appVersion) return std::string(VEYROL_VERSION);
  if (property == f::model)
    return optionalText(readModel({QStringLiteral("/sys/class/dmi/id/product_name"), QStringLiteral("/proc/device-tree/model")}));
  if (property == f::name) return QSysInfo::machineHostName().toStdString();
  if (property == f::manufacturer) return QSysInfo::productType().toStdString();
  if (property == f::densityClass || property == f::approximateDpi) {
    const double dpi = screenDpi(window_);
    // The 0 that stands for an unknown density must stop here, or it would be reported as "ldpi".
    if (dpi <= 0) return {};
    if (property == f::densityClass) return densityClassFor(dpi);
    return std::round(dpi);
  }
  // Qt 5.15's scene graph reports no figure for the texture memory it holds.
  if (property == f::textureMemoryUsed) return {};
  if (property == f::platformName) return readablePlatformName();
  if (property == f::platformVersion) return QSysInfo::productVersion().toStdString();
  // qVersion names the Qt library loaded at run time, which may be newer than the headers compiled
  // against.
  if (property == f::runtimeVersion) return std::string(qVersion());
  if (property == f::build) return std::string(QLibraryInfo::build());
  if (property == f::environment) return std::string(onPhone() ? "device" : "desktop");
  if (property == f::architecture) return QSysInfo::currentCpuArchitecture().toStdString();
  if (property == f::displayWidthInches) return screenInches(window_, true);
  if (property == f::displayHeightInches) return screenInches(window_, false);
  // Built from source for a desktop or phone shell, not for a store.
  if (property == f::targetStore) return std::string("none");
  if (property == f::deviceId) {
    QByteArray id = firstLine(QStringLiteral("/etc/machine-id"), 64);
    if (id.isEmpty()) id = firstLine(QStringLiteral("/var/lib/dbus/machine-id"), 64);
    return optionalText(deviceIdentifier(id));
  }
  return {};
}

}  // namespace veyrol::qt
