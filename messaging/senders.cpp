/*
 * Turns a parking, relay, start or SOS action into a text message for one recipient. The first
 * three write their state to the settings before SmsRequest is reached, so the state does not
 * depend on how the sending goes; SOS has no state and saves nothing. Each write's result goes
 * through stored, which reports a failure but does not hold the message back. Bodies are built
 * from the arguments, not from what was saved, so a failed save leaves the text unchanged.
 */
#include "messaging/senders.h"

#include "base/console.h"
#include "base/line_text.h"
#include "base/number_text.h"
#include "messaging/message_bodies.h"

namespace veyrol::messaging {

namespace {

// A state the owner set that the file did not take: the console says so, and so does an alert,
// as the screen will show the old state on its next entry. The message still goes.
bool stored(const SmsChannel& channel, const store::SettingsStore& settings, std::string_view key, const store::SaveResult& saved,
            const std::string& what) {
  if (saved) return true;
  reallyPrint(store::notSavedLine(settings.fileName(), key, saved));
  // For level 2 the alert reads "Parking level 2 could not be saved: " and then the reason.
  channel.alerts.show({"Not saved", what + " could not be saved: " + saved.reason, {"OK"}, {}});
  return false;
}

}  // namespace

void sendParkingNotice(const SmsChannel& channel, store::SettingsStore& settings, int level,
                       const NoticeContext& context, const std::string& recipient,
                       platform::SmsComposer::Answer answered) {
  print("event.target.segmentNumber is : " + numberText(level));
  // The write is an argument, so it has finished before stored runs; the line below is printed
  // only when the file took the level.
  if (stored(channel, settings, "parkingLevel", settings.writeValue("parkingLevel", level),
             "Parking level " + numberText(level)))
    reallyPrint("Inside Segmented Control Listener : Parking Level Stored = " + numberText(level));
  std::string body = parkingNoticeBody(level, context.clock, context.latitude, context.longitude);
  print(body + "\n");
  SmsRequest(channel, recipient, body, std::move(answered));
}

void sendRelayCommand(const SmsChannel& channel, store::SettingsStore& settings, int relay, bool on,
                      const std::string& recipient, platform::SmsComposer::Answer answered) {
  // Relay 2 is kept under "r2", while an alert calls it "R2 on" or "R2 off".
  const std::string key = "r" + std::to_string(relay);
  print("Inside onOffSwitchListener for switch : " + key);
  std::string body = relayCommandBody(relay, on);
  stored(channel, settings, key, settings.writeValue(key, on), "R" + std::to_string(relay) + (on ? " on" : " off"));
  // plainText shapes only the console line; the request below gets the recipient unchanged.
  reallyPrint("Saving switchState & Sending SMS " + body + " to: " + plainText(recipient));
  SmsRequest(channel, recipient, body, std::move(answered));
}

void sendStartingNotice(const SmsChannel& channel, store::SettingsStore& settings, bool on,
                        const NoticeContext& context, const std::string& recipient,
                        platform::SmsComposer::Answer answered) {
  print(std::string("Inside onOffSwitchSListener\nswitch.isOn = ") + (on ? "true" : "false"));
  std::string body = startingNoticeBody(context.clock, context.latitude, context.longitude);
  stored(channel, settings, "S", settings.writeValue("S", on), on ? "Start on" : "Start off");
  // Switching off is saved like switching on, but ends here: no message goes and answered is not
  // called.
  if (!on) return;
  reallyPrint("Saving switchState & Sending SMS " + body + " to: " + plainText(recipient));
  SmsRequest(channel, recipient, body, std::move(answered));
}

void sendSosMessage(const SmsChannel& channel, const std::string& locationText, const std::string& clock,
                    const std::string& recipient, platform::SmsComposer::Answer answered) {
  sendSosMessage(channel, locationText, clock, recipient, locationText, std::move(answered));
}

void sendSosMessage(const SmsChannel& channel, const std::string& locationText, const std::string& clock,
                    const std::string& recipient, const std::string& consoleLocationText,
                    platform::SmsComposer::Answer answered) {
  // The body is built twice, so the console's version of the location never reaches the recipient.
  print("Sending SMS \n" + sosMessageBody(consoleLocationText, clock) + "\n");
  SmsRequest(channel, recipient, sosMessageBody(locationText, clock), std::move(answered));
}

}  // namespace veyrol::messaging
