// The app itself in its window, offscreen: the Home screen as it is drawn after the splash, a
// click on a tab, a number typed into the Settings screen's real text field, the keyboard, and
// the accessible tree a screen reader walks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/startup.h"
#include "engines/qt/qt_alerts.h"
#include "engines/qt/qt_engine.h"
#include "engines/qt/qt_sms.h"
#include "engines/qt/qt_window.h"
#include "engines/qt/stage_item.h"
#include "runtime/focus_ring.h"
#include "state/myapp.h"

#include "tests/engines/qt/app_window.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;

class AppWindowTest : public test::AppWindow {
 protected:
  QColor pixelAt(const QImage& image, double x, double y) {
    QPointF p = window_->toWindow(x, y);
    return image.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y()));
  }
  // The frame around a selected tab is warm; an unselected tab sits on the cool grey bar.
  static bool warm(const QColor& c) { return c.red() - c.blue() > 30; }
  // The Settings screen, its number field opened by a touch on the iotSimNo row.
  void openTheIotSimNoRow() {
    ASSERT_TRUE(run("tab 3"));
    ASSERT_TRUE(settlesOn("mySettings"));
    ASSERT_TRUE(run("row 1"));
  }
  // The real number field, clicked in the middle as a finger would; it has the keyboard.
  void clickIntoTheNumberField(QQuickItem*& item) {
    qt::QtTextField* field = window_->engine().textField("numberField");
    ASSERT_NE(field, nullptr);
    item = field->item();
    QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_EVENTUALLY(item->hasActiveFocus());
  }
  // What settings.json holds as iotSimNo now (null while it is missing or unreadable).
  nlohmann::json storedIotSimNo() const {
    QFile file(data_.filePath("settings.json"));
    if (!file.open(QIODevice::ReadOnly)) return nlohmann::json();
    auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    return json.is_object() ? json.value("iotSimNo", nlohmann::json()) : nlohmann::json();
  }
};

TEST_F(AppWindowTest, HomeIsDrawnWithItsTitleBarAndTheFirstTabSelected) {
  ASSERT_TRUE(window_->waitForFrame());
  QImage shot = window_->grab();
  // The title bar's blue, beside the title.
  QColor bar = pixelAt(shot, 10, 30);
  EXPECT_NEAR(bar.red(), 0.2 * 255, 3);
  EXPECT_NEAR(bar.green(), 0.3 * 255, 3);
  EXPECT_NEAR(bar.blue(), 0.7 * 255, 3);
  // The selected tab's frame edge, at the same place within tab 1 and tab 2.
  const double tabWidth = 320.0 / 6;
  EXPECT_TRUE(warm(pixelAt(shot, 13, 522.5)));
  EXPECT_FALSE(warm(pixelAt(shot, tabWidth + 13, 522.5)));
}

TEST_F(AppWindowTest, AClickOnTheControlTabReachesTheCore) {
  const double tabWidth = 320.0 / 6;
  ASSERT_TRUE(run("tab 2"));
  ASSERT_TRUE(settlesOn("control"));
  EXPECT_EQ(appState().tabBar->selected(), 2);
  ASSERT_TRUE(window_->waitForFrame());
  QImage shot = window_->grab();
  EXPECT_TRUE(warm(pixelAt(shot, tabWidth + 13, 522.5)));
  EXPECT_FALSE(warm(pixelAt(shot, 13, 522.5)));
}

TEST_F(AppWindowTest, ANumberTypedIntoTheSettingsFieldIsStored) {
  openTheIotSimNoRow();
  QQuickItem* item = nullptr;
  ASSERT_NO_FATAL_FAILURE(clickIntoTheNumberField(item));
  for (char c : std::string("+49 170 1234")) QTest::keyClick(&window_->view(), c);
  QTest::keyClick(&window_->view(), Qt::Key_Return);

  ASSERT_EVENTUALLY(storedIotSimNo() == nlohmann::json("+49 170 1234"));
}

