/*
 * Passes the message to the engine, reports the result and returns it unchanged.
 */
#include "runtime/sms_hand_over.h"

namespace veyrol::display {

bool SmsHandOver::compose(const platform::SmsMessage& message) {
  bool shown = engine_.compose(message);
  trace_.report(SmsHandedOver{message.recipients, message.body, shown});
  return shown;
}

}  // namespace veyrol::display
