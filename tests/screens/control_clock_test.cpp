// The Control screen's clock: two-digit 24-hour texts, published to LocationRecord before the
// owner can act, one running clock per visit, nothing ticking once the screen is left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/live_clock.h"
#include "state/common.h"
#include "screens/control.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

using platform::TimeOfDay;

// The Control screen is entered when the splash is over, one second into the run.
TimeOfDay launchTimeFor(TimeOfDay entry) {
  int seconds = (entry.hour * 3600 + entry.minute * 60 + entry.second + 86400 - 1) % 86400;
  return {seconds / 3600, seconds / 60 % 60, seconds % 60};
}

class ControlClockTest : public test::ScreenFixture {
 protected:
  const messaging::LiveClock& clock() { return current<screens::Control>()->clock(); }
  std::vector<std::string> texts() {
    const auto& c = clock();
    return {c.hoursText()->text(), c.minutesText()->text(), c.secondsText()->text()};
  }
};

struct ClockCase {
  TimeOfDay entry;
  std::vector<std::string> texts;
};

TEST_F(ControlClockTest, TextsReadTwoDigitsInTwentyFourHourTime) {
  const std::vector<ClockCase> cases = {
      {{9, 5, 7}, {"09:", "05:", "07"}},    {{0, 0, 0}, {"00:", "00:", "00"}},
      {{23, 59, 59}, {"23:", "59:", "59"}}, {{12, 34, 56}, {"12:", "34:", "56"}},
      {{13, 10, 9}, {"13:", "10:", "09"}},  {{10, 0, 10}, {"10:", "00:", "10"}},
  };
  for (auto& c : cases) {
    const std::string expected = c.texts[0] + c.texts[1] + c.texts[2] + " hrs";
    SCOPED_TRACE(expected);
    relaunch({.clock = launchTimeFor(c.entry)});
    run("tab 2");
    EXPECT_EQ(texts(), c.texts);
    EXPECT_EQ(clock().text(), expected);
    EXPECT_EQ(clock().text().size(), 12u);
    EXPECT_EQ(locationRecord().timeStamp, expected);
    // Once the fade is over the owner sees the same three texts.
    advance(kAfterFadeMs);
    for (auto& t : c.texts) EXPECT_TRUE(onScreen(t)) << t;
  }
}

TEST_F(ControlClockTest, TicksEverySecondAndPassesMidnight) {
  launch({.clock = launchTimeFor({23, 59, 58})});
  run("tab 2");
  EXPECT_EQ(texts(), (std::vector<std::string>{"23:", "59:", "58"}));
  advance(1000);
  EXPECT_EQ(texts(), (std::vector<std::string>{"23:", "59:", "59"}));
  advance(1000);
  EXPECT_EQ(texts(), (std::vector<std::string>{"00:", "00:", "00"}));
  EXPECT_EQ(locationRecord().timeStamp, "00:00:00 hrs");
  advance(61000);
  EXPECT_EQ(texts(), (std::vector<std::string>{"00:", "01:", "01"}));
  EXPECT_EQ(clock().text(), "00:01:01 hrs");
}

TEST_F(ControlClockTest, TimeStampIsSetBeforeTheCrossFadeEnds) {
  launch();
  ASSERT_EQ(locationRecord().timeStamp, "") << "no Control clock has ticked yet";
  run("tab 2");
  ASSERT_TRUE(app().scenes().transitioning());
  EXPECT_EQ(locationRecord().timeStamp, "12:00:01 hrs");
  EXPECT_EQ(clock().secondsText()->text(), "01");
}

TEST_F(ControlClockTest, NoticeSentDuringTheCrossFadeCarriesTheClock) {
  launch({.stored = {{"parkingUpdateNo", "007"}}});
  run("tab 2");
  advance(100);
  ASSERT_TRUE(app().scenes().transitioning());
  mark();
  run("tap \"Lvl 4\"");
  send();
  run("switch S on");
  send();
  auto sent = newSms();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, "Parked at Level 4 at 12:00:01 hrs\nLocation : , ");
  EXPECT_EQ(sent[1].body, "Starting at 12:00:01 hrs\n");
}

