#include "engines/qt/qt_script_host.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>

#include "base/number_text.h"
#include "driver/event_lines.h"
#include "engines/qt/qt_window.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
// Runs the event loop for ms of real time, in steps a timer's int can count.
void runFor(double ms) {
  constexpr double kStep = 1e9;  // some eleven days
  while (ms > 0) {
    const double step = std::min(ms, kStep);
    QEventLoop loop;
    // The cast drops any fraction, so 0.4 ms becomes a zero timer that fires on the loop's next
    // pass. A wait of 2.5e9 ms runs as 1e9, 1e9 and 0.5e9.
    QTimer::singleShot(static_cast<int>(step), &loop, &QEventLoop::quit);
    loop.exec();
    ms -= step;
  }
}

// The active focus may sit on an item inside the field, so ancestors are matched too. The inner
// item goes out through quick, because key and input method events must reach it and not its
// container; quick is left untouched when nullptr is returned.
QtTextItem* focusedTextItem(QtWindow& window, QQuickItem** quick = nullptr) {
  QQuickItem* focused = window.view().activeFocusItem();
  if (!focused) return nullptr;
  for (QtTextItem* i : window.engine().input().items())
    if (i->item() && (i->item() == focused || i->item()->isAncestorOf(focused))) {
      if (quick) *quick = focused;
      return i;
    }
  return nullptr;
}
}  // namespace

QtScriptHost::QtScriptHost(QtWindow& window) : window_(window) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [this] { exitRequested_ = true; });
  // A closed window ends the app, and with it the script, after the command under way.
  QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, [this] { exitRequested_ = true; });
}

void QtScriptHost::addSteeringCommands(script::ScriptDriver& driver) {
  driver.addCommand("sms", [](const script::ScriptDriver::Args&) -> std::string {
    return "sms steers the headless engine's sending; the window sends through ModemManager or hands messages to the desktop's SMS app (--sms)";
  });
  // The map stand-ins are the headless engine's; the window has the real position and lookups.
  const std::pair<const char*, const char*> headlessOnly[] = {
      {"map", "map on|off steers the headless engine's map views; the window uses QtLocation's"},
      {"gps", "gps steers the headless engine's position; the window reads its position source (see --nmea)"},
      {"nearest", "nearest steers the headless engine's lookups; the window asks its geocoder (see --geocoder)"},
      {"search", "search steers the headless engine's lookups; the window asks its geocoder (see --geocoder)"},
      {"markers", "markers accept|refuse steers the headless engine's map views; the window's map adds its markers"},
  };
  for (const auto& [name, why] : headlessOnly)
    driver.addCommand(name, [why = std::string(why)](const script::ScriptDriver::Args&) { return why; });
}

