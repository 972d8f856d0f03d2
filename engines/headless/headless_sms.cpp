/*
 * Each request is recorded even when refused, after the observer has seen it.
 */
#include "engines/headless/headless_sms.h"

namespace veyrol::headless {

using namespace veyrol::platform;

bool HeadlessSms::compose(const SmsMessage& message) {
  if (observer_) observer_(message);
  requests_.push_back({message, available_});
  return available_;
}

}  // namespace veyrol::headless