TEST_F(ControlClockTest, MessagesCarryTheLastTick) {
  launch({.stored = {{"parkingUpdateNo", "007"}}});
  enter(2);
  // 1750 ms into the run the first tick read 10:00:01; the next ticks come every 1000 ms.
  advance(3500 - 1750 - kAfterFadeMs);
  mark();
  run("tap \"Lvl 0\"");
  send();
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].body, "Parked at Level 0 at 12:00:02 hrs\nLocation : , ");
  advance(300);
  mark();
  run("tap \"Lvl 1\"");
  send();
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].body, "Parked at Level 1 at 12:00:03 hrs\nLocation : , ");
}

TEST_F(ControlClockTest, OneClockRunsAfterLeavingAndComingBack) {
  launch();
  enter(2);
  const messaging::LiveClock* first = &clock();
  auto oldSeconds = first->secondsText()->refAs<display::TextNode>();
  ASSERT_TRUE(first->running());

  // Left: the hidden screen's clock stops at once and its texts stay as they were.
  run("tab 3");
  EXPECT_FALSE(first->running());
  const std::string frozen = oldSeconds->text();
  const std::string lastPublished = locationRecord().timeStamp;
  const int readsBefore = h().timeReads();
  advance(3000);
  EXPECT_EQ(h().timeReads(), readsBefore) << "nothing ticks while the Control screen is away";
  EXPECT_EQ(oldSeconds->text(), frozen);
  EXPECT_EQ(locationRecord().timeStamp, lastPublished) << "the last published text stays";

  // Back: the old screen and its texts are gone, the new clock ticks alone.
  run("tab 2");
  advance(0);
  EXPECT_FALSE(oldSeconds) << "the old screen's texts are gone";
  EXPECT_TRUE(clock().running());
  const int readsAtReentry = h().timeReads();
  advance(5000);
  EXPECT_EQ(h().timeReads() - readsAtReentry, 5) << "one tick a second, from one clock";
  // 5050 ms into the run at re-entry (12:00:05), and five ticks later.
  EXPECT_EQ(clock().text(), "12:00:10 hrs");
  EXPECT_EQ(locationRecord().timeStamp, "12:00:10 hrs");
  EXPECT_EQ(clock().secondsText()->text(), "10");
}

TEST_F(ControlClockTest, ManyVisitsStillLeaveOneClock) {
  launch();
  for (int visit = 0; visit < 5; ++visit) {
    enter(2);
    enter(visit % 2 ? 1 : 3);
  }
  enter(2);
  const int readsBefore = h().timeReads();
  advance(10000);
  EXPECT_EQ(h().timeReads() - readsBefore, 10);
}

}  // namespace
}  // namespace veyrol

namespace veyrol {
namespace {

// The Control screen's clock in the running app.
TEST(ControlClockInAppTest, StampsBeforeTheScreenIsDrawnAndStopsWhenItIsLeft) {
  test::LaunchOptions options;
  options.clock = {9, 5, 0};
  test::LaunchedApp app(options);
  app.pastSplash();
  EXPECT_EQ(locationRecord().timeStamp, "") << "no clock has ticked on Home";
  app.tab(2);
  EXPECT_EQ(locationRecord().timeStamp, "09:05:01 hrs") << "set on entry, before the cross-fade";
  app.pastFade();
  app.advance(750);
  EXPECT_EQ(locationRecord().timeStamp, "09:05:02 hrs");

  app.tab(1);
  auto* left = dynamic_cast<screens::Control*>(app.scenes().loadedScene("control"));
  ASSERT_NE(left, nullptr) << "the Control screen stays loaded, hidden, until the next switch";
  EXPECT_FALSE(left->clock().running());
  app.advance(5000);
  EXPECT_EQ(locationRecord().timeStamp, "09:05:02 hrs") << "the last published text stays";
}

}  // namespace
}  // namespace veyrol
