/*
 * Shows each alert as a dialog made from Alert.qml and reports its button presses and text edits
 * to the listeners. present() builds a dialog and appends its record to open_, so the last record
 * is the alert on top, the one that the text box, focus and click queries look at. Calls that
 * carry an alert id find their record by it and do nothing when it is gone. Signals of the dialog
 * pass through the record's AlertBridge to pressed() and edited(), which hand them on with
 * QtEngine::deliver.
 */
#include "engines/qt/qt_alerts.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>
#include <atomic>

#include "engines/qt/fonts.h"
#include "engines/qt/qt_accessible.h"
#include "engines/qt/qml_bridges.h"
#include "engines/qt/qt_engine.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
QString toQ(const std::string& s) { return QString::fromStdString(s); }

// Searches depth first along the visual tree (childItems), testing an item before its children, so
// the first match in that order wins. A null start gives null, which lets callers pass a property
// that holds no item.
QQuickItem* findItem(QQuickItem* in, const QString& name) {
  if (!in) return nullptr;
  if (in->objectName() == name) return in;
  for (QQuickItem* child : in->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

// A button of the dialog, in its footer's item tree (the Repeater's items are not its children
// as objects).
QQuickItem* buttonOf(QObject* dialog, int index) {
  if (!dialog || index < 0) return nullptr;
  return findItem(dialog->property("footer").value<QQuickItem*>(), QStringLiteral("alertButton%1").arg(index));
}
}  // namespace

// What is kept for one alert from present() to dismiss(). The content follows update() and, for
// its text, the edits, so click() looks up labels as they now stand.
struct QtAlerts::Open {
  int id;
  AlertContent content;
  // Becomes null by itself if the window's content item, the dialog's parent, is destroyed first;
  // hence the checks before each use.
  QPointer<QObject> dialog;
  // Receiver of the dialog's signals and context of the frame connections: destroying it ends them
  // all.
  std::unique_ptr<AlertBridge> bridge;
  // Index of the button last given the focus by focusButton(), or -1 for none.
  int focused = -1;
  bool drawn = false;
};

QtAlerts::QtAlerts(QtEngine& engine) : engine_(engine) {}

QtAlerts::~QtAlerts() {
  for (auto& alert : open_)
    if (alert->dialog) delete alert->dialog;
}

void QtAlerts::present(int alertId, const AlertContent& content) {
  QQmlComponent& c = engine_.component("qrc:/veyrol/Alert.qml");
  // Properties set between beginCreate and completeCreate are in place before the dialog's
  // completion handlers run. If creation fails no record is added, so later calls with this id
  // find nothing.
  QObject* dialog = c.beginCreate(engine_.qml().rootContext());
  if (!dialog) return;
  QStringList buttons;
  for (const auto& b : content.buttons) buttons << toQ(b);
  QQuickItem* root = engine_.window().contentItem();
  // Keeps the QML garbage collector away from the dialog, whose end is decided in dismiss() and
  // the destructor.
  QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
  dialog->setParent(root);
  // The QObject parent set above governs lifetime only; this property places the dialog in the
  // visual tree.
  dialog->setProperty("parent", QVariant::fromValue<QQuickItem*>(root));
  setContent(*dialog, content);
  // Set here and not in setContent(), so that an update leaves what was typed in the box alone.
  dialog->setProperty("initialText", toQ(content.text));
  dialog->setProperty("zoom", engine_.scale());
  dialog->setProperty("font", fontFor(std::string(kSystemFont), 14, engine_.scale()));
  c.completeCreate();
  // The sheet's text box is read as an editable text of its own.
  if (QQuickItem* box = findItem(dialog->property("contentItem").value<QQuickItem*>(), QStringLiteral("sheetText")))
    describeFieldItem(*box);

  auto alert = std::make_unique<Open>();
  alert->id = alertId;
  alert->content = content;
  alert->dialog = dialog;
  alert->bridge = std::make_unique<AlertBridge>([this, alertId](int index) { pressed(alertId, index); },
                                                [this, alertId](const QString& text) { edited(alertId, text.toStdString()); });
  // The signals are found by name at run time, since the dialog is known to C++ only as a QObject.
  // The names and argument types must match those of the QML file.
  QObject::connect(dialog, SIGNAL(buttonPressed(int)), alert->bridge.get(), SLOT(pressed(int)));
  QObject::connect(dialog, SIGNAL(textEdited(QString)), alert->bridge.get(), SLOT(edited(QString)));
  // Drawn once a frame synchronized after it opened has reached the screen (the render thread
  // reports both; a frame already under way when it opened does not count).
  auto synced = std::make_shared<std::atomic<bool>>(false);
  QQuickWindow& window = engine_.window();
  QObject::connect(&window, &QQuickWindow::afterSynchronizing, alert->bridge.get(),
                   [synced] { synced->store(true); }, Qt::DirectConnection);
  AlertBridge* bridge = alert->bridge.get();
  // Runs directly on the thread that swaps frames, so it must not touch open_. It queues the
  // change to the bridge's thread instead, and looks the alert up by id there because it may have
  // been dismissed meanwhile.
  QObject::connect(&window, &QQuickWindow::frameSwapped, bridge, [this, synced, alertId, bridge] {
    if (!synced->load()) return;
    QMetaObject::invokeMethod(bridge, [this, alertId] {
      for (auto& a : open_)
        if (a->id == alertId) a->drawn = true;
    }, Qt::QueuedConnection);
  }, Qt::DirectConnection);
  QMetaObject::invokeMethod(dialog, "open");
  announceAlert(*dialog, toQ(content.title), toQ(content.message), buttons);
  open_.push_back(std::move(alert));
}

void QtAlerts::pressed(int alertId, int index) {
  // The press reaches the core from the event loop, never inside the dialog's own signal.
  engine_.deliver([this, alertId, index] {
    if (listener_) listener_(alertId, index);
  });
}

// Shared by present() and update(). The names must match the dialog's own properties: setProperty
// with an undeclared name makes a dynamic property and raises no error.
void QtAlerts::setContent(QObject& dialog, const AlertContent& content) {
  QStringList buttons;
  for (const auto& b : content.buttons) buttons << toQ(b);
  dialog.setProperty("title", toQ(content.title));
  dialog.setProperty("message", toQ(content.message));
  dialog.setProperty("buttons", buttons);
  dialog.setProperty("sheet", content.sheet);
  dialog.setProperty("editable", content.editable);
  dialog.setProperty("status", toQ(content.status));
}

void QtAlerts::update(int alertId, const AlertContent& content) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const auto& a) { return a->id == alertId; });
  if (it == open_.end()) return;
  // The record's text follows what the owner typed, so it is saved across the assignment rather
  // than replaced by the text of the new content.
  const std::string text = (*it)->content.text;
  (*it)->content = content;
  (*it)->content.text = text;
  (*it)->focused = -1;
  if (!(*it)->dialog) return;
  setContent(*(*it)->dialog, content);
  QStringList buttons;
  for (const auto& b : content.buttons) buttons << toQ(b);
  QString message = toQ(content.message);
  // The status is joined to the message for the reader on a line of its own, while the dialog gets
  // the two as separate properties.
  if (!content.status.empty()) message += QLatin1Char('\n') + toQ(content.status);
  announceAlert(*(*it)->dialog, toQ(content.title), message, buttons);
}

