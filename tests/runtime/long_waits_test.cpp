// Waits of any length: a repeating timer far behind catches up in one tick, the headless engine
// crosses idle time in bounded steps, and the time of day stays right after huge waits.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

using test::HeadlessRig;

// Pushes a headless runtime through very long stretches of time and checks how many callbacks ran
// and what time they saw. The first test jumps the runtime straight to a time with advanceTo,
// while the other two use rig.advance, which lets the engine choose its own steps. Table rows each
// build a fresh rig, so no row inherits time or timers from the one before.
TEST(LongWaitTest, RepeatingTimerFarBehindFiresOnceForWhatItMissed) {
  const struct {
    const char* name;
    double advanceTo;
    std::size_t ticks;
    double lastTickAt;  // the runtime's time in the last tick
    // For 1002500 the timer has missed the periods from 1000 to 1002000, so one tick runs at
    // 1002000 and the next is due at 1003000.
    double nextDue;
  } cases[] = {
      {"a few periods: every tick", 3500, 3, 3000, 4000},
      {"a thousand periods behind: still every tick", 1001000, 1001, 1001000, 1002000},
      {"past a thousand: one tick, at the last missed one", 1002500, 1, 1002000, 1003000},
      {"a huge gap", 1e15 + 500, 1, 1e15, 1e15 + 1000},
      {"a gap where a period is lost in rounding", 1e300, 1, 1e300, 1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRig rig;
    std::vector<double> ticks;
    auto timer = rig.runtime.every(1000, [&] { ticks.push_back(rig.runtime.now()); });
    rig.runtime.advanceTo(c.advanceTo);
    EXPECT_EQ(ticks.size(), c.ticks);
    if (!ticks.empty()) {
      EXPECT_EQ(ticks.back(), c.lastTickAt);
    }
    // Near 1e300 adding 1000 leaves a double unchanged, so no exact due time can be given. It must
    // still lie beyond the time reached, or the timer would be due again at once.
    if (c.nextDue > 1e299) {
      EXPECT_GT(rig.runtime.nextTimerDue(), c.advanceTo) << "the timer moved on";
    } else {
      EXPECT_EQ(rig.runtime.nextTimerDue(), c.nextDue);
    }
  }
}

TEST(LongWaitTest, HugeWaitsEndAndKeepTheTimeOfDay) {
  const struct {
    const char* name;
    double wait;
    bool clockTicking;
    // 1e11 ms is 1157 whole days and 35200 s, which is 9:46:40, so 10:00:00 becomes 19:46:40. An
    // hour of -1 means that only the valid range is checked.
    platform::TimeOfDay expected;  // from 10:00:00
  } cases[] = {
      {"idle, a day and a second", 86401000, false, {10, 0, 1}},
      {"idle, 1e11 ms", 1e11, false, {19, 46, 40}},
      {"a ticking clock, 1e11 ms", 1e11, true, {19, 46, 40}},
      {"a ticking clock, 1e300 ms", 1e300, true, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = test::widgetTestConfig();
    config.clockAtLaunch = {10, 0, 0};
    HeadlessRig rig(config);
    long ticks = 0;
    platform::TimeOfDay last{};
    platform::Subscription timer;
    if (c.clockTicking) timer = rig.runtime.every(1000, [&] {
      ++ticks;
      last = rig.runtime.clock().localTimeOfDay();
    });
    rig.advance(c.wait);
    platform::TimeOfDay now = rig.runtime.clock().localTimeOfDay();
    if (c.expected.hour >= 0) {
      EXPECT_EQ(now.hour, c.expected.hour);
      EXPECT_EQ(now.minute, c.expected.minute);
      EXPECT_EQ(now.second, c.expected.second);
    }
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60 && now.second >= 0 &&
                now.second < 60);
    if (c.clockTicking) {
      EXPECT_LE(ticks, 2000) << "the clock caught up instead of ticking through the wait";
      // The last tick has to see the time after the wait, not a time from somewhere along the way.
      EXPECT_EQ(last.hour, now.hour);
    }
  }
}

TEST(LongWaitTest, FrameListenerDoesNotMakeAHugeWaitStepEveryFrame) {
  HeadlessRig rig;
  long frames = 0;
  auto listener = rig.runtime.onFrame([&] { ++frames; });
  rig.advance(1e11);
  EXPECT_EQ(rig.runtime.now(), 1e11);
  EXPECT_LT(frames, 5000) << "six billion frames would have been drawn one by one";
  // A short wait still draws every frame.
  frames = 0;
  rig.advance(1000);
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 61);
}

}  // namespace
}  // namespace veyrol
