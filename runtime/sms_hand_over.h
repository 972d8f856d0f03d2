#pragma once
// The SMS compose sheet as the core uses it: every hand-over is reported (recipients, body,
// whether the sheet was shown), so both engines give the same account of it.

#include "runtime/event_trace.h"
#include "services/sms.h"

namespace veyrol::display {

class SmsHandOver : public platform::SmsComposer {
 public:
  SmsHandOver(platform::SmsComposer& engine, const EventTrace& trace) : engine_(engine), trace_(trace) {}
  bool compose(const platform::SmsMessage& message) override;

 private:
  platform::SmsComposer& engine_;
  const EventTrace& trace_;
};

}  // namespace veyrol::display
