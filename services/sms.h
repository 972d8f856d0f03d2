#pragma once
// The SMS compose sheet: the owner sends or discards the message there.

#include <string>
#include <vector>

namespace veyrol::platform {

struct SmsMessage {
  std::vector<std::string> recipients;
  std::string body;
};

class SmsComposer {
 public:
  virtual ~SmsComposer() = default;
  // Answers whether the sheet could be shown.
  virtual bool compose(const SmsMessage& message) = 0;
};

}  // namespace veyrol::platform
