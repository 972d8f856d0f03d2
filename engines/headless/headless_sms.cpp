/*
 * Records each message at once and answers it later from a runtime timer, with the outcome that
 * was set when it was sent.
 */
#include "engines/headless/headless_sms.h"

namespace veyrol::headless {

using namespace veyrol::platform;

Subscription HeadlessSms::send(const SmsMessage& message, Done done) {
  if (observer_) observer_(message);
  sent_.push_back(message);
  const std::uint64_t id = nextId_++;
  // The returned handle may outlive this service, so its callback checks this before touching
  // `pending_`.
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    if (!alive.expired()) pending_.erase(id);
  });
  if (!runtime_) return std::move(handle);  // not attached to a runtime: no answer ever comes
  pending_[id] = runtime_->after(kAnswerDelayMs, [this, id, token = token, done = std::move(done), outcome = outcome_] {
    pending_.erase(id);
    if (!deliverable(token)) return;
    token->finished = true;
    runtime_->deliver([done, outcome] { done(outcome); });
  });
  return std::move(handle);
}

}  // namespace veyrol::headless