// What an input method asks of the focused field (Qt 6's text-input-v3 turns the dialable hint
// into the phone purpose, and a phone keyboard then shows its dial pad): a number with "+"
// and blanks, not digits only.
TEST_F(AppWindowTest, TheNumberFieldAsksTheInputMethodForADialPad) {
  openTheIotSimNoRow();
  QQuickItem* item = nullptr;
  ASSERT_NO_FATAL_FAILURE(clickIntoTheNumberField(item));
  QInputMethodQueryEvent query(Qt::ImHints);
  QCoreApplication::sendEvent(item, &query);
  const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
  EXPECT_TRUE(hints.testFlag(Qt::ImhDialableCharactersOnly)) << hints;
  EXPECT_FALSE(hints.testFlag(Qt::ImhDigitsOnly)) << hints;
}

TEST_F(AppWindowTest, TheBackKeyClosesAnOpenAlertBeforeItReachesTheScreen) {
  qt::QtEngine& engine = window_->engine();
  ASSERT_TRUE(run("tap #controlInfo"));
  ASSERT_EVENTUALLY(engine.alerts().openCount() == 1);
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(engine.alerts().openCount() == 0);  // closed by its Cancel, no exit question behind it
  EXPECT_TRUE(window_->runtime().alerts().empty());

  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(engine.alerts().openCount() == 1);  // Home asks "Exit Veyrol ?"
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(engine.alerts().openCount() == 0);
  EXPECT_EQ(app_->scenes().currentName(), "menu");
}

// Escape held on Home, as X reports it: the press, then after the repeat delay releases and
// presses in pairs that share a time stamp, which Qt often fails to mark as repeats. The
// question comes once and stays; the next real press closes it.
TEST_F(AppWindowTest, AHeldEscapeAsksOnceWhateverRepeatsArrive) {
  auto send = [this](QEvent::Type type, ulong at) {
    QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier);
    event.setTimestamp(at);
    QGuiApplication::sendEvent(&window_->view(), &event);
  };
  send(QEvent::KeyPress, 10000);
  for (ulong at = 10660; at <= 10900; at += 40) {
    send(QEvent::KeyRelease, at);
    send(QEvent::KeyPress, at);
  }
  send(QEvent::KeyRelease, 10930);
  ASSERT_EVENTUALLY(window_->engine().alerts().openCount() == 1);
  EXPECT_EQ(window_->runtime().alerts().history().size(), 1u);
  EXPECT_EQ(window_->runtime().alerts().size(), 1u);

  send(QEvent::KeyPress, 12000);
  send(QEvent::KeyRelease, 12090);
  ASSERT_EVENTUALLY(window_->engine().alerts().openCount() == 0);
  EXPECT_EQ(window_->runtime().alerts().history().size(), 1u);
  EXPECT_EQ(app_->scenes().currentName(), "menu");
}

