#pragma once
// The compose sheet as a record of every request and whether it was shown.

#include <functional>
#include <vector>

#include "services/sms.h"

namespace veyrol::headless {

class HeadlessSms : public platform::SmsComposer {
 public:
  explicit HeadlessSms(bool available) : available_(available) {}
  void compose(const platform::SmsMessage& message, Answer answered) override;
  void setAvailable(bool available) { available_ = available; }
  struct Record {
    platform::SmsMessage message;
    bool shown;
  };
  const std::vector<Record>& requests() const { return requests_; }
  // Called on every request before it is answered (tests look at the files then).
  void setObserver(std::function<void(const platform::SmsMessage&)> observer) { observer_ = std::move(observer); }

 private:
  bool available_;
  std::vector<Record> requests_;
  std::function<void(const platform::SmsMessage&)> observer_;
};

}  // namespace veyrol::headless