void QtAlerts::edited(int alertId, const std::string& text) {
  // An edit reaches the core from the event loop, as a press does.
  for (auto& alert : open_)
    if (alert->id == alertId) alert->content.text = text;
  engine_.deliver([this, alertId, text] {
    if (textListener_) textListener_(alertId, text);
  });
}

QObject* QtAlerts::sheetText() const {
  QObject* dialog = topDialog();
  if (!dialog || !open_.back()->content.sheet) return nullptr;
  return findItem(dialog->property("contentItem").value<QQuickItem*>(), QStringLiteral("sheetText"));
}

bool QtAlerts::typing() const {
  auto* text = qobject_cast<QQuickItem*>(sheetText());
  // A text box found means open_ is not empty, so back() may be used after the first test.
  return text && text->hasActiveFocus() && open_.back()->content.editable;
}

void QtAlerts::focusText(int alertId) {
  // Only the alert on top can take the focus, since sheetText() looks in the top dialog. Clearing
  // the button index keeps focusedButton() from naming a button while the text has the keyboard.
  if (open_.empty() || open_.back()->id != alertId) return;
  open_.back()->focused = -1;
  if (auto* text = qobject_cast<QQuickItem*>(sheetText())) text->forceActiveFocus(Qt::TabFocusReason);
}

void QtAlerts::dismiss(int alertId) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const auto& a) { return a->id == alertId; });
  if (it == open_.end()) return;
  // The record leaves open_ before the dialog closes, so whatever runs during the close already
  // sees the alert beneath as the top one.
  std::unique_ptr<Open> closed = std::move(*it);
  open_.erase(it);
  if (closed->dialog) {
    QMetaObject::invokeMethod(closed->dialog, "close");
    closed->dialog->deleteLater();
  }
  // Deleted later, like the dialog, because dismiss() may be running inside a call that came
  // through one of them.
  closed->bridge.release()->deleteLater();
}

void QtAlerts::focusButton(int alertId, int buttonIndex) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const auto& a) { return a->id == alertId; });
  if (it == open_.end() || !(*it)->dialog) return;
  (*it)->focused = buttonIndex;
  // The button draws its focus frame as for a Tab; the keys themselves stay with the core.
  if (QQuickItem* button = buttonOf((*it)->dialog, buttonIndex)) button->forceActiveFocus(Qt::TabFocusReason);
}

QObject* QtAlerts::focusedButton() const {
  if (open_.empty() || !open_.back()->dialog || open_.back()->focused < 0) return nullptr;
  QQuickItem* button = buttonOf(open_.back()->dialog, open_.back()->focused);
  // The recorded index alone is not enough: the focus may have moved since, so the button must
  // also hold it now.
  return button && button->hasActiveFocus() ? button : nullptr;
}

bool QtAlerts::topDrawn() const { return !open_.empty() && open_.back()->drawn; }

QObject* QtAlerts::topDialog() const { return open_.empty() ? nullptr : open_.back()->dialog.data(); }

bool QtAlerts::click(const std::string& label) {
  QObject* dialog = topDialog();
  if (!dialog) return false;
  auto& buttons = open_.back()->content.buttons;
  // The first match wins when labels repeat. Its distance from the start is the index reported:
  // with "Cancel" and "OK", "OK" gives 1.
  auto it = std::find(buttons.begin(), buttons.end(), label);
  if (it == buttons.end()) return false;
  QObject* button = dialog->findChild<QObject*>(QStringLiteral("alertButton%1").arg(it - buttons.begin()));
  if (button && QMetaObject::invokeMethod(button, "clicked")) return true;
  // A dialog that is still opening has no buttons yet: report the press as its click would.
  pressed(open_.back()->id, static_cast<int>(it - buttons.begin()));
  return true;
}

}  // namespace veyrol::qt
