#pragma once
// The handle of anything that may call back later: a timer, a frame listener, a lookup, an
// alert's answer. Destroying the handle cancels the request, so whoever holds it can never be
// called back once it is gone. The side that calls back keeps the shared state and asks
// cancelled() before it calls.

#include <functional>
#include <memory>
#include <utility>

namespace veyrol::platform {

struct SubscriptionState {
  bool cancelled = false;
  bool finished = false;              // a one-shot request has delivered its result
  std::function<void()> onCancel;     // lets the producer drop its entry at once
};
using SubscriptionToken = std::shared_ptr<SubscriptionState>;

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(SubscriptionToken token) : token_(std::move(token)) {}
  // A fresh token and the handle that owns it.
  static std::pair<Subscription, SubscriptionToken> make(std::function<void()> onCancel = {}) {
    auto token = std::make_shared<SubscriptionState>();
    token->onCancel = std::move(onCancel);
    return {Subscription(token), token};
  }
  Subscription(Subscription&& other) noexcept : token_(std::move(other.token_)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      token_ = std::move(other.token_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    auto token = std::move(token_);
    token_.reset();
    if (!token || token->cancelled) return;
    token->cancelled = true;
    if (auto onCancel = std::move(token->onCancel)) onCancel();
  }
  // Lets the request run on without this handle (a one-shot timer nobody needs to stop).
  void release() { token_.reset(); }
  bool active() const { return token_ && !token_->cancelled && !token_->finished; }

 private:
  SubscriptionToken token_;
};

// Whether a producer may still deliver to this token.
inline bool deliverable(const SubscriptionToken& token) { return token && !token->cancelled; }

}  // namespace veyrol::platform
