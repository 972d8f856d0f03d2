// The runtime on its own: timers in time order and cancelled from anywhere, posted work after
// the event, deferred removal, hit-testing through clips, two runtimes side by side, the alert
// stack's hold on touches and the back key, and requests that never call back a screen that
// has gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/scene_manager.h"
#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

using display::Group;
using display::RectNode;
using display::TouchEvent;
using platform::Subscription;
using Strings = std::vector<std::string>;

// Feeds a runtime touches, keys and elapsed time and reads the effects from a log, counters and
// the alert stack. The early tests cover timers, posted work, removal and clipping; the middle
// ones cover open alerts, two of them driven by tables of cases; the last one discards a scene
// that still has requests out. Tests that expect a callback keep the returned handle in a local,
// since dropping it withdraws the callback.
class RuntimeTest : public ::testing::Test {
 protected:
  display::Runtime& runtime = rig.runtime;
  void tapAt(double x, double y) {
    runtime.touch(TouchEvent::Phase::Began, x, y);
    runtime.touch(TouchEvent::Phase::Ended, x, y);
  }
  void backKey() {
    runtime.key({"back", display::KeyEvent::Phase::Down});
    runtime.key({"back", display::KeyEvent::Phase::Up});
  }
  // A 100 x 100 square with its top left corner at (x, y) that counts its touches.
  RectNode& square(Group& in, double x, double y, int& touches) {
    auto& r = in.add<RectNode>(100, 100);
    r.setAnchor(0, 0);
    r.setPosition(x, y);
    // The handler refers to the caller's counter, so the counter must live as long as touches can
    // reach the square. Only Began counts, which makes one tapAt add one and not two.
    r.setTouchHandler([&touches](const TouchEvent& e) {
      if (e.phase == TouchEvent::Phase::Began) ++touches;
      return true;
    });
    return r;
  }
  test::HeadlessRig rig;
  Strings log;
};

TEST_F(RuntimeTest, TimersFireInTimeOrderThenInTheOrderTheyWereSet) {
  auto late = runtime.after(30, [this] { log.push_back("30"); });
  auto first = runtime.after(10, [this] { log.push_back("10 a"); });
  auto same = runtime.after(10, [this] { log.push_back("10 b"); });
  auto tick = runtime.every(15, [this] { log.push_back("every 15"); });
  // At 30 both the one-shot and the second tick of the repeating timer are due, and the one-shot
  // runs first because it was set first. The third tick, at 45, lies outside the wait.
  rig.advance(31);
  EXPECT_EQ(log, (Strings{"10 a", "10 b", "every 15", "30", "every 15"}));
  EXPECT_FALSE(first.active()) << "a one-shot timer that ran is no longer active";
  EXPECT_TRUE(tick.active());
}

TEST_F(RuntimeTest, ATimerCancelledFromACallbackNeverRuns) {
  // Both handles are declared ahead of the callbacks that capture them by reference. They are
  // filled in later, which works because no callback runs before time is advanced.
  Subscription second;
  Subscription repeating;
  auto first = runtime.after(10, [&] {
    log.push_back("first");
    second.cancel();
  });
  second = runtime.after(20, [this] { log.push_back("second"); });
  int ticks = 0;
  repeating = runtime.every(5, [&] {
    // Cancelling its own timer from inside its callback.
    if (++ticks == 3) repeating.cancel();
  });
  // The repeating timer ticks at 5, 10 and 15 and then stops itself; left alone it would reach 20
  // ticks by 100.
  rig.advance(100);
  EXPECT_EQ(log, Strings{"first"});
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(repeating.active());
}

TEST_F(RuntimeTest, DroppingTheHandleCancelsAndReleaseLetsItRun) {
  { auto dropped = runtime.after(10, [this] { log.push_back("dropped"); }); }
  auto kept = runtime.after(10, [this] { log.push_back("released"); });
  kept.release();
  // Both timers were due at 10, so only the end of the first one's block can have kept it out of
  // the log.
  rig.advance(20);
  EXPECT_EQ(log, Strings{"released"});
}