std::string QtScriptHost::tapMarker(int n) {
  const std::string number = std::to_string(n);
  if (n < 1) return "marker needs the number of a marker, from 1";
  QtMapView* view = window_.engine().maps().current();
  if (!view) return "there is no map view";
  if (n > view->markerCount()) return "the map has " + std::to_string(view->markerCount()) + " markers";
  // A marker under a later one (a place found twice) comes on top, so the tap reaches it;
  // markers take their place on the map when it is next drawn.
  view->raiseMarker(n - 1);
  window_.waitForFrame();
  QQuickItem* image = view->markerImage(n - 1);
  if (!image || !image->isVisible()) return "marker " + number + " is not shown";
  // A tap on the pin's head, as the owner would touch it.
  const QPointF at = image->mapToScene(QPointF(image->width() / 2, image->height() / 3));
  QQuickView& qv = window_.view();
  if (!QRectF(0, 0, qv.width(), qv.height()).contains(at) || !view->item() ||
      !view->item()->contains(view->item()->mapFromScene(at)))
    return "marker " + number + " is outside the map area";
  const QPointF global = qv.mapToGlobal(at.toPoint());
  // Each with a time of its own: Qt 6 drops a tap whose press and release carry none (0).
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  press.setTimestamp(static_cast<ulong>(clock.elapsed()) + 1);
  QGuiApplication::sendEvent(&qv, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  release.setTimestamp(static_cast<ulong>(clock.elapsed()) + 2);
  QGuiApplication::sendEvent(&qv, &release);
  settle();
  return "";
}

// A zero or negative time still settles, so pending work runs.
void QtScriptHost::wait(double ms) {
  if (ms > 0) runFor(ms);
  settle();
}

bool QtScriptHost::waitUntil(const std::function<bool()>& met, double maxMs) {
  // Looks again each time the window has had a few milliseconds, as QTRY does.
  constexpr double kLookEveryMs = 10;
  QElapsedTimer since;
  since.start();
  // Looked at before any waiting, so a condition that already holds succeeds even with maxMs at 0.
  bool held = met();
  while (!held && !exitRequested_) {
    const double left = maxMs - static_cast<double>(since.nsecsElapsed()) / 1e6;
    if (left <= 0) break;
    // The last step is cut to what remains: with maxMs 25 the looks come at about 0, 10, 20 and 25
    // ms.
    runFor(std::min(left, kLookEveryMs));
    held = met();
  }
  settle();
  // A condition seen to hold counts even if settling undoes it, and one that settling brings about
  // counts as well.
  return held || met();
}

void QtScriptHost::touch(display::TouchEvent::Phase phase, double x, double y) {
  QQuickView& view = window_.view();
  const QPointF local = window_.toWindow(x, y);
  const QPointF global = view.mapToGlobal(local.toPoint());
  // The starting values describe a move: no button changed, the left one still held. The other
  // phases overwrite what differs, and a cancelled touch reaches the window as an ordinary
  // release.
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons buttons = Qt::LeftButton;
  switch (phase) {
    case display::TouchEvent::Phase::Began:
      type = QEvent::MouseButtonPress;
      button = Qt::LeftButton;
      break;
    case display::TouchEvent::Phase::Moved: break;
    case display::TouchEvent::Phase::Ended:
    case display::TouchEvent::Phase::Cancelled:
      type = QEvent::MouseButtonRelease;
      button = Qt::LeftButton;
      buttons = Qt::NoButton;
      break;
  }
  QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
  QGuiApplication::sendEvent(&view, &event);
  settle();
}

void QtScriptHost::key(const std::string& name) {
  int code = name == "back" ? Qt::Key_Escape : name == "menu" ? Qt::Key_Menu : 0;
  if (name == "focusNext") code = Qt::Key_Tab;
  if (name == "focusPrevious") code = Qt::Key_Backtab;
  if (name == "press") code = Qt::Key_Space;
  if (name == "focusLeft") code = Qt::Key_Left;
  if (name == "focusRight") code = Qt::Key_Right;
  if (name == "focusUp") code = Qt::Key_Up;
  if (name == "focusDown") code = Qt::Key_Down;
  if (name == "focusPageUp") code = Qt::Key_PageUp;
  if (name == "focusPageDown") code = Qt::Key_PageDown;
  if (name == "focusHome") code = Qt::Key_Home;
  if (name == "focusEnd") code = Qt::Key_End;
  if (!code) return;
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
  QGuiApplication::sendEvent(&window_.view(), &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
  QGuiApplication::sendEvent(&window_.view(), &release);
  settle();
}

std::string QtScriptHost::pressAlertButton(const std::string& label) {
  if (!window_.engine().alerts().click(label)) return script::noAlertButton(label);
  settle();
  return "";
}

std::string QtScriptHost::editSheet(const std::string& text) {
  auto* box = qobject_cast<QQuickItem*>(window_.engine().alerts().sheetText());
  if (!box || box->property("readOnly").toBool()) return "no compose sheet takes text now";
  // As a keyboard's input method types: the whole text replaced.
  box->forceActiveFocus(Qt::MouseFocusReason);
  QMetaObject::invokeMethod(box, "selectAll");
  QInputMethodEvent event;
  event.setCommitString(QString::fromStdString(text));
  QCoreApplication::sendEvent(box, &event);
  settle();
  return "";
}

std::string QtScriptHost::beginEditing(const std::string& id) {
  QtTextItem* item = window_.engine().input().item(id);
  // A field that is known but has no Quick item at the moment is refused too, as there is nothing
  // to focus.
  if (!item || !item->item()) return "no field " + id + " on the screen";
  item->item()->forceActiveFocus(Qt::MouseFocusReason);
  settle();
  return "";
}

std::string QtScriptHost::type(const std::string& text) {
  QQuickItem* focused = nullptr;
  if (!focusedTextItem(window_, &focused)) return "no field is being edited";
  // What a keyboard's input method does: the whole text replaced by what was typed.
  QMetaObject::invokeMethod(focused, "selectAll");
  QInputMethodEvent event;
  // The commit replaces the selection made above, so "xy" typed over "abc" leaves "xy"; without
  // the selection it would be inserted at the cursor.
  event.setCommitString(QString::fromStdString(text));
  QCoreApplication::sendEvent(focused, &event);
  settle();
  return "";
}

std::string QtScriptHost::submit() {
  QQuickItem* focused = nullptr;
  QtTextItem* item = focusedTextItem(window_, &focused);
  if (!item) return "no field is being edited";
  // Return submits a field; in a box it starts a new line, and Ctrl+Return submits.
  const Qt::KeyboardModifiers modifiers = item->multiline() ? Qt::ControlModifier : Qt::NoModifier;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers, QStringLiteral("\r"));
  // Sent to the focused item directly, so the window's event filter, which watches the view, is
  // not asked about this Return.
  QCoreApplication::sendEvent(focused, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, modifiers, QStringLiteral("\r"));
  QCoreApplication::sendEvent(focused, &release);
  settle();
  return "";
}

std::string QtScriptHost::endEditing() {
  QQuickItem* focused = nullptr;
  if (!focusedTextItem(window_, &focused)) return "no field is being edited";
  // The focus is taken from the inner item that holds it, not from the field's outer item.
  focused->setFocus(false);
  settle();
  return "";
}

// Fields come first, in the order input() holds them, leaving out those for which fieldDumpLine
// returns false. The map's line follows last, and only while the map is visible.
std::vector<std::string> QtScriptHost::nativeItemLines() const {
  std::vector<std::string> lines;
  std::string line;
  for (QtTextItem* i : window_.engine().input().items())
    if (script::fieldDumpLine(i->native(), i->currentText(), line)) lines.push_back(line);
  if (QtMapView* map = window_.engine().maps().current(); map && map->visible())
    lines.push_back(script::mapDumpLine(*map, map->mapType(), map->markerCount()));
  return lines;
}

bool QtScriptHost::screenshot(const std::string& path) {
  // The frame is drawn first so the picture includes what earlier commands changed.
  window_.waitForFrame();
  return window_.grab().save(QString::fromStdString(path), "PNG");
}

void QtScriptHost::settle() {
  // Queued results (a field's event, an alert's press) and what they start run now; an alert
  // that opened is shown before the next command.
  QElapsedTimer waited;
  waited.start();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // A message handed over answers from the SMS app's thread: the script, as the headless engine
  // does, goes on once the answer (and the alert it may bring) is in. 30 s for a loaded machine.
  while (window_.engine().sms().pending() > 0 && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  waited.restart();
  while (waited.elapsed() < 1000) {
    QObject* dialog = window_.engine().alerts().topDialog();
    if (!dialog || dialog->property("opened").toBool()) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // A screen that sends started the look for a modem: the next message knows its way, as it
  // would after the owner's first glance at the screen.
  QElapsedTimer looking;
  looking.start();
  while (window_.engine().sms().looking() && looking.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  window_.tick();
}

}  // namespace veyrol::qt
