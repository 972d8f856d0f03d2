#pragma once
// The one way a message is asked for: the compose sheet, where the owner sends it.

#include <string>
#include <string_view>

#include "runtime/alert_stack.h"
#include "runtime/compose_sheet.h"
#include "store/settings_store.h"

namespace veyrol::messaging {

// What sending needs: the compose sheet, and the alerts that tell the owner what went wrong.
struct SmsChannel {
  display::ComposeSheet& sms;
  display::AlertStack& alerts;
};

// Opens the compose sheet with one recipient and the body; when nothing here can send a
// message, tells the owner with an alert instead. Answers whether the sheet was shown.
bool SmsRequest(const SmsChannel& channel, const std::string& recipient, const std::string& body);

// The text stored under a phone-number key, exactly as the owner typed it ("" when unset).
std::string recipientText(const store::SettingsStore& settings, std::string_view key);

}  // namespace veyrol::messaging
