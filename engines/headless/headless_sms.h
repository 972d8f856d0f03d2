#pragma once
// The sending service as a record of every message sent, answered later on the engine's time
// with the outcome a test or script set.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "runtime/runtime.h"
#include "services/sms.h"

namespace veyrol::headless {

class HeadlessSms : public platform::SmsSender {
 public:
  static constexpr double kAnswerDelayMs = 0;  // at the next turn of the engine

  explicit HeadlessSms(bool available) : available_(available) {}
  bool available() override { return available_; }
  platform::Subscription send(const platform::SmsMessage& message, Done done) override;

  void setAvailable(bool available) { available_ = available; }
  // The answer to every later send (at first: sent).
  void setOutcome(platform::SmsOutcome outcome) { outcome_ = std::move(outcome); }
  // Answers come through the runtime, from one of its timers.
  void attach(display::Runtime* runtime) { runtime_ = runtime; }

  // Every message sent, oldest first.
  const std::vector<platform::SmsMessage>& sent() const { return sent_; }
  // Called on every send before it is answered (tests look at the files then).
  void setObserver(std::function<void(const platform::SmsMessage&)> observer) { observer_ = std::move(observer); }

 private:
  bool available_;
  platform::SmsOutcome outcome_{platform::SmsOutcome::Kind::Sent, "", false};
  display::Runtime* runtime_ = nullptr;
  std::vector<platform::SmsMessage> sent_;
  std::function<void(const platform::SmsMessage&)> observer_;
  std::map<std::uint64_t, platform::Subscription> pending_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veyrol::headless