TEST_F(RuntimeTest, PostedWorkRunsAfterTheEventNotInsideIt) {
  auto& r = runtime.stage().add<RectNode>(50, 50);
  r.setAnchor(0, 0);
  r.setTouchHandler([this](const TouchEvent& e) {
    if (e.phase != TouchEvent::Phase::Began) return true;
    runtime.post([this] {
      log.push_back("posted");
      runtime.post([this] { log.push_back("posted by posted"); });
    });
    log.push_back("handler");
    return true;
  });
  // The call returns once the queue is empty, including work added while it was being emptied, so
  // no time has to be advanced before the check.
  runtime.touch(TouchEvent::Phase::Began, 10, 10);
  EXPECT_EQ(log, (Strings{"handler", "posted", "posted by posted"}));
}

TEST_F(RuntimeTest, AnObjectRemovingItselfGoesOnceItsHandlerIsDone) {
  auto& r = runtime.stage().add<RectNode>(50, 50);
  r.setAnchor(0, 0);
  // The reference turns false when the node is destroyed. After the touch the plain reference r
  // dangles, so the later checks must go through ref.
  auto ref = r.refAs<RectNode>();
  bool aliveInHandler = false;
  r.setTouchHandler([&](const TouchEvent&) {
    ref->removeSelf();
    aliveInHandler = static_cast<bool>(ref);
    return true;
  });
  runtime.touch(TouchEvent::Phase::Began, 10, 10);
  EXPECT_TRUE(aliveInHandler) << "still there while its own handler runs";
  EXPECT_FALSE(ref) << "destroyed once the event was handled";
  EXPECT_EQ(runtime.stage().size(), 0u);
}

TEST_F(RuntimeTest, TouchesReachOnlyWhatTheClipShows) {
  auto& clipped = runtime.stage().add<Group>();
  clipped.setPosition(0, 100);
  // The clip is in the group's own coordinates. A tap at y 120 is 20 inside the group and gets
  // through; one at 170 is 70 inside, still on the square but past the clip's 50.
  clipped.setClip(display::RectF{0, 0, 100, 50});
  int touches = 0;
  square(clipped, 0, 0, touches);  // drawn from y 100 to 200, shown only down to 150
  tapAt(50, 120);
  tapAt(50, 170);
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(runtime.hitTest(50, 170), nullptr);
}

TEST_F(RuntimeTest, TwoRuntimesSideBySideKeepTheirOwnDisplayState) {
  const platform::TextStyle style{"HelveticaNeue", 10};
  const double before = runtime.measureText(style, "Hello world", 0).width;
  auto& text = runtime.stage().add<display::TextNode>("Hello world", style);
  // Taken after the text is added, so that this tree's own change does not count as a difference
  // below.
  const auto revision = runtime.displayRevision();
  {
    test::HeadlessRig other;
    other.runtime.displayContext().setTheme(display::WidgetTheme::Older);
    other.runtime.stage().add<display::TextNode>("changes", style).setText("elsewhere");
    // The other tree has by now changed its theme, gained a node and had its text replaced. The
    // measurements after the block also show that destroying that runtime leaves this one as it
    // was.
    EXPECT_EQ(runtime.displayRevision(), revision) << "a change in the other tree is not ours";
  }
  EXPECT_DOUBLE_EQ(before, 52.5);
  EXPECT_DOUBLE_EQ(runtime.measureText(style, "Hello world", 0).width, before);
  EXPECT_DOUBLE_EQ(text.textSize().width, before);
  EXPECT_EQ(runtime.displayContext().theme(), display::WidgetTheme::Flat);
}

// ---- the alert stack -------------------------------------------------------------------------

TEST_F(RuntimeTest, AnOpenAlertHoldsEveryTouch) {
  int touches = 0;
  square(runtime.stage(), 0, 0, touches);
  // Discarding the returned handle does not close the alert; it stays until a button is pressed.
  runtime.alerts().show({"Alert!", "SMS not supported/setup on this device.", {"OK"}, {}});
  tapAt(50, 50);
  EXPECT_EQ(touches, 0);
  EXPECT_TRUE(rig.engine.alerts().press("OK"));
  tapAt(50, 50);
  EXPECT_EQ(touches, 1);
}

