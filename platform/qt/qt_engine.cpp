/*
 * Implements the platform services on Qt Quick, with alerts and text inputs built from cached QML
 * components. Events from QML pass through a bridge object to the C++ side, then through the
 * engine's deliver or deliverFieldEvent, which queue them on the event loop and hand them to the
 * sink if one is set. Text items list themselves with the input service while they live, and
 * lookups by id or focus walk that list. Frames are kept in content units and multiplied by the
 * engine's scale when an item is placed.
 */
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
#include <QTime>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cstdio>

#include "base/console.h"
#include "base/data_folder.h"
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

std::filesystem::path chooseDocuments(const std::filesystem::path& given) {
  std::filesystem::path dir = given;
  if (dir.empty()) {
    // The data location's path contains the application name, so a name must be set before the
    // lookup. This runs while the engine's members are being built, ahead of the constructor body
    // that sets the name.
    if (QCoreApplication::applicationName().isEmpty()) QCoreApplication::setApplicationName(QStringLiteral("Veyrol"));
    dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  }
  // The same preparation as the headless engine's: a new folder private, an existing one as it is.
  prepareDataFolder(dir);
  return dir;
}
}  // namespace

// At scale 2, a frame with x=10 and width=100 is placed at x=20 with width=200.
void placeOnOverlay(QQuickItem& item, const RectF& r, double scale) {
  item.setPosition(QPointF(r.x * scale, r.y * scale));
  item.setSize(QSizeF(r.width * scale, r.height * scale));
}

// deleteLater keeps the item alive until control is back in the event loop, so it is hidden and
// detached first. That also lets this run from inside one of the item's own signals.
void removeFromOverlay(QQuickItem& item) {
  item.setVisible(false);
  item.setParentItem(nullptr);
  item.deleteLater();
}

// ---- clock, console, display, lifecycle --------------------------------------------

TimeOfDay QtClock::localTimeOfDay() const {
  QTime t = QTime::currentTime();
  return {t.hour(), t.minute(), t.second()};
}

void QtConsole::writeLine(std::string_view line) { writeLineTo(STDOUT_FILENO, line); }

// A window 640 wide at scale 2 and device pixel ratio 1.5 gives a contentWidth of 320 and a
// pixelWidth of 960.
DisplayMetrics QtDisplay::metrics() const {
  DisplayMetrics m;
  const double dpr = window_.devicePixelRatio();
  m.contentWidth = window_.width() / scale_;
  m.contentHeight = window_.height() / scale_;
  m.pixelWidth = window_.width() * dpr;
  m.pixelHeight = window_.height() * dpr;
  m.statusBarHeight = statusBarHeight_;
  return m;
}

Size QtDisplay::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  return qt::measureText(style, text, wrapWidth, scale_);
}

// The zero timer lets the current call finish first. It also makes a request from before the event
// loop starts count, since quit does nothing without a running loop.
void QtLifecycle::requestExit() { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); }

// ---- alerts --------------------------------------------------------------------------------

struct QtAlerts::Open {
  int id;
  AlertContent content;
  // The dialog is a child of the window's content item and can be destroyed along with it; this
  // pointer then reads as null.
  QPointer<QObject> dialog;
  std::unique_ptr<AlertBridge> bridge;
};

QtAlerts::QtAlerts(QtEngine& engine) : engine_(engine) {}

QtAlerts::~QtAlerts() {
  // Dialogs are deleted while the bridges they signal still exist; the bridges go afterwards with
  // open_.
  for (auto& alert : open_)
    if (alert->dialog) delete alert->dialog;
}

void QtAlerts::present(int alertId, const AlertContent& content) {
  QQmlComponent& c = engine_.component("qrc:/veyrol/Alert.qml");
  // Values set between beginCreate and completeCreate are in place before the QML's completion
  // handlers run.
  QObject* dialog = c.beginCreate(engine_.qml().rootContext());
  if (!dialog) return;
  QStringList buttons;
  for (const auto& b : content.buttons) buttons << toQ(b);
  QQuickItem* root = engine_.window().contentItem();
  // Keeps the QML garbage collector from deleting a dialog that this class deletes itself.
  QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
  // Two different parents are set: this one ties the dialog's lifetime to the content item, and
  // the QML property below places it on the screen.
  dialog->setParent(root);
  dialog->setProperty("parent", QVariant::fromValue<QQuickItem*>(root));
  dialog->setProperty("title", toQ(content.title));
  dialog->setProperty("message", toQ(content.message));
  dialog->setProperty("buttons", buttons);
  dialog->setProperty("zoom", engine_.scale());
  dialog->setProperty("font", fontFor(std::string(kSystemFont), 14, engine_.scale()));
  c.completeCreate();

  auto alert = std::make_unique<Open>();
  alert->id = alertId;
  alert->content = content;
  alert->dialog = dialog;
  alert->bridge = std::make_unique<AlertBridge>([this, alertId](int index) { pressed(alertId, index); });
  // The signal is declared in QML and has no C++ member to point at, hence the connection by name.
  QObject::connect(dialog, SIGNAL(buttonPressed(int)), alert->bridge.get(), SLOT(pressed(int)));
  QMetaObject::invokeMethod(dialog, "open");
  open_.push_back(std::move(alert));
}

