#pragma once
// The one hand-over of a message to the SMS compose sheet.

#include <string>
#include <string_view>

#include "runtime/alert_stack.h"
#include "services/sms.h"
#include "store/settings_store.h"

namespace veyrol::messaging {

// What sending needs: the compose sheet, and the alerts that tell the owner what went wrong.
struct SmsChannel {
  platform::SmsComposer& sms;
  display::AlertStack& alerts;
};

// Opens the compose sheet with one recipient and the body; when it cannot be shown, tells the
// owner with an alert. `answered` (if set) hears whether the sheet was shown, when the engine
// knows: at once, or later through the event sink (it must then still be safe to call).
void SmsRequest(const SmsChannel& channel, const std::string& recipient, const std::string& body,
                platform::SmsComposer::Answer answered = {});

// The text stored under a phone-number key, exactly as the owner typed it ("" when unset).
std::string recipientText(const store::SettingsStore& settings, std::string_view key);

}  // namespace veyrol::messaging
