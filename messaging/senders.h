#pragma once
// The four senders: each stores what must outlive the screen first, then composes the body
// and hands it to the compose sheet. A state the file did not take is said on the console and in
// an alert ("Not saved"); the message still goes. They answer whether the sheet was shown (false
// also when nothing was to be sent).

#include <string>

#include "messaging/sms_request.h"
#include "store/settings_store.h"

namespace veyrol::messaging {

// What the sending screen took at its set-up: the coordinate texts and its clock's text.
struct NoticeContext {
  std::string clock;
  std::string latitude = "0";
  std::string longitude = "0";
};

bool sendParkingNotice(const SmsChannel& channel, store::SettingsStore& settings, int level,
                       const NoticeContext& context, const std::string& recipient);
// relay: 1 to 4.
bool sendRelayCommand(const SmsChannel& channel, store::SettingsStore& settings, int relay, bool on,
                      const std::string& recipient);
bool sendStartingNotice(const SmsChannel& channel, store::SettingsStore& settings, bool on,
                        const NoticeContext& context, const std::string& recipient);
// The console line shows the location text as it is, so it must hold no outside text.
bool sendSosMessage(const SmsChannel& channel, const std::string& locationText, const std::string& clock,
                    const std::string& recipient);
// The same, with the location text as the console line gives it (its outside parts made plain).
bool sendSosMessage(const SmsChannel& channel, const std::string& locationText, const std::string& clock,
                    const std::string& recipient, const std::string& consoleLocationText);

}  // namespace veyrol::messaging