void QtAlerts::pressed(int alertId, int index) {
  // The press reaches the core from the event loop, never inside the dialog's own signal.
  engine_.deliver([this, alertId, index] {
    // Read when the queued call runs, so a listener changed since the press is the one that hears
    // it.
    if (listener_) listener_(alertId, index);
  });
}

// An unknown or already dismissed id is ignored. The record leaves open_ before the dialog is told
// to close, so code that runs during the closing no longer finds the alert.
void QtAlerts::dismiss(int alertId) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const auto& a) { return a->id == alertId; });
  if (it == open_.end()) return;
  std::unique_ptr<Open> closed = std::move(*it);
  open_.erase(it);
  if (closed->dialog) {
    QMetaObject::invokeMethod(closed->dialog, "close");
    closed->dialog->deleteLater();
  }
  // Freed by the event loop and not at once, so the bridge outlasts a signal that is still being
  // handled.
  closed->bridge.release()->deleteLater();
}

// Alerts are kept in the order they were presented, so the last one is on top. Null means that
// none is open or that the top dialog has been destroyed.
QObject* QtAlerts::topDialog() const { return open_.empty() ? nullptr : open_.back()->dialog.data(); }

bool QtAlerts::click(const std::string& label) {
  QObject* dialog = topDialog();
  if (!dialog) return false;
  auto& buttons = open_.back()->content.buttons;
  auto it = std::find(buttons.begin(), buttons.end(), label);
  if (it == buttons.end()) return false;
  // The button's place in the list gives its object name: for Cancel and OK, the label OK has
  // index 1 and looks for alertButton1. With equal labels the first one is taken.
  QObject* button = dialog->findChild<QObject*>(QStringLiteral("alertButton%1").arg(it - buttons.begin()));
  if (button && QMetaObject::invokeMethod(button, "clicked")) return true;
  // A dialog that is still opening has no buttons yet: report the press as its click would.
  pressed(open_.back()->id, static_cast<int>(it - buttons.begin()));
  return true;
}

// ---- sms -----------------------------------------------------------------------------------

bool QtSms::compose(const SmsMessage& message) {
  QByteArray uri = smsUri(message.recipients, message.body);
  // A handOver_ function, when set, receives the URI in place of the desktop's handler.
  return handOver_ ? handOver_(uri) : handler_.open(uri);
}

// ---- native input --------------------------------------------------------------------------

QtTextItem::QtTextItem(QtInput& input, std::string id, bool multiline, QQuickItem* item, FieldBridge* bridge)
    : input_(input), id_(std::move(id)), multiline_(multiline), item_(item), bridge_(bridge) {
  // The destructor takes the item off this list again through input_, so the input service must
  // outlive its items.
  input_.items_.push_back(this);
}

QtTextItem::~QtTextItem() {
  std::erase(input_.items_, this);
  // The bridge goes with the item: nothing it could call into outlives this object.
  bridge_->setSend({});
  if (item_) {
    // Cut the item off first so that losing focus on the way out reports nothing.
    item_->setProperty("bridge", QVariant::fromValue<QObject*>(nullptr));
    removeFromOverlay(*item_);
  }
  bridge_->deleteLater();
}

void QtTextItem::post(TextFieldEvent::Phase phase) {
  // The event reaches the app from the event loop, never inside the call that caused it (a
  // focus request, say), with the text the field held when it happened.
  input_.engine_.deliverFieldEvent(native(), TextFieldEvent{phase, &native(), currentText()});
}

std::string QtTextItem::currentText() const {
  return item_ ? item_->property("text").toString().toStdString() : std::string();
}

void QtTextItem::placeAt(const RectF& r) {
  // Stored even when there is no item, and in content units; only the QML item gets scaled values.
  frame_ = r;
  if (item_) placeOnOverlay(*item_, r, input_.engine_.scale());
}

