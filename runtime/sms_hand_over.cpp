/*
 * Wraps the engine's answer so that the trace records it before the caller hears it.
 */
#include "runtime/sms_hand_over.h"

namespace veyrol::display {

void SmsHandOver::compose(const platform::SmsMessage& message, Answer answered) {
  // The lambda holds the trace, not this, so the trace must live until the answer comes.
  engine_.compose(message, [&trace = trace_, message, answered = std::move(answered)](bool shown) {
    trace.report(SmsHandedOver{message.recipients, message.body, shown});
    if (answered) answered(shown);
  });
}

}  // namespace veyrol::display
