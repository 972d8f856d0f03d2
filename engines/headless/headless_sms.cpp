#include "engines/headless/headless_sms.h"

namespace veyrol::headless {

using namespace veyrol::platform;

void HeadlessSms::compose(const SmsMessage& message, Answer answered) {
  if (observer_) observer_(message);
  requests_.push_back({message, available_});
  // The stand-in knows at once, and answers in the same virtual instant.
  if (answered) answered(available_);
}

}  // namespace veyrol::headless
