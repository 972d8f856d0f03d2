#include "messaging/senders.h"

#include "base/console.h"
#include "base/line_text.h"
#include "messaging/message_bodies.h"
#include "messaging/sms_request.h"

namespace veyrol::messaging {

bool sendParkingNotice(display::Runtime& runtime, SettingsStore& settings, int level,
                       const NoticeContext& context, const std::string& recipient) {
  print("event.target.segmentNumber is : " + numberText(level));
  settings.writeValue("parkingLevel", level);
  reallyPrint("Inside Segmented Control Listener : Parking Level Stored = " + numberText(level));
  std::string body = parkingNoticeBody(level, context.clock, context.latitude, context.longitude);
  print(body + "\n");
  return SmsRequest(runtime, recipient, body);
}

bool sendRelayCommand(display::Runtime& runtime, SettingsStore& settings, int relay, bool on,
                      const std::string& recipient) {
  const std::string key = "r" + std::to_string(relay);
  print("Inside onOffSwitchListener for switch : " + key);
  std::string body = relayCommandBody(relay, on);
  settings.writeValue(key, on);
  reallyPrint("Saving switchState & Sending SMS " + body + " to: " + plainText(recipient));
  return SmsRequest(runtime, recipient, body);
}

bool sendStartingNotice(display::Runtime& runtime, SettingsStore& settings, bool on,
                        const NoticeContext& context, const std::string& recipient) {
  print(std::string("Inside onOffSwitchSListener\nswitch.isOn = ") + (on ? "true" : "false"));
  std::string body = startingNoticeBody(context.clock, context.latitude, context.longitude);
  settings.writeValue("S", on);
  if (!on) return false;
  reallyPrint("Saving switchState & Sending SMS " + body + " to: " + plainText(recipient));
  return SmsRequest(runtime, recipient, body);
}

bool sendSosMessage(display::Runtime& runtime, const std::string& locationText, const std::string& clock,
                    const std::string& recipient) {
  return sendSosMessage(runtime, locationText, clock, recipient, locationText);
}

bool sendSosMessage(display::Runtime& runtime, const std::string& locationText, const std::string& clock,
                    const std::string& recipient, const std::string& consoleLocationText) {
  print("Sending SMS \n" + sosMessageBody(consoleLocationText, clock) + "\n");
  return SmsRequest(runtime, recipient, sosMessageBody(locationText, clock));
}

}  // namespace veyrol::messaging
