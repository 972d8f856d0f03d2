#include "engines/qt/qt_engine.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <cstdio>

#include "base/data_folder.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {

std::filesystem::path chooseDocuments(const std::filesystem::path& given) {
  std::filesystem::path dir = given;
  if (dir.empty()) {
    // The app data path includes the application's name, so an empty name has to be filled in
    // before the path is asked for.
    if (QCoreApplication::applicationName().isEmpty()) QCoreApplication::setApplicationName(QStringLiteral("Veyrol"));
    dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  }
  // The same preparation as the headless engine's: a new folder private, an existing one as it is.
  prepareDataFolder(dir);
  return dir;
}
}  // namespace

QtEngine::QtEngine(QQuickWindow& window, QQmlEngine& qml, QQuickItem& overlay, QtEngineConfig config)
    : window_(window), qml_(qml), overlay_(overlay), config_(std::move(config)),
      files_(chooseDocuments(config_.documentsDirectory), config_.assetDirectory),
      display_(window, config_.scale, config_.statusBarHeight), alerts_(*this), sms_(*this), input_(*this), facts_(window),
      effects_(*this), location_(*this, config_.map.nmeaFile),
      geocoder_(*this, config_.map.geocoderUrl, config_.map.userAgent, config_.map.geocoderDeadlineMs), maps_(*this, config_.map) {
  // The app's name as the platform reports it, whatever the binary is called.
  if (QCoreApplication::applicationName() != QLatin1String("Veyrol"))
    QCoreApplication::setApplicationName(QStringLiteral("Veyrol"));
  services_.clock = &clock_;
  services_.console = &console_;
  services_.files = &files_;
  services_.display = &display_;
  services_.alerts = &alerts_;
  sms_.setPath(config_.smsPath);
  services_.sms = &sms_;
  services_.input = &input_;
  services_.facts = &facts_;
  services_.lifecycle = &lifecycle_;
  services_.effects = &effects_;
  services_.location = &location_;
  services_.geocoder = &geocoder_;
  services_.maps = &maps_;
  services_.threadPost = &threadPost_;
}

QtEngine::~QtEngine() = default;

namespace {
void printErrors(const QQmlComponent& c) {
  for (const auto& error : c.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
}
}  // namespace

QQmlComponent& QtEngine::component(const char* url) {
  auto& slot = components_[url];
  // Asked for while its compile still runs in the background: a synchronous component of the
  // same file makes the loader finish that very compile now.
  if (slot && slot->isLoading()) slot.reset();
  if (!slot) {
    slot = std::make_unique<QQmlComponent>(&qml_, QUrl(QString::fromLatin1(url)), QQmlComponent::PreferSynchronous);
    if (slot->isError()) printErrors(*slot);
  }
  return *slot;
}

void QtEngine::prepareComponent(const char* url) {
  auto& slot = components_[url];
  if (slot) return;
  slot = std::make_unique<QQmlComponent>(&qml_, QUrl(QString::fromLatin1(url)), QQmlComponent::Asynchronous);
  QQmlComponent* c = slot.get();
  if (c->isError()) printErrors(*c);
  QObject::connect(c, &QQmlComponent::statusChanged, c, [c](QQmlComponent::Status status) {
    if (status == QQmlComponent::Error) printErrors(*c);
  });
}

void QtEngine::deliverFieldEvent(NativeTextInput& item, TextFieldEvent event) {
  // Moved, not copied, on its way: a box's text can be megabytes.
  QMetaObject::invokeMethod(
      &context_,
      [this, &item, alive = item.lifetime(), event = std::move(event)] {
        if (alive.expired()) return;
        if (sink_)
          sink_->deliverFieldEvent(item, event);
        else
          item.hear(event);
      },
      Qt::QueuedConnection);
}

void QtEngine::deliver(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &context_,
      [this, fn = std::move(fn)] {
        if (sink_)
          sink_->deliver(fn);
        else
          fn();
      },
      Qt::QueuedConnection);
}

}  // namespace veyrol::qt
