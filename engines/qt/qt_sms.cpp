#include "engines/qt/qt_sms.h"

namespace veyrol::qt {

using namespace veyrol::platform;

void QtSms::compose(const SmsMessage& message, Answer answered) {
  QByteArray uri = smsUri(message.recipients, message.body);
  if (handOver_) {
    const bool shown = handOver_(uri);
    deliver_([answered = std::move(answered), shown] { if (answered) answered(shown); });
    return;
  }
  handler_.open(uri, [this, answered = std::move(answered)](bool started) {
    deliver_([answered, started] { if (answered) answered(started); });
  });
}

}  // namespace veyrol::qt
