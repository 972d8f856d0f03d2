#include "engines/qt/qt_sms.h"

namespace veyrol::qt {

using namespace veyrol::platform;

void QtSms::compose(const SmsMessage& message, Answer answered) {
  QByteArray uri = smsUri(message.recipients, message.body);
  ++pending_;
  auto answer = [this, answered = std::move(answered)](bool shown) {
    deliver_([this, answered, shown] {
      --pending_;
      if (answered) answered(shown);
    });
  };
  if (handOver_) return answer(handOver_(uri));
  handler_.open(uri, std::move(answer));
}

}  // namespace veyrol::qt
