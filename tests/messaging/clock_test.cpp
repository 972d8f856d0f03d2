// The one-second clock: its texts, its ticks on the engine's clock, and the text each tick reports.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "engines/headless/headless_engine.h"
#include "messaging/live_clock.h"
#include "runtime/runtime.h"
#include "tests/support/headless_rig.h"
#include "tests/support/temp_dir.h"

namespace veyrol {
namespace {

using messaging::LiveClock;
using platform::TimeOfDay;

// Drives the live clock on a headless engine whose time the tests advance by hand, so that ticks
// fall at known milliseconds. A test first launches at a chosen time of day, then makes a clock
// under a group on that runtime's stage, starts it and advances. The result is read in three ways:
// the clock's full text, the three text nodes, and the texts collected from the tick callback. A
// launch may be repeated within a test and drops the earlier clock and runtime.
class LiveClockTest : public ::testing::Test {
 protected:

  void launchAt(TimeOfDay time) {
    // The old clock goes first and its runtime next, because the clock uses the runtime's
    // scheduler and stage, and the runtime uses the engine's services. The engine is replaced only
    // after both.
    clock_.reset();
    runtime_.reset();
    headless::HeadlessConfig c;
    c.documentsDirectory = dir_.path();
    c.assetDirectory = VEYROL_ASSET_DIR;
    c.clockAtLaunch = time;
    engine_ = std::make_unique<headless::HeadlessEngine>(c);
    runtime_ = std::make_unique<display::Runtime>(engine_->services());
    parent_ = &runtime_->stage().add<display::Group>();
    heard_.clear();
  }
  // A reporting clock tells every tick's text to heard_.
  LiveClock& makeClock(bool reports, std::string initial = "") {
    std::function<void(const std::string&)> onTick;
    if (reports) onTick = [this](const std::string& text) { heard_.push_back(text); };
    clock_ = std::make_unique<LiveClock>(runtime_->scheduler(), runtime_->displayContext(), *parent_, onTick,
                                         std::move(initial));
    return *clock_;
  }
  std::string lastHeard() const { return heard_.empty() ? "" : heard_.back(); }
  void advance(double ms) { engine_->advance(*runtime_, ms); }
  // The colons are part of the first two nodes, so "23:", "59:" and "59" join to "23:59:59". The
  // nodes must still exist when this is called.
  std::string shown() const {
    return clock_->hoursText()->text() + clock_->minutesText()->text() + clock_->secondsText()->text();
  }

