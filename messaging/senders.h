#pragma once
// The four senders: each stores what must outlive the screen first, then composes the body
// and hands it to the compose sheet. A state the file did not take is said on the console and in
// an alert ("Not saved"); the message still goes. `answered` (if set) hears whether the sheet was
// shown, as SmsRequest says; it is not called when nothing was to be sent.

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

void sendParkingNotice(const SmsChannel& channel, store::SettingsStore& settings, int level,
                       const NoticeContext& context, const std::string& recipient,
                       platform::SmsComposer::Answer answered = {});
// relay: 1 to 4.
void sendRelayCommand(const SmsChannel& channel, store::SettingsStore& settings, int relay, bool on,
                      const std::string& recipient, platform::SmsComposer::Answer answered = {});
void sendStartingNotice(const SmsChannel& channel, store::SettingsStore& settings, bool on,
                        const NoticeContext& context, const std::string& recipient,
                        platform::SmsComposer::Answer answered = {});
// The console line shows the location text as it is, so it must hold no outside text.
void sendSosMessage(const SmsChannel& channel, const std::string& locationText, const std::string& clock,
                    const std::string& recipient, platform::SmsComposer::Answer answered = {});
// The same, with the location text as the console line gives it (its outside parts made plain).
void sendSosMessage(const SmsChannel& channel, const std::string& locationText, const std::string& clock,
                    const std::string& recipient, const std::string& consoleLocationText,
                    platform::SmsComposer::Answer answered);

}  // namespace veyrol::messaging
