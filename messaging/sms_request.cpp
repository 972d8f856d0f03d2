#include "messaging/sms_request.h"

#include "base/console.h"
#include "base/line_text.h"
#include "store/json_values.h"

namespace veyrol::messaging {

bool SmsRequest(const SmsChannel& channel, const std::string& recipient, const std::string& body) {
  platform::SmsMessage message{{recipient}, body};
  if (channel.sms.compose(message)) return true;
  print("SMS Not supported/setup on this device");
  // The owner only needs to read it: nothing waits for the answer.
  channel.alerts.show({"Alert!", "SMS not supported/setup on this device.", {"OK"}, {}});
  return false;
}

std::string recipientText(const store::SettingsStore& settings, std::string_view key) {
  nlohmann::json value = settings.readValue(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // Only a hand-edited file holds a number, a boolean, a list or a record here. None of them is
  // a number the owner typed, so none is sent to: it reads as not set.
  reallyPrint("Settings : " + plainText(key) + " holds " + std::string(value.type_name()) +
              ", not a text; read as not set");
  return "";
}

}  // namespace veyrol::messaging
