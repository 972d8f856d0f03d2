#include "engines/qt/shell_keyboard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace veyrol::qt {

namespace {
// The interface Phosh's keyboard serves (and any other that takes its place).
const QString kService = QStringLiteral("sm.puri.OSK0");
const QString kPath = QStringLiteral("/sm/puri/OSK0");

QDBusMessage setVisible(bool visible) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("SetVisible"));
  call << visible;
  call.setAutoStartService(false);
  return call;
}

// The item takes typed text: what Qt itself asks before it would raise an input panel.
bool takesText(QQuickItem* item) {
  if (!item) return false;
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QCoreApplication::sendEvent(item, &query);
  return query.value(Qt::ImEnabled).toBool();
}
}  // namespace

ShellKeyboard::ShellKeyboard(QQuickWindow& window) : QObject(&window) {
  connect(&window, &QQuickWindow::activeFocusItemChanged, this, [this, &window] { follow(window.activeFocusItem()); });
  follow(window.activeFocusItem());
}

ShellKeyboard::~ShellKeyboard() {
  // A keyboard left up would cover the next app's lower half. The app ends next, so this one
  // call waits (a little) until it is out.
  if (!shown_) return;
  QDBusConnection::sessionBus().call(setVisible(false), QDBus::Block, 1000);
}

void ShellKeyboard::follow(QQuickItem* focused) {
  const bool wanted = takesText(focused);
  if (wanted != shown_) ask(wanted);
}

void ShellKeyboard::ask(bool visible) {
  shown_ = visible;
  // No keyboard on the bus (a desktop session, or the shell not up yet) is no error of the app's:
  // the call goes without waiting for an answer.
  QDBusConnection::sessionBus().send(setVisible(visible));
  if (!visible && hidden_) hidden_();
}

}  // namespace veyrol::qt