  // Members are destroyed from the last up, so the clock goes before the runtime, the runtime
  // before the engine, and heard_ outlives the clock that reports to it.
  test::TempDir dir_{"veyrol-clock"};
  std::vector<std::string> heard_;
  std::unique_ptr<headless::HeadlessEngine> engine_;
  std::unique_ptr<display::Runtime> runtime_;
  display::Group* parent_ = nullptr;
  std::unique_ptr<LiveClock> clock_;
};

TEST_F(LiveClockTest, TwoDigitFieldsIn24HourTime) {
  const struct {
    TimeOfDay time;
    const char *hours, *minutes, *seconds, *text;
  } cases[] = {
      {{9, 5, 0}, "09:", "05:", "00", "09:05:00 hrs"},
      {{23, 59, 59}, "23:", "59:", "59", "23:59:59 hrs"},
      {{0, 0, 7}, "00:", "00:", "07", "00:00:07 hrs"},
      {{0, 30, 0}, "00:", "30:", "00", "00:30:00 hrs"},
      {{10, 10, 10}, "10:", "10:", "10", "10:10:10 hrs"},
      {{13, 1, 9}, "13:", "01:", "09", "13:01:09 hrs"},
  };
  for (const auto& c : cases) {
    launchAt(c.time);
    LiveClock& clock = makeClock(false);
    clock.start();
    EXPECT_EQ(clock.hoursText()->text(), c.hours) << c.text;
    EXPECT_EQ(clock.minutesText()->text(), c.minutes) << c.text;
    EXPECT_EQ(clock.secondsText()->text(), c.seconds) << c.text;
    EXPECT_EQ(clock.text(), c.text);
  }
}

TEST(ClockTextTest, EveryTimeOfDayIsEightCharactersAndHrs) {
  for (int s = 0; s < 86400; ++s) {
    // Splits the seconds since midnight: 3661 gives 1, 1, 1 and 86399 gives 23, 59, 59.
    std::string text = messaging::clockText({s / 3600, s / 60 % 60, s % 60});
    EXPECT_EQ(text.size(), 8u + 4u) << text;
    // substr(8) throws on a text shorter than 8 characters, so the length is settled first.
    if (text.size() != 8u + 4u) continue;  // the rest of this row depends on it
    EXPECT_EQ(text.substr(8), " hrs") << text;
    if (text.substr(8) != " hrs") continue;  // the rest of this row depends on it
    EXPECT_EQ(text[2], ':') << text;
    if (text[2] != ':') continue;  // the rest of this row depends on it
    EXPECT_EQ(text[5], ':') << text;
    if (text[5] != ':') continue;  // the rest of this row depends on it
  }
}

TEST_F(LiveClockTest, TextsAreBoldSystem14) {
  launchAt({12, 0, 0});
  LiveClock& clock = makeClock(false);
  for (display::TextNode* t : {clock.hoursText(), clock.minutesText(), clock.secondsText()}) {
    EXPECT_EQ(t->style().font, platform::kSystemFontBold);
    EXPECT_DOUBLE_EQ(t->style().size, 14);
  }
}

TEST_F(LiveClockTest, PlacedSideBySideEndingAtTheRightEdge) {
  launchAt({12, 0, 0});
  LiveClock& clock = makeClock(false);
  clock.start();
  clock.place(310, 90);
  display::RectF h = clock.hoursText()->contentBounds(), m = clock.minutesText()->contentBounds(),
                 s = clock.secondsText()->contentBounds();
  // Gaps between the fields are allowed; only the right edge of the seconds and the middle height
  // are fixed.
  EXPECT_LE(h.x + h.width, m.x + 1e-9);
  EXPECT_LE(m.x + m.width, s.x + 1e-9);
  EXPECT_NEAR(s.x + s.width, 310, 1e-9);
  for (const auto& r : {h, m, s}) EXPECT_NEAR(r.y + r.height / 2, 90, 1e-9);
}

TEST_F(LiveClockTest, TicksEverySecondOnTheEnginesClock) {
  launchAt({23, 59, 58});
  LiveClock& clock = makeClock(false);
  clock.start();
  EXPECT_EQ(clock.text(), "23:59:58 hrs");
  // One millisecond short of the first tick, so the old text must still stand.
  advance(999);
  EXPECT_EQ(clock.text(), "23:59:58 hrs");
  advance(1);
  EXPECT_EQ(shown(), "23:59:59");
  advance(1000);
  EXPECT_EQ(shown(), "00:00:00") << "the day turns over to 00";
  EXPECT_EQ(clock.text(), "00:00:00 hrs");
  // A long wait in one go: every tick reads the time afresh.
  advance(3500);
  // Ticks fall at 1000, 2000 and 3000 ms of the 3500, which gives 3 seconds past midnight.
  EXPECT_EQ(clock.text(), "00:00:03 hrs");
}

TEST_F(LiveClockTest, StopEndsTheTicks) {
  launchAt({9, 5, 0});
  LiveClock& clock = makeClock(false);
  clock.start();
  advance(2000);
  EXPECT_EQ(clock.text(), "09:05:02 hrs");
  clock.stop();
  EXPECT_FALSE(clock.running());
  advance(5000);
  EXPECT_EQ(clock.text(), "09:05:02 hrs");
  EXPECT_EQ(shown(), "09:05:02");
  // An infinite due time means that no timer is pending.
  EXPECT_TRUE(std::isinf(runtime_->nextTimerDue())) << "no timer left behind";
}

TEST_F(LiveClockTest, GoingAwayCancelsItsTimer) {
  launchAt({9, 5, 0});
  makeClock(false).start();
  // Destroyed without stop(), so the destructor itself has to cancel the timer. Otherwise the
  // advance below would let a tick call into a clock that is gone.
  clock_.reset();
  EXPECT_TRUE(std::isinf(runtime_->nextTimerDue()));
  advance(3000);
}

TEST_F(LiveClockTest, ReportsEveryTickFromTheFirst) {
  launchAt({9, 5, 0});
  LiveClock& clock = makeClock(true);
  EXPECT_TRUE(heard_.empty()) << "nothing before the clock starts";
  clock.start();
  EXPECT_EQ(heard_, std::vector<std::string>{"09:05:00 hrs"}) << "the first tick, without waiting";
  advance(1000);
  EXPECT_EQ(lastHeard(), "09:05:01 hrs");
  clock.stop();
  advance(3000);
  // One text from start() and one from the tick at 1000 ms.
  EXPECT_EQ(heard_.size(), 2u) << "a stopped clock reports nothing";
}

TEST_F(LiveClockTest, StartsFromTheTextItWasGiven) {
  launchAt({9, 5, 0});
  LiveClock& clock = makeClock(false, "08:00:00 hrs");
  EXPECT_EQ(clock.text(), "08:00:00 hrs");
  clock.start();
  advance(3000);
  // start() takes the engine's time, 09:05:00, and the given text plays no part from then on.
  EXPECT_EQ(clock.text(), "09:05:03 hrs");
}

TEST_F(LiveClockTest, KeepsRunningSafelyAfterItsTextsAreGone) {
  launchAt({9, 5, 0});
  LiveClock& clock = makeClock(true);
  clock.start();
  // Removing the parent takes the three text nodes with it. The clock's pointers are expected to
  // be null after the next pass, advance(0); later ticks must do without the nodes but still
  // update the clock's own text and report it.
  parent_->removeSelf();
  advance(0);
  EXPECT_EQ(clock.hoursText(), nullptr);
  advance(2000);
  EXPECT_EQ(clock.text(), "09:05:02 hrs");
  EXPECT_EQ(lastHeard(), "09:05:02 hrs");
}

}  // namespace
}  // namespace veyrol
