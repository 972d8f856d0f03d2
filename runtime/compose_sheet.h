#pragma once
// The compose sheet: the app's own modal layer of the alert stack with the recipient, the
// whole body in an editable box, "Cancel" and "Send". Nothing goes out before the owner presses
// "Send"; the sheet then stays, says how the sending went and, when it failed, keeps the text
// for another try. Every request, the sheet's states and what is sent are reported to the trace.

#include <map>
#include <string>

#include "runtime/alert_stack.h"
#include "runtime/event_trace.h"
#include "services/sms.h"
#include "services/subscription.h"

namespace veyrol::display {

class ComposeSheet {
 public:
  static constexpr const char* kTitle = "New message";
  static constexpr const char* kCancel = "Cancel";
  static constexpr const char* kSend = "Send";
  static constexpr const char* kOk = "OK";
  static constexpr const char* kSending = "Sending…";
  static constexpr const char* kSent = "Sent.";
  static constexpr const char* kNotSent = "Not sent: ";
  static constexpr const char* kCopied = "Message copied: paste it into the conversation";

  ComposeSheet(AlertStack& alerts, platform::SmsSender& sender, const EventTrace& trace)
      : alerts_(alerts), sender_(sender), trace_(trace) {}
  ComposeSheet(const ComposeSheet&) = delete;
  ComposeSheet& operator=(const ComposeSheet&) = delete;

  // Opens the sheet for one recipient and the body when anything here can send; answers
  // whether it was shown.
  bool open(const std::string& recipient, const std::string& body);
  bool isOpen() const { return !sheets_.empty(); }
  // A screen that sends is up: the sender may get ready (find its modem) before the first message.
  void prepare() { sender_.prepare(); }

 private:
  struct Sheet {
    std::string recipient;
    platform::Subscription answer;   // the sheet's button presses
    platform::Subscription sending;  // the sender's answer
  };
  void pressed(int alertId, int button);
  void send(int alertId);
  void finished(int alertId, const platform::SmsOutcome& outcome);
  void show(int alertId, const std::string& status, std::vector<std::string> buttons, bool editable);
  void close(int alertId);

  AlertStack& alerts_;
  platform::SmsSender& sender_;
  const EventTrace& trace_;
  std::map<int, Sheet> sheets_;
};

}  // namespace veyrol::display
