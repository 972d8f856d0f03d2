// Native items over the stage: Quick Controls text fields driven through the engine, and alerts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "engines/qt/qt_window.h"

#include "qt_wait.h"

namespace {
using namespace veyrol;
using platform::TextFieldEvent;
using Phase = TextFieldEvent::Phase;

// Drives the Quick text fields, the multiline box and the alerts of a real window with synthesized
// keys and clicks, then checks both the Quick items' properties and the events or answers that
// come back. The fixture opens one window per test and waits until it is active, since typed keys
// need a focused item in an active window. Listeners append what they hear to vectors, and a test
// compares the whole sequence at its end. Field events arrive through the event loop, so a test
// must call settle() before it reads them; closing an alert is awaited instead.
struct Seen {
  Phase phase;
  std::string text;
  bool operator==(const Seen&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so a failed sequence prints as phase names
// with their texts instead of raw bytes.
void PrintTo(const Seen& s, std::ostream* os) { *os << platform::phaseName(s.phase) << " \"" << s.text << "\""; }

// QTest types whole strings into widgets only; a window gets them key by key.
void typeInto(QWindow& window, const char* text) {
  // The char overload of keyClick maps ASCII characters to keys, so the text must stay ASCII. An
  // empty string sends nothing.
  for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
}

class NativeItemsTest : public testing::Test {
 protected:
  void SetUp() override {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.width = 200;
    options.height = 300;
    // With a scale other than 1, stage units and window pixels differ, so a forgotten conversion
    // shows up in the checks.
    options.scale = 2;
    window_ = std::make_unique<qt::QtWindow>(options);
    window_->show();
    window_->view().requestActivate();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test types into an
    // inactive window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_->view(), 30000));
  }

  // The caller owns the field and, holding it in a local, destroys it before the fixture's window
  // goes. The listener compares each event's target with target_, which is set after the listener
  // is installed but before the event loop can deliver anything. target_ remembers only the latest
  // field, so a test with two live fields from here would fail that check.
  std::unique_ptr<platform::NativeTextField> makeField(const std::string& id) {
    auto field = engine().input().createField(id);
    field->setFrame({20, 50, 160, 30});
    field->setListener([this](const TextFieldEvent& e) {
      EXPECT_EQ(e.target, target_);
      seen_.push_back({e.phase, e.text});
    });
    target_ = field.get();
    return field;
  }
  qt::QtEngine& engine() { return window_->engine(); }
  display::AlertStack& alerts() { return window_->runtime().alerts(); }
  // Null when the engine has no field with this id.
  QQuickItem* item(const std::string& id) {
    auto* f = engine().textField(id);
    return f ? f->item() : nullptr;
  }
  // Queued events reach the listener once the event loop has run.
  void settle() {
    // Handling one event may queue another, hence several passes. This does not wait for time to
    // pass, so anything that runs on an animation or timer needs a wait with a condition.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Declared before window_ so that it is destroyed after it: the window's data folder outlives
  // the window.
  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
  platform::NativeTextField* target_ = nullptr;
  std::vector<Seen> seen_;
};

TEST_F(NativeItemsTest, FieldSitsAtItsFrameInWindowPixels) {
  auto field = makeField("numberField");
  QQuickItem* quick = item("numberField");
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->objectName(), "numberField");
  // Position and size are both doubled: (20, 50) becomes (40, 100), and 160 by 30 becomes 320 by
  // 60. No settle() comes first, so the frame must apply within the call.
  EXPECT_EQ(quick->position(), QPointF(40, 100));
  EXPECT_EQ(quick->size(), QSizeF(320, 60));
  EXPECT_TRUE(quick->isVisible());
  field->setFrame({10, -70, 160, 30});  // a hidden widget sends its field off the top
  EXPECT_EQ(quick->position(), QPointF(20, -140));
}

TEST_F(NativeItemsTest, TypingSendsEventsAndTheAppsOwnTextDoesNot) {
  auto field = makeField("keyField");
  // Set before the focus, this text must appear only as the starting text of Began, with no
  // Editing event of its own.
  field->setText("ab");
  engine().input().setKeyboardFocus(field.get());
  EXPECT_TRUE(seen_.empty()) << "events come from the event loop, not inside the call";
  settle();
  // Each key gives its own Editing event carrying the full text so far: "abc", then "abc1".
  typeInto(window_->view(), "c1");
  QTest::keyClick(&window_->view(), Qt::Key_Return);
  settle();
  // The field still has the focus here, so this checks that a change by the app stays silent even
  // during editing. The new text is first reported by Ended, when the focus leaves.
  field->setText("reset by the app");
  engine().input().setKeyboardFocus(nullptr);
  settle();
  EXPECT_THAT(seen_, testing::ElementsAre(Seen{Phase::Began, "ab"}, Seen{Phase::Editing, "abc"},
                                          Seen{Phase::Editing, "abc1"}, Seen{Phase::Submitted, "abc1"},
                                          Seen{Phase::Ended, "reset by the app"}));
  EXPECT_EQ(field->text(), "reset by the app");
}

TEST_F(NativeItemsTest, ClickingTheFieldBeginsEditing) {
  auto field = makeField("addressField");
  // The frame spans x 20 to 180 and y 50 to 80 in stage units, so (100, 65) is its centre. The
  // click alone must give the focus; nothing else asks for it.
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, window_->toWindow(100, 65).toPoint());
  settle();
  EXPECT_THAT(seen_, testing::ElementsAre(Seen{Phase::Began, ""}));
}

TEST_F(NativeItemsTest, SelectionPlacesTheCursor) {
  auto field = makeField("f");
  field->setText("0123456");
  engine().input().setKeyboardFocus(field.get());
  // An empty selection is a cursor position: 0, 0 puts it before the first character, so the plus
  // sign lands in front.
  field->setSelection(0, 0);
  typeInto(window_->view(), "+");
  settle();
  EXPECT_EQ(field->text(), "+0123456");
  // The end is exclusive. In "+0123456" the indexes 2, 3 and 4 hold "123".
  field->setSelection(2, 5);
  EXPECT_EQ(item("f")->property("selectedText").toString(), "123");
  field->setSelection(-3, 99);  // clamped to the text
  EXPECT_EQ(item("f")->property("selectedText").toString(), "+0123456");
}

TEST_F(NativeItemsTest, KeyboardTypesBecomeInputHints) {
  auto field = makeField("f");
  const std::pair<platform::KeyboardType, Qt::InputMethodHints> cases[] = {
      {platform::KeyboardType::Default, Qt::ImhNone},
      {platform::KeyboardType::Number, Qt::ImhDigitsOnly},
      {platform::KeyboardType::Phone, Qt::ImhDialableCharactersOnly},
      {platform::KeyboardType::Decimal, Qt::ImhFormattedNumbersOnly},
      {platform::KeyboardType::Email, Qt::ImhEmailCharactersOnly},
      {platform::KeyboardType::Url, Qt::ImhUrlCharactersOnly},
  };
  // One field goes through all the cases, so each type must replace the hints of the one before.
  // Comparing the whole value also catches a leftover flag.
  for (auto [type, hints] : cases) {
    field->setKeyboardType(type);
    EXPECT_EQ(item("f")->property("inputMethodHints").toInt(), static_cast<int>(hints)) << static_cast<int>(type);
  }
}

TEST_F(NativeItemsTest, SecurePlaceholderAndNativeFontSize) {
  auto field = makeField("f");
  field->setPlaceholder("Enter number");
  field->setSecure(true);
  // Two pixels per unit make s = 1: a native 28 is 28 units, 56 window pixels at scale 2.
  field->setFont("HelveticaNeue", 28);
  QQuickItem* quick = item("f");
  EXPECT_EQ(quick->property("placeholderText").toString(), "Enter number");
  // Qt Quick's echo modes as numbers: 2 is Password, 0 is Normal.
  EXPECT_EQ(quick->property("echoMode").toInt(), 2);
  EXPECT_EQ(quick->property("font").value<QFont>().pixelSize(), 56);
  field->setSecure(false);
  EXPECT_EQ(quick->property("echoMode").toInt(), 0);
}

TEST_F(NativeItemsTest, DestroyingTheFieldRemovesItsItem) {
  auto field = makeField("gone");
  // QPointer turns null when the item is deleted, so the test can watch the deletion without
  // touching a dead object.
  QPointer<QQuickItem> quick = item("gone");
  engine().input().setKeyboardFocus(field.get());
  settle();
  // Drops the Began event from taking the focus, so that only events caused by the destruction
  // would remain.
  seen_.clear();
  field.reset();
  EXPECT_EQ(engine().textField("gone"), nullptr);
  // Deletion may come later than the reset, but until then the item must already be hidden.
  EXPECT_TRUE(quick.isNull() || !quick->isVisible());
  ASSERT_EVENTUALLY(quick.isNull());
  settle();
  EXPECT_TRUE(seen_.empty()) << "a field that goes reports nothing";
}

TEST_F(NativeItemsTest, MultilineBoxReportsTheUsersEditsOnly) {
  auto box = engine().input().createBox("notes");
  box->setFrame({10, 10, 180, 100});
  box->setListener([this](const TextFieldEvent& e) { seen_.push_back({e.phase, e.text}); });
  box->setText("line");
  engine().input().setKeyboardFocus(box.get());
  QTest::keyClick(&window_->view(), Qt::Key_Return);
  typeInto(window_->view(), "x");
  settle();
  // Return is a line break; Ctrl+Return, a phone keyboard's Done, submits.
  QTest::keyClick(&window_->view(), Qt::Key_Return, Qt::ControlModifier);
  settle();
  box->setText("set by\nthe app");
  engine().input().setKeyboardFocus(nullptr);
  settle();
  // Submitting does not end the editing: Ended follows only once the focus leaves, and it carries
  // the app's text.
  EXPECT_THAT(seen_, testing::ElementsAre(Seen{Phase::Began, "line"}, Seen{Phase::Editing, "line\n"},
                                          Seen{Phase::Editing, "line\nx"}, Seen{Phase::Submitted, "line\nx"},
                                          Seen{Phase::Ended, "set by\nthe app"}));
  EXPECT_EQ(box->text(), "set by\nthe app") << "line breaks kept";
  EXPECT_EQ(engine().input().keyboardFocus(), nullptr);
}

// A value with a line of tens of thousands of characters shows unwrapped (wrapping it takes Qt
// seconds); the next ordinary value wraps again. The text itself is the same either way.
TEST_F(NativeItemsTest, ABoxShowsAHugeLineUnwrappedAndOrdinaryTextWrapped) {
  auto box = engine().input().createBox("notes");
  box->setFrame({10, 10, 180, 100});
  QQuickItem* area = window_->overlay().findChild<QQuickItem*>(QStringLiteral("notes"));
  ASSERT_NE(area, nullptr);
  // The box's initial mode is the reference, so the test depends on no particular wrap mode.
  const int wrap = area->property("wrapMode").toInt();
  const std::string huge = "start " + std::string(30000, 'x') + "\nshort line";
  struct Step {
    const char* name;
    std::string text;
    bool wrapped;
  } steps[] = {
      {"ordinary lines", "two\nlines", true},
      {"a huge line", huge, false},
      {"ordinary again", "one line of words that wraps in the box", true},
  };
  // The steps share one box and their order matters: the last one shows that wrapping returns
  // after the huge line.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    box->setText(step.text);
    EXPECT_EQ(area->property("wrapMode").toInt() == wrap, step.wrapped);
    EXPECT_EQ(box->text(), step.text);
  }
}

// ---- alerts ------------------------------------------------------------------------------------

QQuickItem* findItem(QQuickItem* in, const QString& name) {
  // Accepting null lets alertButton pass on a missing footer and return null itself.
  if (!in) return nullptr;
  if (in->objectName() == name) return in;
  // Walks the visual tree depth first. It can differ from the QObject tree that findChild
  // searches.
  for (QQuickItem* child : in->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

// Buttons are numbered from 0 in the order of the labels given to show(), so 1 is "Cancel" in an
// OK and Cancel alert.
QQuickItem* alertButton(QObject* alert, int index) {
  return findItem(alert->property("footer").value<QQuickItem*>(), QStringLiteral("alertButton%1").arg(index));
}

TEST_F(NativeItemsTest, AlertShowsItsTextsAndAnswersTheButtonPressed) {
  std::vector<int> answers;
  auto answer = alerts().show({"Control Info", "Provides:\n      Parking", {"OK", "Cancel"},
                               [&answers](int index) { answers.push_back(index); }});
  QObject* alert = engine().alerts().topDialog();
  ASSERT_NE(alert, nullptr);
  // A popup counts as opened only after its enter transition, so the button has reached its final
  // place before the click is aimed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, 30000));
  EXPECT_EQ(alert->property("title").toString(), "Control Info");
  EXPECT_EQ(alert->property("message").toString(), "Provides:\n      Parking");

  QQuickItem* cancel = alertButton(alert, 1);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->property("text").toString(), "Cancel");
  // Scene coordinates are already window pixels, so toWindow() must not be applied here.
  QPointF centre = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, centre.toPoint());
  ASSERT_EVENTUALLY(engine().alerts().openCount() == 0);
  EXPECT_THAT(answers, testing::ElementsAre(1));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(NativeItemsTest, AlertsStackAndCloseTopFirst) {
  std::vector<std::string> answers;
  auto first = alerts().show({"First", "", {"OK"}, [&answers](int i) { answers.push_back("first " + std::to_string(i)); }});
  auto second = alerts().show(
      {"Second", "", {"Yes", "No", "Later"}, [&answers](int i) { answers.push_back("second " + std::to_string(i)); }});
  alerts().show({"Third", "no completion", {"OK"}, {}});
  EXPECT_EQ(engine().alerts().openCount(), 3);
  EXPECT_FALSE(engine().alerts().click("Nope"));
  // Labels are matched on the top alert: the first "OK" closes Third, "Later" is index 2 of
  // Second, and the last "OK" closes First. Third has no completion, so it leaves no answer.
  for (const char* label : {"OK", "Later", "OK"}) {
    const int before = engine().alerts().openCount();
    EXPECT_TRUE(engine().alerts().click(label)) << label;
    // Waits for each alert to leave the count before the next click, which would otherwise race
    // with the closing one.
    EXPECT_EVENTUALLY(engine().alerts().openCount() == before - 1) << label;
  }
  EXPECT_FALSE(engine().alerts().click("OK"));
  EXPECT_THAT(answers, testing::ElementsAre("second 2", "first 0"));
}

TEST_F(NativeItemsTest, AlertKeepsTouchesFromTheStage) {
  int touches = 0;
  auto& backdrop = window_->runtime().stage().add<display::RectNode>(200, 300);
  backdrop.setAnchor(0, 0);
  // The comma expression counts the touch and then returns true.
  backdrop.setTouchHandler([&touches](const display::TouchEvent&) { return ++touches, true; });
  alerts().show({"Exit Veyrol ?", "", {"OK", "Cancel"}, {}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine().alerts().topDialog()->property("opened").toBool(); }, 30000));
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, window_->toWindow(10, 290).toPoint());
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(engine().alerts().openCount(), 1) << "only a button closes an alert";
  // Even a touch that reaches the core directly finds it modal.
  window_->runtime().touch(display::TouchEvent::Phase::Began, 10, 290);
  window_->runtime().touch(display::TouchEvent::Phase::Ended, 10, 290);
  EXPECT_EQ(touches, 0);
}

