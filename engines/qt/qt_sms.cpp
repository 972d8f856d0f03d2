/*
 * Builds an sms: URI and passes it to the replacement hand-over if set, otherwise to the handler.
 */
#include "engines/qt/qt_sms.h"

namespace veyrol::qt {

using namespace veyrol::platform;

bool QtSms::compose(const SmsMessage& message) {
  QByteArray uri = smsUri(message.recipients, message.body);
  return handOver_ ? handOver_(uri) : handler_.open(uri);
}

}  // namespace veyrol::qt