// "Exit Veyrol ?" by keyboard alone: Tab and Shift+Tab put the focus on its buttons (the
// dialog's button shows it), Right stops at the last, Return presses the focused one once.
TEST_F(AppWindowTest, TheKeysReachTheButtonsOfAnOpenAlert) {
  qt::QtAlerts& alerts = window_->engine().alerts();
  auto focusedButton = [&alerts] {
    QObject* b = alerts.focusedButton();
    return b ? b->objectName().toStdString() : std::string();
  };
  std::vector<std::string> answered;
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(alerts.openCount() == 1);
  ASSERT_EVENTUALLY(focusedButton() == "alertButton0");
  QTest::keyClick(&window_->view(), Qt::Key_Tab);
  ASSERT_EVENTUALLY(focusedButton() == "alertButton1");
  QTest::keyClick(&window_->view(), Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EVENTUALLY(focusedButton() == "alertButton0");
  QTest::keyClick(&window_->view(), Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EVENTUALLY(focusedButton() == "alertButton1");
  QTest::keyClick(&window_->view(), Qt::Key_Right);
  EXPECT_EQ(focusedButton(), "alertButton1");
  EXPECT_EQ(window_->runtime().focus().current()->name, "Cancel");
  // A press typed before the question is on screen is not meant for it: the Tabs above need no
  // frame, Return does (a loaded machine may not have drawn one yet).
  ASSERT_EVENTUALLY(alerts.topDrawn());
  QTest::keyClick(&window_->view(), Qt::Key_Return);
  ASSERT_EVENTUALLY(alerts.openCount() == 0);
  EXPECT_TRUE(window_->runtime().alerts().empty());
  // Cancelled, once: the app is still on Home and the next Escape asks again.
  EXPECT_EQ(app_->scenes().currentName(), "menu");
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(alerts.openCount() == 1);
  EXPECT_EQ(window_->runtime().alerts().history().size(), 2u);
  ASSERT_EVENTUALLY(focusedButton() == "alertButton0") << "a new alert opens with its first button focused";
}

// Return typed right behind the Escape that asks "Exit Veyrol ?", before the question is on
// screen, leaves it asked; once it shows, Return answers its first button.
TEST_F(AppWindowTest, AKeyTypedBeforeTheAlertShowsDoesNotAnswerIt) {
  qt::QtAlerts& alerts = window_->engine().alerts();
  // Sent at once, one behind the other, as X delivers keys typed quickly: no frame between.
  auto send = [this](QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QGuiApplication::sendEvent(&window_->view(), &event);
  };
  ASSERT_TRUE(settlesOn("menu"));
  send(QEvent::KeyPress, Qt::Key_Escape);
  send(QEvent::KeyRelease, Qt::Key_Escape);
  ASSERT_EQ(alerts.openCount(), 1);
  EXPECT_FALSE(alerts.topDrawn());
  send(QEvent::KeyPress, Qt::Key_Return);
  send(QEvent::KeyRelease, Qt::Key_Return);
  ASSERT_EVENTUALLY(alerts.openCount() == 1 && alerts.topDrawn());
  EXPECT_EQ(window_->runtime().alerts().history().size(), 1u);
  EXPECT_EQ(alerts.openCount(), 1) << "the Return typed ahead did not answer";
  EXPECT_EQ(app_->scenes().currentName(), "menu");
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(alerts.openCount() == 0);

  ASSERT_TRUE(run("tap #controlInfo"));
  ASSERT_EVENTUALLY(alerts.openCount() == 1 && alerts.topDrawn());
  QTest::keyClick(&window_->view(), Qt::Key_Return);
  ASSERT_EVENTUALLY(alerts.openCount() == 0) << "Return answers the first button once the alert shows";
  EXPECT_TRUE(window_->runtime().alerts().empty());
}

// The compose sheet opens with the keyboard in its text box. Keys typed before it is on screen
// (right behind the Space that flipped the relay) reach neither the text nor a button; once it
// shows, typed keys are the text's, Return included, and Escape is Cancel.
TEST_F(AppWindowTest, AKeyTypedBeforeTheSheetShowsIsNotTyped) {
  // The sheet opens whatever this machine has to send with; nothing is sent here.
  window_->engine().sms().setPath(qt::SmsPath::Modem);
  qt::QtAlerts& alerts = window_->engine().alerts();
  auto send = [this](QEvent::Type type, int key, const QString& text) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QGuiApplication::sendEvent(&window_->view(), &event);
  };
  ASSERT_TRUE(run("tab 2"));
  ASSERT_TRUE(settlesOn("control"));
  // The keyboard to R1, by the ring's own order.
  display::FocusRing& ring = window_->runtime().focus();
  for (std::size_t i = 0; i < ring.tabStops().size() && !(ring.current() && ring.current()->name == "R1"); ++i)
    ring.next();
  ASSERT_TRUE(ring.current() && ring.current()->name == "R1");
  send(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
  send(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
  ASSERT_EQ(alerts.openCount(), 1) << "Space on R1 opens the sheet";
  auto* text = qobject_cast<QQuickItem*>(alerts.sheetText());
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(alerts.topDrawn());
  EXPECT_TRUE(window_->runtime().alerts().textFocused());
  EXPECT_TRUE(alerts.typing()) << "the text box has the keyboard as the sheet opens";
  const int sheet = window_->runtime().alerts().topId();
  send(QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"));
  send(QEvent::KeyRelease, Qt::Key_X, QStringLiteral("x"));
  send(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
  send(QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_EVENTUALLY(alerts.topDrawn());
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("r1on")) << "keys typed ahead are not the text's";
  EXPECT_EQ(window_->runtime().alerts().text(sheet), "r1on");
  EXPECT_TRUE(window_->runtime().alerts().isOpen(sheet)) << "nor were they a button's";

  QTest::keyClick(&window_->view(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&window_->view(), Qt::Key_Return);
  QTest::keyClick(&window_->view(), 'x');
  ASSERT_EVENTUALLY(window_->runtime().alerts().text(sheet) == "r1on\nx");
  EXPECT_TRUE(window_->runtime().alerts().isOpen(sheet)) << "Return in the text is a new line, not a button";
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(alerts.openCount() == 0) << "Escape is Cancel";
  EXPECT_FALSE(window_->runtime().alerts().isOpen(sheet));
}

// The Settings number field by keyboard alone: Tab gives the real field the keyboard, typed
// keys edit it, Tab out ends the editing and stores the number, and the focus goes on.
TEST_F(AppWindowTest, TabIntoTheNumberFieldEditsItAndTabOutStoresTheNumber) {
  ASSERT_TRUE(run("tab 3"));
  ASSERT_TRUE(settlesOn("mySettings"));
  qt::QtTextField* field = window_->engine().textField("numberField");
  ASSERT_NE(field, nullptr);
  QQuickItem* item = field->item();
  for (int i = 0; i < 40 && !item->hasActiveFocus(); ++i) {
    QTest::keyClick(&window_->view(), Qt::Key_Tab);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(item->hasActiveFocus());
  EXPECT_EQ(window_->runtime().focus().current()->name, "numberField");
  for (char c : std::string("+49 170 42")) QTest::keyClick(&window_->view(), c);
  ASSERT_EVENTUALLY(item->property("text").toString() == QStringLiteral("+49 170 42"));
  QTest::keyClick(&window_->view(), Qt::Key_Tab);
  ASSERT_EVENTUALLY(!item->hasActiveFocus());
  EXPECT_NE(window_->runtime().focus().current()->name, "numberField");
  auto stored = [this] {
    QFile file(data_.filePath("settings.json"));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"+49 170 42\"");
  };
  ASSERT_EVENTUALLY(stored());
}

TEST_F(AppWindowTest, AnOpenAlertKeepsTheTabBarFromTouches) {
  ASSERT_TRUE(run("tap #controlInfo"));
  ASSERT_EVENTUALLY(window_->engine().alerts().openCount() == 1);
  ASSERT_TRUE(run("tab 2"));  // the Control tab, under the alert's dimmed overlay
  // Nothing may happen: give the screen switch the time it would take, and see it not come.
  EXPECT_FALSE(QTest::qWaitFor([this] { return app_->scenes().currentName() != "menu"; }, 300));
  EXPECT_EQ(app_->scenes().currentName(), "menu");
  EXPECT_EQ(appState().tabBar->selected(), 1);
}

TEST_F(AppWindowTest, TabReachesTheControlTabAndSpacePressesIt) {
  // Home's rows have buttons of the same names above the tabs: the focus passes those first.
  auto focused = [this] {
    auto e = window_->runtime().focus().current();
    return e && e->role == display::AccessibleRole::PageTab ? e->name : std::string();
  };
  // The tab bar is one stop, on the tab of the screen shown; Right moves along it.
  for (int i = 0; i < 40 && focused() != "Home"; ++i) QTest::keyClick(&window_->view(), Qt::Key_Tab);
  ASSERT_EQ(focused(), "Home");
  QTest::keyClick(&window_->view(), Qt::Key_Right);
  ASSERT_EQ(focused(), "Control");
  ASSERT_NE(window_->runtime().focus().ring(), nullptr);
  EXPECT_TRUE(window_->runtime().focus().ring()->visible());
  QTest::keyClick(&window_->view(), Qt::Key_Left);
  EXPECT_EQ(focused(), "Home");
  QTest::keyClick(&window_->view(), Qt::Key_Right);
  QTest::keyClick(&window_->view(), Qt::Key_Space);
  ASSERT_TRUE(settlesOn("control"));
  EXPECT_EQ(appState().tabBar->selected(), 2);
}

TEST_F(AppWindowTest, EscapeWhileTypingEndsTheEditKeepingTheNumberAndStaysOnTheScreen) {
  openTheIotSimNoRow();
  QQuickItem* item = nullptr;
  ASSERT_NO_FATAL_FAILURE(clickIntoTheNumberField(item));
  for (char c : std::string("+49 170 99")) QTest::keyClick(&window_->view(), c);
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(!item->hasActiveFocus());
  ASSERT_EVENTUALLY(storedIotSimNo() == nlohmann::json("+49 170 99"));
  EXPECT_EQ(app_->scenes().currentName(), "mySettings");
  EXPECT_EQ(window_->engine().alerts().openCount(), 0);

  QTest::keyClick(&window_->view(), Qt::Key_Escape);  // now the back key: to Home
  ASSERT_TRUE(settlesOn("menu"));
}

// The splash is read at the size it is drawn and let go once Home has replaced it; what stays
// are the small pictures of the screens (a few hundred kilobytes, where the splash alone at
// twice the units is 2.4 MB).
TEST_F(AppWindowTest, TheSplashIsNotHeldOnceHomeIsDrawn) {
  ASSERT_TRUE(window_->waitForFrame());
  EXPECT_EVENTUALLY(window_->images().heldBytes() < 1024 * 1024);
}

TEST_F(AppWindowTest, TheWindowHasTheAppsIconAndAMinimumSize) {
  // Set once the first frame is out.
  EXPECT_EVENTUALLY(!window_->view().icon().isNull());
  EXPECT_EQ(window_->view().title(), "Veyrol");
  EXPECT_EQ(window_->view().minimumWidth(), 320 * 2);
  EXPECT_EQ(window_->view().minimumHeight(), 540 * 2);
}

// What a screen reader sees: the window, the painted stage in it, and the stage's objects; the
// native fields and the alerts as their own interfaces describe them. (They join the window's
// list of children only while a screen reader listens, which the offscreen platform cannot do:
// tests/scripts/window_atspi.sh and window_screen_reader.sh check that over AT-SPI.)
class AccessibleTree : public AppWindowTest {
 protected:
  QAccessibleInterface* stageInterface() {
    QAccessibleInterface* win = QAccessible::queryAccessibleInterface(&window_->view());
    if (!win) return nullptr;
    for (int i = 0; i < win->childCount(); ++i)
      if (QAccessibleInterface* c = win->child(i); c && c->object() == &window_->stage()) return c;
    return nullptr;
  }
  // On the stage, or in one of its groups (the tab list, a selector's grouping).
  QAccessibleInterface* findChild(QAccessible::Role role, const QString& name) {
    QAccessibleInterface* stage = stageInterface();
    if (!stage) return nullptr;
    for (int i = 0; i < stage->childCount(); ++i) {
      QAccessibleInterface* c = stage->child(i);
      if (c && c->role() == role && c->text(QAccessible::Name) == name) return c;
      for (int j = 0; c && j < c->childCount(); ++j)
        if (QAccessibleInterface* g = c->child(j); g && g->role() == role && g->text(QAccessible::Name) == name)
          return g;
    }
    return nullptr;
  }
};

TEST_F(AccessibleTree, TheSixTabsArePageTabsInOneListWithTheirStateAndFrame) {
  QAccessibleInterface* win = QAccessible::queryAccessibleInterface(&window_->view());
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->role(), QAccessible::Window);
  EXPECT_EQ(win->text(QAccessible::Name), "Veyrol");
  QAccessibleInterface* stage = stageInterface();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->parent(), win);

  const QRect window = window_->view().geometry();
  const QStringList names = {"Home", "Control", "Settings", "Map", "Data", "About"};
  QRect previous;
  for (int n = 0; n < names.size(); ++n) {
    SCOPED_TRACE(names[n].toStdString());
    QAccessibleInterface* tab = findChild(QAccessible::PageTab, names[n]);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->parent(), nullptr);
    EXPECT_EQ(tab->parent()->role(), QAccessible::PageTabList) << "one list of the six";
    EXPECT_EQ(tab->parent()->parent(), stage);
    EXPECT_EQ(tab->parent()->childCount(), 6);
    EXPECT_EQ(tab->parent()->indexOfChild(tab), n);
    EXPECT_EQ(tab->state().selected, n == 0);
    EXPECT_TRUE(tab->state().focusable);
    const QRect r = tab->rect();
    EXPECT_TRUE(window.contains(r)) << "frame inside the window";
    EXPECT_NEAR(r.width(), window.width() / 6.0, 2);
    EXPECT_NEAR(r.bottom(), window.bottom(), 2) << "along the bottom";
    if (n > 0) {
      EXPECT_GT(r.left(), previous.left());
    }
    previous = r;
    auto* action = tab->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
  }
  EXPECT_NE(findChild(QAccessible::Heading, "Veyrol Home"), nullptr) << "the title bar's text";
}

TEST_F(AccessibleTree, ThePressActionOnControlBringsTheControlScreen) {
  QAccessibleInterface* control = findChild(QAccessible::PageTab, "Control");
  ASSERT_NE(control, nullptr);
  control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(settlesOn("control"));
  EXPECT_NE(findChild(QAccessible::Heading, "Veyrol Control"), nullptr);
  QAccessibleInterface* tab = findChild(QAccessible::PageTab, "Control");
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->state().selected);
  QAccessibleInterface* r1 = findChild(QAccessible::CheckBox, "R1");
  ASSERT_NE(r1, nullptr);
  EXPECT_TRUE(r1->state().checkable);
  EXPECT_FALSE(r1->state().checked);
  EXPECT_NE(findChild(QAccessible::RadioButton, "Lvl 0"), nullptr);
}

// A native field read as its label and its prompt say, not as its text; typing makes the text.
TEST_F(AccessibleTree, TheAddKeyFieldIsNamedByItsLabelWithItsPromptAsTheDescription) {
  ASSERT_TRUE(run("tab 5"));
  ASSERT_TRUE(settlesOn("database"));
  qt::QtTextField* field = window_->engine().textField("keyField");
  ASSERT_NE(field, nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field->item());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), "Add Key : ");
  EXPECT_EQ(iface->text(QAccessible::Description), "Type here...");
  ASSERT_NE(iface->textInterface(), nullptr);
  EXPECT_EQ(iface->textInterface()->characterCount(), 0) << "the prompt is not the field's text";
  EXPECT_TRUE(iface->state().editable);
  EXPECT_TRUE(iface->state().focusable);
  EXPECT_FALSE(iface->state().focused);

  QQuickItem* item = field->item();
  QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, centre.toPoint());
  ASSERT_EVENTUALLY(item->hasActiveFocus());
  EXPECT_TRUE(iface->state().focused);
  for (char c : std::string("Locker")) QTest::keyClick(&window_->view(), c);
  ASSERT_EVENTUALLY(iface->textInterface()->text(0, -1) == "Locker");
  EXPECT_EQ(iface->textInterface()->characterCount(), 6);
  EXPECT_EQ(iface->text(QAccessible::Description), "Type here...");

  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(window_->engine().input().item("valueBox")->item());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(QAccessible::Name), "Value");
  EXPECT_EQ(box->text(QAccessible::Description), "Select row to Edit Value for existing Key...");
  EXPECT_EQ(box->textInterface()->characterCount(), 0);
  EXPECT_TRUE(box->state().multiLine);
}

