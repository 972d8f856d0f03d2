#pragma once
// The SMS compose sheet: the owner sends or discards the message there.

#include <functional>
#include <string>
#include <vector>

namespace veyrol::platform {

struct SmsMessage {
  std::vector<std::string> recipients;
  std::string body;
};

class SmsComposer {
 public:
  // Whether the sheet could be shown.
  using Answer = std::function<void(bool shown)>;
  virtual ~SmsComposer() = default;
  // Hands the message to the sheet; `answered` (if set) hears once whether it could be shown:
  // inside the call from an engine that knows at once, later, through the event sink, from one
  // that finds and starts the SMS app away from the UI thread. The caller never waits for it.
  virtual void compose(const SmsMessage& message, Answer answered) = 0;
};

}  // namespace veyrol::platform
