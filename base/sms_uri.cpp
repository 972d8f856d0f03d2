#include "base/sms_uri.h"

namespace veyrol::sms {

namespace {
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void appendEncoded(std::string& out, const std::string& text, bool keepPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (unreserved(c) || (keepPlus && c == '+')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}
}  // namespace

std::string smsUri(const std::vector<std::string>& recipients, const std::string& body) {
  std::string uri = "sms:";
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    if (i) uri += ',';
    appendEncoded(uri, recipients[i], true);
  }
  uri += "?body=";
  appendEncoded(uri, body, false);
  return uri;
}

std::string smsUri(const std::string& recipient, const std::string& body) {
  return smsUri(std::vector<std::string>{recipient}, body);
}

}  // namespace veyrol::sms