// An alert is a dialog named by its title, described by its message, its buttons push buttons
// that press it; the reader's focus is on its first button, which has the keyboard.
TEST_F(AccessibleTree, AnAlertIsANamedDialogWithItsButtons) {
  qt::QtEngine& engine = window_->engine();
  ASSERT_TRUE(run("tap #controlInfo"));
  ASSERT_EVENTUALLY(engine.alerts().openCount() == 1);
  QObject* dialog = engine.alerts().topDialog();
  ASSERT_NE(dialog, nullptr);
  auto* content = dialog->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(content, nullptr);
  QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(content->parentItem());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->role(), QAccessible::Dialog);
  EXPECT_EQ(alert->text(QAccessible::Name), "Control Info");
  EXPECT_TRUE(alert->text(QAccessible::Description).startsWith("Provides the following controls :"));
  QAccessibleInterface* cancel = nullptr;
  QStringList buttons;
  for (int i = 0; i < alert->childCount(); ++i) {
    QAccessibleInterface* c = alert->child(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent(), alert);
    if (c->role() != QAccessible::Button) continue;
    buttons << c->text(QAccessible::Name);
    if (c->text(QAccessible::Name) == "Cancel") cancel = c;
  }
  EXPECT_EQ(buttons, QStringList{"Cancel"});
  ASSERT_NE(cancel, nullptr);
  ASSERT_EVENTUALLY(cancel->state().focused) << "its first button has the keyboard as it opens";
  EXPECT_FALSE(alert->state().focused) << "the reader is on the button, inside the dialog";
  cancel->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EVENTUALLY(engine.alerts().openCount() == 0);
}

}  // namespace
