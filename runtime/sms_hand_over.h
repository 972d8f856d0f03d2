#pragma once
// The SMS compose sheet as the core uses it: every hand-over is reported (recipients, body,
// whether the sheet was shown) when its answer comes, so both engines give the same account.

#include "runtime/event_trace.h"
#include "services/sms.h"

namespace veyrol::display {

class SmsHandOver : public platform::SmsComposer {
 public:
  SmsHandOver(platform::SmsComposer& engine, const EventTrace& trace) : engine_(engine), trace_(trace) {}
  void compose(const platform::SmsMessage& message, Answer answered) override;

 private:
  platform::SmsComposer& engine_;
  const EventTrace& trace_;
};

}  // namespace veyrol::display