TEST_F(RuntimeTest, ATouchBegunBeforeTheAlertEndsNowhere) {
  int ended = 0;
  auto& r = runtime.stage().add<RectNode>(100, 100);
  r.setAnchor(0, 0);
  // The comma expression adds 1 for Ended and 0 for other phases, then returns true in every case.
  r.setTouchHandler([&ended](const TouchEvent& e) { return ended += e.phase == TouchEvent::Phase::Ended, true; });
  runtime.touch(TouchEvent::Phase::Began, 10, 10);
  // The square already holds a touch when the alert opens. Neither the repeated Began nor the
  // Ended at the same spot may complete it.
  runtime.alerts().show({"Exit Veyrol ?", "", {"OK", "Cancel"}, {}});
  runtime.touch(TouchEvent::Phase::Began, 10, 10);
  runtime.touch(TouchEvent::Phase::Ended, 10, 10);
  EXPECT_EQ(ended, 0);
}

struct BackKeyCase {
  const char* name;
  std::vector<std::string> buttons;
  // The index into buttons that the callback should receive.
  int answered;  // -1: the alert stays
};
// A failing row is named by its case, not its bytes.
void PrintTo(const BackKeyCase& c, std::ostream* os) { *os << c.name; }

class BackKeyOnAlertTest : public RuntimeTest, public ::testing::WithParamInterface<BackKeyCase> {};

TEST_P(BackKeyOnAlertTest, ClosesByCancelOrItsOnlyButtonBeforeTheAppHearsIt) {
  const BackKeyCase& c = GetParam();
  Strings keys;
  runtime.setKeyHandler([&keys](const display::KeyEvent& e) { return keys.push_back(e.keyName), true; });
  std::vector<int> answers;
  // The handle has to stay in scope, or the answer would be withdrawn and the list would stay
  // empty in every row.
  auto answer = runtime.alerts().show({"T", "M", c.buttons, [&answers](int i) { answers.push_back(i); }});
  backKey();
  EXPECT_TRUE(keys.empty()) << "the alert takes the key, down and up";
  if (c.answered < 0) {
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(runtime.alerts().size(), 1u);
  } else {
    EXPECT_EQ(answers, std::vector<int>{c.answered});
    EXPECT_TRUE(runtime.alerts().empty());
    backKey();
    EXPECT_EQ(keys.size(), 2u) << "with none open, the key reaches the app";
  }
}

