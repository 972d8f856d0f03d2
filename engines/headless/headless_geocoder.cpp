/*
 * Records each lookup, copies the answer set at that moment and delivers it later from a runtime
 * timer. The caller's handle and the pending entry share an id, so whichever comes first,
 * cancelling or firing, removes the entry.
 */
#include "engines/headless/headless_geocoder.h"

namespace veyrol::headless {

using namespace veyrol::platform;

HeadlessGeocoder::HeadlessGeocoder() {
  nearest_.isError = true;
  nearest_.errorMessage = kNoAddress;
  search_.isError = true;
  search_.errorMessage = kNoMatch;
}

Subscription HeadlessGeocoder::nearestAddress(double latitude, double longitude,
                                              std::function<void(const NearestAddressResult&)> onResult) {
  requests_.push_back({"nearest", latitude, longitude, ""});
  return answerLater([onResult = std::move(onResult), answer = nearest_] { onResult(answer); });
}

Subscription HeadlessGeocoder::search(const std::string& text, std::function<void(const AddressSearchResult&)> onResult) {
  requests_.push_back({"search", 0, 0, text});
  return answerLater([onResult = std::move(onResult), answer = search_] { onResult(answer); });
}

Subscription HeadlessGeocoder::answerLater(std::function<void()> answer) {
  const std::uint64_t id = nextId_++;
  // The handle may outlive the geocoder. life_ is declared last and so destroyed first, which
  // makes this pointer expire before pending_ goes and keeps the callback below from touching a
  // dead map.
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    if (!alive.expired()) pending_.erase(id);
  });
  if (!runtime_) return std::move(handle);  // not attached to a runtime: no answer ever comes
  pending_[id] = runtime_->after(kAnswerDelayMs, [this, id, token = token, answer = std::move(answer)] {
    pending_.erase(id);
    if (!deliverable(token)) return;
    token->finished = true;
    runtime_->deliver(answer);
  });
  return std::move(handle);
}

}  // namespace veyrol::headless
