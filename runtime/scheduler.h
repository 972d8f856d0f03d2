#pragma once
// Time in the core: timers, work posted for after the current event, per-frame callbacks, and
// the end of every event. Its time moves only with the engine's clock: timers and frames move
// it, and an event from outside first brings it up to the clock (catchUp), so what fell due
// before the event runs before it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "services/clock.h"
#include "services/subscription.h"

namespace veyrol::display {

using platform::Subscription;

class Scheduler {
 public:
  // The clock must outlive the scheduler.
  explicit Scheduler(platform::Clock& clock);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  platform::Clock& clock() const { return clock_; }
  double now() const { return now_; }

  // Timers run on the engine's clock. Dropping the handle cancels the timer.
  [[nodiscard]] Subscription after(double ms, std::function<void()> fn);
  [[nodiscard]] Subscription every(double ms, std::function<void()> fn);
  // A one-shot timer without a handle, for the core's own machinery; cancelTimer ends it.
  std::uint64_t addTimer(double ms, std::function<void()> fn);
  void cancelTimer(std::uint64_t id) { timers_.erase(id); }
  // Runs fn once the current event has been handled (events never re-enter their caller).
  void post(std::function<void()> fn);

  [[nodiscard]] Subscription onFrame(std::function<void()> fn);
  bool hasFrameListeners() const { return !frameListeners_.empty(); }
  // Runs the frame listeners present now that are still there when their turn comes.
  void runFrameListeners();
  // Runs fn at the end of every event the core finishes, once what it changed is in place.
  [[nodiscard]] Subscription afterEachEvent(std::function<void()> fn);

  // Runs every timer due up to nowMs, in order. A repeating timer more than kCatchUpPeriods
  // periods behind (a machine that slept, a long wait) fires once for the ticks it missed and
  // goes on from its next tick after nowMs, so no gap costs more than one call.
  void advanceTo(double nowMs);
  static constexpr double kCatchUpPeriods = 1000;
  double nextTimerDue() const;    // infinity when none
  double nextOneShotDue() const;  // the next timer that does not repeat; infinity when none
  // Whether advancing straight to nowMs would leave a repeating timer to catch up.
  bool repeatingTimerFallsBehind(double nowMs) const;

  // An event from outside (input, a later result) happens at the clock's time: brings the
  // scheduler's time up to it, running what fell due first. Not inside another event, which
  // keeps that one's time.
  void catchUp();
  // While one exists an event is being handled (events may nest).
  class EventScope {
   public:
    explicit EventScope(Scheduler& scheduler) : scheduler_(scheduler) { ++scheduler_.handling_; }
    ~EventScope() { --scheduler_.handling_; }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

   private:
    Scheduler& scheduler_;
  };
  // The end of an event: posted work, then cleanUp, the after-each-event callbacks and ended.
  void finishEvent();
  // cleanUp runs once posted work is done (deferred removal), ended after everything else.
  void setEventEndListeners(std::function<void()> cleanUp, std::function<void()> ended) {
    cleanUp_ = std::move(cleanUp);
    ended_ = std::move(ended);
  }
  // Runs when a timer or a frame listener is added, so a backend that sleeps while nothing is
  // due can wake up for it.
  void setWorkAddedListener(std::function<void()> listener) { workAdded_ = std::move(listener); }

 private:
  struct Timer {
    double due;
    double period;  // 0: one-shot
    std::function<void()> fn;
    platform::SubscriptionToken token;
  };
  struct Listener {
    std::function<void()> fn;
    platform::SubscriptionToken token;
  };
  Subscription makeTimer(double ms, double period, std::function<void()> fn);
  Subscription listen(std::map<std::uint64_t, Listener>& listeners, std::function<void()> fn);
  static void runListeners(std::map<std::uint64_t, Listener>& listeners);
  void workAdded() const {
    if (workAdded_) workAdded_();
  }

  platform::Clock& clock_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // handles outliving the scheduler
  double now_ = 0;
  std::uint64_t nextId_ = 1;
  int handling_ = 0;  // events being handled now, one inside another
  std::map<std::uint64_t, Timer> timers_;
  std::map<std::uint64_t, Listener> frameListeners_;
  std::map<std::uint64_t, Listener> afterEventListeners_;
  std::vector<std::function<void()>> posted_;
  std::function<void()> cleanUp_, ended_, workAdded_;
};

}  // namespace veyrol::display
