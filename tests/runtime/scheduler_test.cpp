// The scheduler and the animator on their own, on a clock the test sets: the order of an
// event's end, the catch-up of an outside event with the clock (and not of one inside another),
// and transitions that land exactly when their time is up.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runtime/animator.h"
#include "runtime/scheduler.h"

namespace veyrol {
namespace {

// Runs the scheduler and the animator against a clock that moves only when a test assigns its
// time, so due times and positions come out as exact numbers. advanceTo moves scheduler time
// directly and ignores the clock, while catchUp brings the scheduler up to the clock's time. The
// animator sits on top of the scheduler: frame applies the positions in between, and the end of a
// transition arrives as scheduler time passes.
class SetClock : public platform::Clock {
 public:
  double nowMs() const override { return now; }
  platform::TimeOfDay localTimeOfDay() const override { return {}; }
  double now = 0;
};

TEST(SchedulerTest, AnEventEndsWithPostedWorkThenCleanUpThenListenersThenTheEndedHook) {
  SetClock clock;
  display::Scheduler scheduler(clock);
  std::vector<std::string> order;
  scheduler.setEventEndListeners([&] { order.push_back("clean up"); }, [&] { order.push_back("ended"); });
  auto listener = scheduler.afterEachEvent([&] { order.push_back("after each"); });
  auto timer = scheduler.after(10, [&] {
    order.push_back("timer");
    scheduler.post([&] {
      order.push_back("posted");
      scheduler.post([&] { order.push_back("posted by posted"); });
    });
  });
  scheduler.advanceTo(10);
  // The second round has no callback before it: after the timer's event, advanceTo ends one more
  // event of its own.
  EXPECT_EQ(order, (std::vector<std::string>{"timer", "posted", "posted by posted", "clean up", "after each", "ended",
                                             "clean up", "after each", "ended"}));
}

TEST(SchedulerTest, AnOutsideEventCatchesUpWithTheClockButOneInsideAnotherKeepsItsTime) {
  SetClock clock;
  display::Scheduler scheduler(clock);
  std::vector<double> firedAt;
  auto a = scheduler.after(100, [&] { firedAt.push_back(scheduler.now()); });
  auto b = scheduler.after(300, [&] { firedAt.push_back(scheduler.now()); });
  clock.now = 200;
  {
    display::Scheduler::EventScope outer(scheduler);
    scheduler.catchUp();
    EXPECT_EQ(scheduler.now(), 0) << "inside an event the time stays that event's";
  }
  // With the clock at 200 the timer due at 100 runs and sees 100, its own due time, while the one
  // due at 300 keeps waiting.
  scheduler.catchUp();
  EXPECT_EQ(firedAt, std::vector<double>{100});
  EXPECT_EQ(scheduler.now(), 200);
  EXPECT_EQ(scheduler.nextTimerDue(), 300);
}

TEST(SchedulerTest, DroppingAHandleAfterTheSchedulerWentIsSafe) {
  SetClock clock;
  // Declared outside the block so that they outlive the scheduler; cancelling must not reach into
  // the destroyed object.
  platform::Subscription timer, frame, listener;
  {
    display::Scheduler scheduler(clock);
    timer = scheduler.every(10, [] {});
    frame = scheduler.onFrame([] {});
    listener = scheduler.afterEachEvent([] {});
  }
  timer.cancel();
  frame.cancel();
  listener.cancel();
}

TEST(AnimatorTest, ATransitionLandsOnItsTargetWhenItsTimeIsUpAndThenCompletes) {
  SetClock clock;
  display::Scheduler scheduler(clock);
  display::Animator animator(scheduler);
  display::Group node;
  node.setPosition(0, 0);
  bool completed = false;
  animator.transition(node, {.x = 90}, 250, display::Easing::Linear, [&] { completed = true; });
  EXPECT_TRUE(animator.hasWork());
  scheduler.advanceTo(100);
  animator.frame();
  // 100 of 250 ms is 0.4 of the way, and 0.4 of 90 is 36.
  EXPECT_DOUBLE_EQ(node.x(), 36);
  EXPECT_FALSE(completed);
  // No frame follows this step, so reaching the target and completing cannot depend on one being
  // drawn.
  scheduler.advanceTo(250);
  EXPECT_EQ(node.x(), 90);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(animator.hasWork());
}

TEST(AnimatorTest, ACancelledTransitionStaysWhereItWasAndNeverCompletes) {
  SetClock clock;
  display::Scheduler scheduler(clock);
  display::Group node;
  bool completed = false;
  {
    display::Animator animator(scheduler);
    animator.transition(node, {.alpha = 0}, 100, display::Easing::Linear, [&] { completed = true; });
    scheduler.advanceTo(50);
    animator.frame();
    // Half of the 100 ms has passed, so alpha stays at 0.5, neither finished nor put back.
    animator.cancelTransitions(node);
    animator.transition(node, {.x = 5}, 100, display::Easing::Linear, [&] { completed = true; });
  }
  // The animator went with a transition under way: its end must not reach it.
  scheduler.advanceTo(1000);
  EXPECT_DOUBLE_EQ(node.alpha(), 0.5);
  EXPECT_EQ(node.x(), 0);
  EXPECT_FALSE(completed);
  // Infinity means no timer is left, so the animator took its pending end with it.
  EXPECT_EQ(scheduler.nextTimerDue(), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace veyrol
