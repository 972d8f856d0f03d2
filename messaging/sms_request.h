#pragma once
// The one hand-over of a message to the SMS compose sheet.

#include <string>
#include <string_view>

#include "platform/display/runtime.h"
#include "store/settings_store.h"

namespace veyrol::messaging {

// Opens the compose sheet with one recipient and the body; when it cannot be shown, tells the
// owner with an alert. Answers whether the sheet was shown.
bool SmsRequest(display::Runtime& runtime, const std::string& recipient, const std::string& body);

// The text stored under a phone-number key, exactly as the owner typed it ("" when unset).
std::string recipientText(const store::SettingsStore& settings, std::string_view key);

}  // namespace veyrol::messaging