void QtTextItem::putText(const std::string& text) {
  if (!item_) return;
  const QString value = toQ(text);
  if (multiline_) {
    // Qt wraps a line of a few hundred thousand characters in seconds, and no one reads such a
    // line wrapped: the box scrolls along it instead.
    int longest = 0;
    // Finds the longest line. For "ab", a line break and "cdef", the lengths are 2 and 4, so
    // longest is 4. After the last line start becomes size + 1, which ends the loop; an empty text
    // passes through once with length 0.
    for (int start = 0; start <= value.size();) {
      int end = value.indexOf(QLatin1Char('\n'), start);
      if (end < 0) end = value.size();
      longest = std::max(longest, end - start);
      start = end + 1;
    }
    // Set before the text, or a box that was wrapping would first lay out the long line wrapped. A
    // later text with shorter lines turns wrapping on again.
    item_->setProperty("wrapMode", longest > kLongestWrappedLine ? 0 /* NoWrap */ : 4 /* Wrap */);
  }
  // The text's change signals fire inside the property write, so the flag has to be up before it
  // and down after it to tell this change from typing.
  bridge_->settingText = true;
  item_->setProperty("text", value);
  bridge_->settingText = false;
  // Typing goes on after the text, in a box as in a single-line field.
  item_->setProperty("cursorPosition", item_->property("length"));
}

void QtTextItem::putFont(const std::string& font, double nativeSize) {
  if (!item_) return;
  // Native sizes are points of a two-pixels-per-point phone, scaled by s = pixels per unit / 2.
  const double s = input_.engine_.display().metrics().pixelsPerUnit() * 0.5;
  // At 3 pixels per unit s is 1.5, so a native size of 21 becomes 14 content units. When s is not
  // positive the size is used as given, which avoids dividing by zero.
  const double contentSize = s > 0 ? nativeSize / s : nativeSize;
  item_->setProperty("font", fontFor(font, contentSize, input_.engine_.scale()));
}

void QtTextItem::putSelection(int start, int end) {
  if (!item_) return;
  const int length = item_->property("length").toInt();
  // Both ends are held within the text: in a text of 5 characters, 3 to 9 becomes 3 to 5.
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  QMetaObject::invokeMethod(item_, "select", Q_ARG(int, start), Q_ARG(int, end));
}

void QtTextItem::showItem(bool v) {
  visible_ = v;
  if (item_) item_->setVisible(v);
}

void QtTextField::setPlaceholder(const std::string& text) {
  if (item_) item_->setProperty("placeholderText", toQ(text));
}

void QtTextField::setKeyboardType(KeyboardType type) {
  if (item_) item_->setProperty("inputMethodHints", static_cast<int>(hintsFor(type)));
}

void QtTextField::setSecure(bool secure) {
  if (!item_) return;
  // TextInput.Normal is 0, TextInput.Password 2.
  item_->setProperty("echoMode", secure ? 2 : 0);
  // The current hints are read back and only two flags changed, so those from the keyboard type
  // stay.
  Qt::InputMethodHints hints(item_->property("inputMethodHints").toInt());
  hints.setFlag(Qt::ImhSensitiveData, secure).setFlag(Qt::ImhNoPredictiveText, secure);
  item_->setProperty("inputMethodHints", static_cast<int>(hints));
}

void QtTextBox::setEditable(bool editable) {
  if (item_) item_->setProperty("readOnly", !editable);
}

// Answers null when the QML item could not be created. The text item is still built then, which is
// why its methods test item_ before using it.
QQuickItem* QtInput::makeItem(bool multiline, const std::string& id, FieldBridge* bridge) {
  QQmlComponent& c = engine_.component(multiline ? "qrc:/veyrol/Box.qml" : "qrc:/veyrol/Field.qml");
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (item) {
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setObjectName(toQ(id));
    // The QObject parent governs lifetime, while the parent item below puts the field into the
    // scene, where it is drawn and takes input.
    item->setParent(&engine_.overlay());
    item->setParentItem(&engine_.overlay());
    item->setProperty("bridge", QVariant::fromValue<QObject*>(bridge));
    // Until the app picks one: the system font at 14 units, at the window's scale.
    item->setProperty("font", fontFor(std::string(kSystemFont), 14, engine_.scale()));
  }
  if (object) c.completeCreate();
  return item;
}

std::unique_ptr<NativeTextField> QtInput::createField(const std::string& id) {
  auto* bridge = new FieldBridge;
  auto field = std::make_unique<QtTextField>(*this, id, makeItem(false, id, bridge), bridge);
  // Set only now because the function needs the field's pointer. The field's destructor clears it,
  // so the bridge does not call a field that is gone.
  bridge->setSend([f = field.get()](TextFieldEvent::Phase phase) { f->post(phase); });
  return field;
}

std::unique_ptr<NativeTextBox> QtInput::createBox(const std::string& id) {
  auto* bridge = new FieldBridge;
  auto box = std::make_unique<QtTextBox>(*this, id, makeItem(true, id, bridge), bridge);
  bridge->setSend([b = box.get()](TextFieldEvent::Phase phase) { b->post(phase); });
  return box;
}