TEST_F(NativeItemsTest, BackKeyClosesTheAlertByCancelBeforeTheScreensHearIt) {
  std::vector<std::string> keys;
  window_->runtime().setKeyHandler([&keys](const display::KeyEvent& e) { return keys.push_back(e.keyName), true; });
  std::vector<int> answers;
  auto answer = alerts().show({"Exit Veyrol ?", "", {"OK", "Cancel"}, [&answers](int i) { answers.push_back(i); }});
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  ASSERT_EVENTUALLY(engine().alerts().openCount() == 0);
  // Escape answers with 1, the index of "Cancel", just as pressing that button would.
  EXPECT_THAT(answers, testing::ElementsAre(1));
  EXPECT_TRUE(keys.empty()) << "the alert took the key";
  // The closing dialog lets go of the keyboard's focus on its own time, as it goes.
  auto dialogHoldsFocus = [this] {
    // Climbs from the focused item through its visual parents. The popup's item class is private
    // to Qt, so it is recognised by name.
    for (QQuickItem* i = window_->view().activeFocusItem(); i; i = i->parentItem())
      if (i->inherits("QQuickPopupItem")) return true;
    return false;
  };
  // The open count can reach zero while the dialog still has the focus, and a second Escape sent
  // then might not reach the app.
  ASSERT_EVENTUALLY(!dialogHoldsFocus());
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  EXPECT_EQ(keys.size(), 2u) << "with no alert open the key reaches the app, down and up";
}

}  // namespace
