#pragma once
// Sending a message the owner confirmed on the compose sheet: through the phone's modem, or,
// where there is none, handed to the desktop's SMS app.

#include <functional>
#include <string>
#include <vector>

#include "services/subscription.h"

namespace veyrol::platform {

struct SmsMessage {
  std::vector<std::string> recipients;
  std::string body;
};

// What became of a message given to the sender.
struct SmsOutcome {
  enum class Kind { Sent, HandedOver, Failed };
  Kind kind = Kind::Failed;
  std::string reason;   // Failed: why, in the words of the service that refused it
  bool copied = false;  // HandedOver: the body is on the clipboard too, for an app that drops it
};

class SmsSender {
 public:
  using Done = std::function<void(const SmsOutcome&)>;
  virtual ~SmsSender() = default;
  // Whether anything here can send a message at all (a modem, or an SMS app to hand it to).
  virtual bool available() = 0;
  // A screen that sends is on display: a sender that must look for its modem may start now, so
  // that the first message does not wait for it.
  virtual void prepare() {}
  // Sends the message; done comes later through the event sink, never inside this call.
  // Dropping the handle drops the answer (the message may still go).
  virtual Subscription send(const SmsMessage& message, Done done) = 0;
};

}  // namespace veyrol::platform