void QtInput::setKeyboardFocus(NativeItem* native) {
  for (QtTextItem* i : items_) {
    // A null argument, or an input without a QML item, matches nothing here, and the code after
    // the loop then takes the focus away.
    if (&i->native() != native || !i->item()) continue;
    i->item()->forceActiveFocus(Qt::OtherFocusReason);
    QGuiApplication::inputMethod()->show();
    return;
  }
  // Nothing keeps the focus: the field that had it ends its editing.
  QQuickItem& overlay = engine_.overlay();
  // Only focus inside the overlay is dropped; an item elsewhere in the window keeps it.
  if (QQuickItem* focused = engine_.window().activeFocusItem(); focused && overlay.isAncestorOf(focused))
    focused->setFocus(false);
  QGuiApplication::inputMethod()->hide();
}

NativeItem* QtInput::keyboardFocus() const {
  QQuickItem* focused = engine_.window().activeFocusItem();
  // The focus may sit on a child inside the QML item, which counts as focus on the whole input.
  for (QtTextItem* i : items_)
    if (i->item() && focused && (i->item() == focused || i->item()->isAncestorOf(focused))) return &i->native();
  return nullptr;
}

// If two live items share an id, the one created first is found.
QtTextItem* QtInput::item(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id) return i;
  return nullptr;
}

// Boxes are passed over even when the id matches, because the cast holds only for single-line
// fields.
QtTextField* QtInput::textField(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id && !i->multiline()) return static_cast<QtTextField*>(i);
  return nullptr;
}

// ---- the engine ----------------------------------------------------------------------------

QtEngine::QtEngine(QQuickWindow& window, QQmlEngine& qml, QQuickItem& overlay, QtEngineConfig config)
    : window_(window), qml_(qml), overlay_(overlay), config_(std::move(config)),
      files_(chooseDocuments(config_.documentsDirectory), config_.assetDirectory),
      display_(window, config_.scale, config_.statusBarHeight), alerts_(*this), input_(*this), facts_(window),
      effects_(*this), location_(*this, config_.map.nmeaFile),
      geocoder_(*this, config_.map.geocoderUrl, config_.map.userAgent, config_.map.geocoderDeadlineMs), maps_(*this, config_.map) {
  // The app's name as the platform reports it, whatever the binary is called.
  if (QCoreApplication::applicationName() != QLatin1String("Veyrol"))
    QCoreApplication::setApplicationName(QStringLiteral("Veyrol"));
  // The table points at the engine's own members, so its users must not outlive the engine.
  services_.clock = &clock_;
  services_.console = &console_;
  services_.files = &files_;
  services_.display = &display_;
  services_.alerts = &alerts_;
  services_.sms = &sms_;
  services_.input = &input_;
  services_.facts = &facts_;
  services_.lifecycle = &lifecycle_;
  services_.effects = &effects_;
  services_.location = &location_;
  services_.geocoder = &geocoder_;
  services_.maps = &maps_;
}

QtEngine::~QtEngine() = default;

// Each URL is loaded once and kept. A component that failed is kept too, so its errors are printed
// only on the first call and later calls get the same failed component.
QQmlComponent& QtEngine::component(const char* url) {
  auto& slot = components_[url];
  if (!slot) {
    slot = std::make_unique<QQmlComponent>(&qml_, QUrl(QString::fromLatin1(url)), QQmlComponent::PreferSynchronous);
    if (slot->isError())
      for (const auto& error : slot->errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
  }
  return *slot;
}

// Loads the QML ahead of time, so the first field, box or alert does not wait for it.
void QtEngine::preloadComponents() {
  component("qrc:/veyrol/Field.qml");
  component("qrc:/veyrol/Box.qml");
  component("qrc:/veyrol/Alert.qml");
  // The compose sheet's handler too, so no message waits for the desktop entries to be read.
  sms_.handler().desktopId();
}

// The call is queued on context_, so the ones still waiting are dropped when the engine is
// destroyed. Field events and deliver share that object, so calls made from one thread run in the
// order they were made.
void QtEngine::deliverFieldEvent(NativeTextInput& item, const TextFieldEvent& event) {
  QMetaObject::invokeMethod(
      &context_,
      [this, &item, alive = item.lifetime(), event] {
        // The item may be destroyed while the event waits. The lifetime handle is tested before
        // the captured reference is used.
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
        // The sink is looked up when the call runs; without one the function runs directly, still
        // from the event loop.
        if (sink_)
          sink_->deliver(fn);
        else
          fn();
      },
      Qt::QueuedConnection);
}

}  // namespace veyrol::qt