// Cancel is chosen by its label, index 1 after OK, and a lone button whatever its label, index 0.
// Yes and No offer neither, so the alert stays. The row names become part of the test names, where
// GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Buttons, BackKeyOnAlertTest,
                         ::testing::Values(BackKeyCase{"only_button", {"OK"}, 0},
                                           BackKeyCase{"cancel_second", {"OK", "Cancel"}, 1},
                                           BackKeyCase{"cancel_only", {"Cancel"}, 0},
                                           BackKeyCase{"no_cancel_two_choices", {"Yes", "No"}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimeTest, TheBackKeyClosesOnlyTheTopAlert) {
  Strings answers;
  auto first = runtime.alerts().show({"First", "", {"OK"}, [&answers](int) { answers.push_back("first"); }});
  auto second = runtime.alerts().show({"Second", "", {"Cancel"}, [&answers](int) { answers.push_back("second"); }});
  // The alert shown last is on top, so its Cancel answers, while the first stays open with its
  // callback not yet run.
  backKey();
  EXPECT_EQ(answers, Strings{"second"});
  ASSERT_NE(runtime.alerts().top(), nullptr);
  EXPECT_EQ(runtime.alerts().top()->title, "First");
}

// The release that opens an alert may be reported twice (X does it when a modal dialog opens
// under the key): the repeat must leave the alert open, and the next press still closes it.
TEST_F(RuntimeTest, AReleaseReportedTwiceNeverAnswersTheAlertItOpened) {
  std::vector<int> answers;
  Subscription answer;
  runtime.setKeyHandler([&](const display::KeyEvent& e) {
    // The alert opens on the release, so it never saw the press that belongs to it. A repeated
    // release must not be taken for a full press of its own.
    if (e.keyName == "back" && e.phase == display::KeyEvent::Phase::Up && runtime.alerts().empty())
      answer = runtime.alerts().show({"Exit?", "", {"OK", "Cancel"}, [&answers](int i) { answers.push_back(i); }});
    return false;
  });
  backKey();
  runtime.key({"back", display::KeyEvent::Phase::Up});
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(runtime.alerts().size(), 1u);
  backKey();
  EXPECT_EQ(answers, std::vector<int>{1});
}

// What a window system reports for presses of the back key, and what the owner sees: the
// screen asks on the press (as Home does), once per press.
struct BackSequenceCase {
  const char* name;
  const char* keys;  // D a press, U a release
  std::size_t asked;
  std::vector<int> answers;  // what closed the questions
};
void PrintTo(const BackSequenceCase& c, std::ostream* os) { *os << c.name; }

class BackKeySequenceTest : public RuntimeTest, public ::testing::WithParamInterface<BackSequenceCase> {};

TEST_P(BackKeySequenceTest, AsksOncePerPressAndTheNextPressCancels) {
  const BackSequenceCase& c = GetParam();
  std::vector<int> answers;
  Subscription answer;
  std::size_t asked = 0;
  runtime.setKeyHandler([&](const display::KeyEvent& e) {
    // Asking only while no alert is open stops a second question from stacking on the first when a
    // held key repeats its press.
    if (e.keyName == "back" && e.phase == display::KeyEvent::Phase::Down && runtime.alerts().empty()) {
      ++asked;
      answer = runtime.alerts().show({"Exit?", "", {"OK", "Cancel"}, [&answers](int i) { answers.push_back(i); }});
    }
    return false;
  });
  for (const char* k = c.keys; *k; ++k)
    runtime.key({"back", *k == 'D' ? display::KeyEvent::Phase::Down : display::KeyEvent::Phase::Up});
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(answers, c.answers);
  // Each answer closes one question. With DUDUDU two were asked and one cancelled, so one is left
  // open.
  EXPECT_EQ(runtime.alerts().size(), c.asked - c.answers.size());
}

// In DUDUDU the first press asks, the second cancels with index 1 and the third asks again. In
// DUDDDU the extra presses belong to the hold that cancelled, so they must not ask again and the
// count stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BackKeySequenceTest,
    ::testing::Values(BackSequenceCase{"press", "D", 1, {}},
                      BackSequenceCase{"press_and_release", "DU", 1, {}},
                      BackSequenceCase{"release_reported_twice", "DUU", 1, {}},
                      BackSequenceCase{"held_repeating_presses", "DDDDU", 1, {}},
                      BackSequenceCase{"second_press_cancels", "DUDU", 1, {1}},
                      BackSequenceCase{"second_press_held", "DUDDDU", 1, {1}},
                      BackSequenceCase{"third_press_asks_again", "DUDUDU", 2, {1}},
                      BackSequenceCase{"release_without_press", "UDU", 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- requests that outlive their screen ------------------------------------------------------

// A stand-in for any lookup: it answers later, through the sink, unless its handle went.
class LaterService {
 public:
  explicit LaterService(display::Runtime& runtime) : runtime_(runtime) {}
  Subscription ask(std::function<void(int)> onResult) {
    // The two halves part here: the caller owns the handle, and the token stays with the request
    // to tell later whether that handle is still held.
    auto [handle, token] = Subscription::make();
    pending_.push_back({std::move(token), std::move(onResult)});
    return std::move(handle);
  }
  void answerAll(int value) {
    // The list is moved out first, so a request made while answers go out joins a new list and
    // cannot disturb this loop.
    auto pending = std::move(pending_);
    for (auto& p : pending)
      runtime_.deliver([p, value] {
        // The token is tested when the delivery runs, not when it is queued, so a handle dropped
        // in between still stops the callback. The lambda holds its own copy of the request
        // because the local list ends with this function.
        if (platform::deliverable(p.token)) p.onResult(value);
      });
  }

 private:
  struct Pending {
    platform::SubscriptionToken token;
    std::function<void(int)> onResult;
  };
  display::Runtime& runtime_;
  std::vector<Pending> pending_;
};

// A screen with one of each request out: an alert's answer, a field's event, a timer and a
// later result. Every callback writes into the screen itself, so a call after it has gone is
// a use after free that the sanitizers report.
class BusyScene : public display::Scene {
 public:
  BusyScene(Group& view, display::Runtime& runtime, LaterService& later, int& calls)
      : Scene(view), runtime_(runtime), later_(later), calls_(calls) {}
  void show(display::Phase phase) override {
    // Requests go out only in the Did phase, so one showing makes each of them once.
    if (phase != display::Phase::Did) return;
    answer_ = runtime_.alerts().show({"Busy", "", {"OK"}, [this](int) { note("alert"); }});
    field_ = runtime_.input().createField("busyField");
    field_->setListener([this](const platform::TextFieldEvent&) { note("field"); });
    timer_ = runtime_.after(500, [this] { note("timer"); });
    result_ = later_.ask([this](int) { note("later"); });
  }
  void hide(display::Phase phase) override {
    // Only the field is given up on hiding. The alert answer, the timer and the later result stay
    // live until the scene itself is destroyed.
    if (phase == display::Phase::Will) field_.reset();
  }

 private:
  void note(const char* what) {
    seen_.push_back(what);
    ++calls_;
  }
  display::Runtime& runtime_;
  LaterService& later_;
  // Refers to the test's counter, which outlives the scene and can still be read once the scene is
  // gone.
  int& calls_;
  Strings seen_;
  // Their destructors withdraw the callbacks, so the scene needs no cancelling code of its own.
  platform::Subscription answer_, timer_, result_;
  std::unique_ptr<platform::NativeTextField> field_;
};

TEST_F(RuntimeTest, AScreenThatWentIsNeverCalledBack) {
  LaterService later(runtime);
  int calls = 0;
  auto& layer = runtime.stage().add<Group>();
  auto scenes = std::make_unique<display::SceneManager>(runtime, layer);
  scenes->registerScene("busy", [&](Group& view) { return std::make_unique<BusyScene>(view, runtime, later, calls); });
  scenes->registerScene("quiet", [](Group& view) { return std::make_unique<display::Scene>(view); });
  scenes->gotoScene("busy", {0, {}});
  // The switch has a duration of 0, and this small step lets it finish, so the requests of the Did
  // phase are out before the checks.
  rig.advance(1);
  ASSERT_EQ(runtime.alerts().size(), 1u);
  headless::HeadlessTextField* field = rig.engine.textField("busyField");
  ASSERT_NE(field, nullptr);
  field->beginEditing();  // the field's event reaches the screen while it is there
  ASSERT_EQ(calls, 1);

  // Leave and discard the screen while everything is out.
  scenes->gotoScene("quiet", {0, {}});
  rig.advance(1);
  // A hidden scene stays loaded with its handles alive. This call destroys it, and that is what
  // cuts off the remaining callbacks.
  scenes->removeHidden();
  ASSERT_EQ(scenes->loadedNames(), Strings{"quiet"});

  EXPECT_EQ(rig.engine.textField("busyField"), nullptr) << "the field went with the screen";
  EXPECT_TRUE(rig.engine.alerts().press("OK")) << "the alert itself stays up until answered";
  // The request is still in the service's list, but its token no longer allows delivery.
  later.answerAll(7);
  // The timer was set for 500 ms after the scene appeared, so this wait would cover it if it were
  // still alive.
  rig.advance(1000);
  EXPECT_EQ(calls, 1) << "nothing reached the screen after it went";
}

}  // namespace
}  // namespace veyrol
