#include "messaging/sms_request.h"

#include "app/common.h"
#include "store/json_values.h"

namespace veyrol::messaging {

bool SmsRequest(platform::Engine& engine, const std::string& recipient, const std::string& body) {
  platform::SmsMessage message{{recipient}, body};
  if (engine.showSmsComposer(message)) return true;
  print("SMS Not supported/setup on this device");
  engine.showAlert({"Alert!", "SMS not supported/setup on this device.", {"OK"}, {}});
  return false;
}

std::string recipientText(const SettingsStore& settings, std::string_view key) {
  nlohmann::json value = settings.readValue(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // Only a hand-edited file holds a number or another kind here; send what it reads as.
  return store::valueText(value);
}

}  // namespace veyrol::messaging
