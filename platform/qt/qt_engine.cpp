#include "platform/qt/qt_engine.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTime>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/qt/fonts.h"
#include "platform/qt/qml_bridges.h"
#include "platform/qt/sms_uri.h"

namespace veyrol::qt {

namespace {
QString toQ(const std::string& s) { return QString::fromStdString(s); }

Qt::InputMethodHints hintsFor(KeyboardType type) {
  switch (type) {
    case KeyboardType::Default: return Qt::ImhNone;
    case KeyboardType::Number: return Qt::ImhDigitsOnly;
    case KeyboardType::Phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardType::Decimal: return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::Email: return Qt::ImhEmailCharactersOnly;
    case KeyboardType::Url: return Qt::ImhUrlCharactersOnly;
  }
  return Qt::ImhNone;
}

std::string readablePlatformName() {
  const QString type = QSysInfo::productType();
  if (type == QLatin1String("android")) return "Android";
  if (type == QLatin1String("ios")) return "iPhone OS";
  if (type == QLatin1String("macos") || type == QLatin1String("osx")) return "Mac OS X";
  if (type == QLatin1String("windows") || type == QLatin1String("winrt")) return "Win";
  if (QSysInfo::kernelType() == QLatin1String("linux")) return "Linux";
  return QSysInfo::kernelType().toStdString();
}

std::filesystem::path chooseDocuments(const std::filesystem::path& given) {
  std::filesystem::path dir = given;
  if (dir.empty()) {
    if (QCoreApplication::applicationName().isEmpty()) QCoreApplication::setApplicationName(QStringLiteral("Veyrol"));
    dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  }
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    // What the app keeps is the owner's alone.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  }
  return dir;
}
}  // namespace

void placeOnOverlay(QQuickItem& item, const RectF& r, double scale) {
  item.setPosition(QPointF(r.x * scale, r.y * scale));
  item.setSize(QSizeF(r.width * scale, r.height * scale));
}

// ---- QtTextField ---------------------------------------------------------------------------

QtTextField::QtTextField(QtEngine& engine, std::string id, bool multiline, QQuickItem* item, FieldBridge* bridge)
    : engine_(engine), id_(std::move(id)), multiline_(multiline), item_(item), bridge_(bridge) {
  engine_.fields_.push_back(this);
}

QtTextField::~QtTextField() {
  std::erase(engine_.fields_, this);
  if (item_) {
    // Cut the item off first so that losing focus on the way out reports nothing.
    item_->setProperty("bridge", QVariant::fromValue<QObject*>(nullptr));
    item_->setVisible(false);
    item_->setParentItem(nullptr);
    item_->deleteLater();
  }
  bridge_->deleteLater();
}

void QtTextField::post(TextFieldEvent::Phase phase) {
  // The event reaches the app from the event loop, never inside the call that caused it (a
  // focus request, say), with the text the field held when it happened.
  std::weak_ptr<int> alive = life_;
  std::string now = text();
  engine_.deliver([this, alive, phase, now] {
    if (alive.expired() || !listener_) return;
    auto listener = listener_;
    listener(TextFieldEvent{phase, this, now});
  });
}

void QtTextField::setFrame(const RectF& r) {
  frame_ = r;
  if (item_) placeOnOverlay(*item_, r, engine_.scale());
}

void QtTextField::setText(const std::string& text) {
  if (!item_) return;
  bridge_->settingText = true;
  item_->setProperty("text", toQ(text));
  bridge_->settingText = false;
  // Typing goes on after the text, in a box as in a single-line field.
  item_->setProperty("cursorPosition", item_->property("length"));
}

std::string QtTextField::text() const {
  return item_ ? item_->property("text").toString().toStdString() : std::string();
}

void QtTextField::setPlaceholder(const std::string& text) {
  if (item_) item_->setProperty("placeholderText", toQ(text));
}

void QtTextField::setKeyboardType(KeyboardType type) {
  if (item_) item_->setProperty("inputMethodHints", static_cast<int>(hintsFor(type)));
}

void QtTextField::setSecure(bool secure) {
  if (!item_ || multiline_) return;
  // TextInput.Normal is 0, TextInput.Password 2.
  item_->setProperty("echoMode", secure ? 2 : 0);
  Qt::InputMethodHints hints(item_->property("inputMethodHints").toInt());
  hints.setFlag(Qt::ImhSensitiveData, secure).setFlag(Qt::ImhNoPredictiveText, secure);
  item_->setProperty("inputMethodHints", static_cast<int>(hints));
}

void QtTextField::setFont(const std::string& font, double nativeSize) {
  if (!item_) return;
  // Native sizes are points of a two-pixels-per-point phone, scaled by s = pixels per unit / 2.
  const double s = engine_.displayMetrics().pixelsPerUnit() * 0.5;
  const double contentSize = s > 0 ? nativeSize / s : nativeSize;
  item_->setProperty("font", fontFor(font, contentSize, engine_.scale()));
}

void QtTextField::setSelection(int start, int end) {
  if (!item_) return;
  const int length = item_->property("length").toInt();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  QMetaObject::invokeMethod(item_, "select", Q_ARG(int, start), Q_ARG(int, end));
}

// ---- QtEngine ------------------------------------------------------------------------------

struct QtEngine::OpenAlert {
  AlertRequest request;
  QPointer<QObject> dialog;
  std::unique_ptr<AlertBridge> bridge;
};

QtEngine::QtEngine(QQuickWindow& window, QQmlEngine& qml, QQuickItem& overlay, QtEngineConfig config)
    : window_(window), qml_(qml), overlay_(overlay), config_(std::move(config)),
      documents_(chooseDocuments(config_.documentsDirectory)) {
  clock_.start();
}

QtEngine::~QtEngine() {
  for (auto& alert : alerts_)
    if (alert->dialog) delete alert->dialog;
}

void QtEngine::writeConsole(std::string_view line) {
  // One write per line, straight to the descriptor: no buffer to flush, no lines interleaved.
  std::string out(line);
  out += '\n';
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

double QtEngine::nowMs() const { return clock_.nsecsElapsed() / 1e6; }

TimeOfDay QtEngine::localTimeOfDay() const {
  QTime t = QTime::currentTime();
  return {t.hour(), t.minute(), t.second()};
}

DisplayMetrics QtEngine::displayMetrics() const {
  DisplayMetrics m;
  const double z = config_.scale;
  const double dpr = window_.devicePixelRatio();
  m.contentWidth = window_.width() / z;
  m.contentHeight = window_.height() / z;
  m.pixelWidth = window_.width() * dpr;
  m.pixelHeight = window_.height() * dpr;
  m.statusBarHeight = config_.statusBarHeight;
  return m;
}

SystemInfo QtEngine::systemInfo() const {
  SystemInfo info;
  info.platformName = readablePlatformName();
  // Not a build number in the phones' sense: characters 6 to 12 of it do not read as a number.
  info.buildText = QStringLiteral("Qt %1 on %2 %3")
                       .arg(QString::fromLatin1(qVersion()), QSysInfo::kernelType(), QSysInfo::kernelVersion())
                       .toStdString();
  info.model = QSysInfo::prettyProductName().toStdString();
  info.manufacturer = QSysInfo::productType().toStdString();
  info.osVersion = QSysInfo::productVersion().toStdString();
  return info;
}

Size QtEngine::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  return qt::measureText(style, text, wrapWidth, config_.scale);
}

QQmlComponent& QtEngine::component(std::unique_ptr<QQmlComponent>& slot, const char* url) {
  if (!slot) {
    slot = std::make_unique<QQmlComponent>(&qml_, QUrl(QString::fromLatin1(url)), QQmlComponent::PreferSynchronous);
    if (slot->isError())
      for (const auto& error : slot->errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
  }
  return *slot;
}

void QtEngine::preloadComponents() {
  component(fieldComponent_, "qrc:/veyrol/Field.qml");
  component(alertComponent_, "qrc:/veyrol/Alert.qml");
}

void QtEngine::deliver(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &context_,
      [this, fn = std::move(fn)] {
        fn();
        if (eventHook_) eventHook_();
      },
      Qt::QueuedConnection);
}

std::unique_ptr<NativeTextField> QtEngine::createTextField(const std::string& id, bool multiline) {
  QQmlComponent& c = multiline ? component(boxComponent_, "qrc:/veyrol/Box.qml")
                               : component(fieldComponent_, "qrc:/veyrol/Field.qml");
  auto* bridge = new FieldBridge;
  QObject* object = c.beginCreate(qml_.rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (item) {
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setObjectName(toQ(id));
    item->setParent(&overlay_);
    item->setParentItem(&overlay_);
    item->setProperty("bridge", QVariant::fromValue<QObject*>(bridge));
    // Until the app picks one: the system font at 14 units, at the window's scale.
    item->setProperty("font", fontFor(std::string(kSystemFont), 14, config_.scale));
  }
  c.completeCreate();
  auto field = std::make_unique<QtTextField>(*this, id, multiline, item, bridge);
  bridge->setSend([f = field.get()](TextFieldEvent::Phase phase) { f->post(phase); });
  return field;
}

void QtEngine::setKeyboardFocus(NativeTextField* field) {
  if (auto* f = dynamic_cast<QtTextField*>(field); f && f->item()) {
    f->item()->forceActiveFocus(Qt::OtherFocusReason);
    QGuiApplication::inputMethod()->show();
    return;
  }
  // Nothing keeps the focus: the field that had it ends its editing.
  if (QQuickItem* focused = window_.activeFocusItem(); focused && overlay_.isAncestorOf(focused))
    focused->setFocus(false);
  QGuiApplication::inputMethod()->hide();
}

void QtEngine::requestExit() {
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void QtEngine::showAlert(AlertRequest request) {
  QQmlComponent& c = component(alertComponent_, "qrc:/veyrol/Alert.qml");
  QObject* dialog = c.beginCreate(qml_.rootContext());
  if (!dialog) return;
  QStringList buttons;
  for (const auto& b : request.buttons) buttons << toQ(b);
  QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
  dialog->setParent(window_.contentItem());
  dialog->setProperty("parent", QVariant::fromValue<QQuickItem*>(window_.contentItem()));
  dialog->setProperty("title", toQ(request.title));
  dialog->setProperty("message", toQ(request.message));
  dialog->setProperty("buttons", buttons);
  dialog->setProperty("zoom", config_.scale);
  dialog->setProperty("font", fontFor(std::string(kSystemFont), 14, config_.scale));
  c.completeCreate();

  auto alert = std::make_unique<OpenAlert>();
  alert->request = std::move(request);
  alert->dialog = dialog;
  alert->bridge = std::make_unique<AlertBridge>([this, a = alert.get()](int index) { alertButtonPressed(a, index); });
  QObject::connect(dialog, SIGNAL(buttonPressed(int)), alert->bridge.get(), SLOT(pressed(int)));
  QMetaObject::invokeMethod(dialog, "open");
  alerts_.push_back(std::move(alert));
}

void QtEngine::alertButtonPressed(OpenAlert* alert, int index) {
  auto it = std::find_if(alerts_.begin(), alerts_.end(), [alert](const auto& a) { return a.get() == alert; });
  if (it == alerts_.end()) return;
  std::unique_ptr<OpenAlert> closed = std::move(*it);
  alerts_.erase(it);
  if (closed->dialog) {
    QMetaObject::invokeMethod(closed->dialog, "close");
    closed->dialog->deleteLater();
  }
  // This runs inside the bridge's own slot: let the bridge go once the slot has returned.
  closed->bridge.release()->deleteLater();
  auto done = std::move(closed->request.onComplete);
  deliver([done = std::move(done), index] {
    if (done) done(index);
  });
}

QObject* QtEngine::topAlert() const { return alerts_.empty() ? nullptr : alerts_.back()->dialog.data(); }

bool QtEngine::pressAlertButton(const std::string& label) {
  if (alerts_.empty()) return false;
  OpenAlert* top = alerts_.back().get();
  auto& buttons = top->request.buttons;
  auto it = std::find(buttons.begin(), buttons.end(), label);
  if (it == buttons.end()) return false;
  alertButtonPressed(top, static_cast<int>(it - buttons.begin()));
  return true;
}

bool QtEngine::backKeyOnAlert() {
  if (alerts_.empty()) return false;
  OpenAlert* top = alerts_.back().get();
  auto& buttons = top->request.buttons;
  auto cancel = std::find(buttons.begin(), buttons.end(), "Cancel");
  if (cancel != buttons.end())
    alertButtonPressed(top, static_cast<int>(cancel - buttons.begin()));
  else if (buttons.size() == 1)
    alertButtonPressed(top, 0);
  return true;
}

bool QtEngine::showSmsComposer(const SmsMessage& message) {
  QByteArray uri = smsUri(message.recipients, message.body);
  return smsHandOver_ ? smsHandOver_(uri) : openSmsUri(uri);
}

QtTextField* QtEngine::textField(const std::string& id) const {
  for (auto* f : fields_)
    if (f->id() == id) return f;
  return nullptr;
}

}  // namespace veyrol::qt
