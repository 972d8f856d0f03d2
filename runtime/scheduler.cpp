/*
 * Timers and listeners live in maps keyed by ids from one counter, so walking a map follows the
 * order of registration. advanceTo picks the earliest due timer, moves now_ to its time, calls it
 * and closes the event with finishEvent, then searches again until nothing is due. catchUp feeds
 * it the clock's time, but only outside an event. Handles reach back into the maps through a weak
 * pointer to life_.
 */
#include "runtime/scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veyrol::display {

Scheduler::Scheduler(platform::Clock& clock) : clock_(clock), now_(clock.nowMs()) {}

Scheduler::~Scheduler() {
  timers_.clear();
  frameListeners_.clear();
  afterEventListeners_.clear();
  posted_.clear();
}

// The delay counts from now_, the scheduler's own time, not from the clock, and a negative one
// counts as 0. No token is kept, so the id is the only way to cancel.
std::uint64_t Scheduler::addTimer(double ms, std::function<void()> fn) {
  std::uint64_t id = nextId_++;
  timers_[id] = Timer{now_ + std::max(0.0, ms), 0, std::move(fn), nullptr};
  workAdded();
  return id;
}

Subscription Scheduler::makeTimer(double ms, double period, std::function<void()> fn) {
  std::uint64_t id = nextId_++;
  // A handle dropped after the scheduler is gone finds this expired and leaves the destroyed map
  // alone.
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    if (!alive.expired()) cancelTimer(id);
  });
  timers_[id] = Timer{now_ + std::max(0.0, ms), period, std::move(fn), token};
  workAdded();
  return std::move(handle);
}

Subscription Scheduler::after(double ms, std::function<void()> fn) { return makeTimer(ms, 0, std::move(fn)); }

Subscription Scheduler::every(double ms, std::function<void()> fn) {
  // A period of 0 would mean one-shot, hence the floor of 1 ms. The first delay is not raised:
  // every(0) is due at once, then each millisecond.
  return makeTimer(ms, std::max(1.0, ms), std::move(fn));
}

void Scheduler::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

Subscription Scheduler::listen(std::map<std::uint64_t, Listener>& listeners, std::function<void()> fn) {
  std::uint64_t id = nextId_++;
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([&listeners, alive, id] {
    if (!alive.expired()) listeners.erase(id);
  });
  listeners[id] = Listener{std::move(fn), token};
  return std::move(handle);
}

Subscription Scheduler::onFrame(std::function<void()> fn) {
  Subscription handle = listen(frameListeners_, std::move(fn));
  workAdded();
  return handle;
}

Subscription Scheduler::afterEachEvent(std::function<void()> fn) { return listen(afterEventListeners_, std::move(fn)); }

void Scheduler::runListeners(std::map<std::uint64_t, Listener>& listeners) {
  // Listeners may add or remove listeners; run those present at the start that are still there.
  std::vector<std::uint64_t> ids;
  for (auto& [id, listener] : listeners) ids.push_back(id);
  for (auto id : ids) {
    auto it = listeners.find(id);
    if (it == listeners.end()) continue;
    // Copied, so a listener that drops its own handle does not destroy the function it is running
    // in.
    auto fn = it->second.fn;
    fn();
  }
}

void Scheduler::runFrameListeners() { runListeners(frameListeners_); }

double Scheduler::nextTimerDue() const {
  double due = std::numeric_limits<double>::infinity();
  for (auto& [id, t] : timers_) due = std::min(due, t.due);
  return due;
}

double Scheduler::nextOneShotDue() const {
  double due = std::numeric_limits<double>::infinity();
  for (auto& [id, t] : timers_)
    if (t.period <= 0) due = std::min(due, t.due);
  return due;
}

bool Scheduler::repeatingTimerFallsBehind(double nowMs) const {
  for (auto& [id, t] : timers_)
    if (t.period > 0 && nowMs - t.due > kCatchUpPeriods * t.period) return true;
  return false;
}

void Scheduler::catchUp() {
  if (handling_ > 0) return;
  const double clockNow = clock_.nowMs();
  if (clockNow > now_) advanceTo(clockNow);
}

void Scheduler::advanceTo(double nowMs) {
  EventScope scope(*this);
  for (;;) {
    // Searched afresh after each call, because a callback may add or cancel timers. On equal due
    // times the strict comparison keeps the lower id, the timer made first.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= nowMs && (next == timers_.end() || it->second.due < next->second.due))
        next = it;
    if (next == timers_.end()) break;
    Timer& timer = next->second;
    double firesAt = timer.due;
    // Keep the callable alive while it runs: it may cancel its own timer.
    auto fn = timer.fn;
    if (timer.period > 0) {
      // With period 10, due 100 and nowMs 135, missed is 3, so it fires at 100, 110, 120 and 130.
      // With nowMs 20105, missed is 2000: one call at 20100, next due 20110.
      double missed = std::floor((nowMs - timer.due) / timer.period);
      double nextDue = timer.due + timer.period;
      if (missed > kCatchUpPeriods) {
        // One tick for all it missed, at the last of them; the next one after nowMs.
        firesAt = timer.due + missed * timer.period;
        nextDue = firesAt + timer.period;
        if (nextDue <= nowMs) nextDue = nowMs + timer.period;
      }
      // At times so large that a period is lost in rounding, the next tick is the next
      // representable time: the timer must move on or it would fire for ever.
      if (!(nextDue > timer.due) || (missed > kCatchUpPeriods && !(nextDue > nowMs)))
        nextDue = std::nextafter(std::max(timer.due, nowMs), std::numeric_limits<double>::infinity());
      // Moved on before the call; the callback may erase this entry, so timer must not be used
      // after fn().
      timer.due = nextDue;
      now_ = std::max(now_, std::min(firesAt, nowMs));
    } else {
      now_ = std::max(now_, firesAt);
      if (timer.token) timer.token->finished = true;
      timers_.erase(next);
    }
    fn();
    finishEvent();
  }
  now_ = std::max(now_, nowMs);
  finishEvent();
}

void Scheduler::finishEvent() {
  while (!posted_.empty()) {
    // Taken out first, since these functions may post more; that work forms the next batch, still
    // ahead of cleanUp_.
    auto batch = std::move(posted_);
    posted_.clear();
    for (auto& fn : batch) fn();
  }
  if (cleanUp_) cleanUp_();
  if (!afterEventListeners_.empty()) runListeners(afterEventListeners_);
  if (ended_) ended_();
}

}  // namespace veyrol::display
