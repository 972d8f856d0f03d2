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

// Blanks, dots and parentheses that only lay out a phone number ("+44 7700 900001",
// "+1 (555) 0101"): RFC 5724's number has no blanks, chatty opens no conversation for a number
// with a dot, and parentheses would go percent-encoded, which RFC 5724's number has no room for.
// Dashes are RFC 3966's separators, unreserved, and chatty reads them.
bool isDroppedSeparator(char c) { return c == ' ' || c == '.' || c == '(' || c == ')'; }

}  // namespace

std::string sendableNumber(const std::string& recipient) {
  bool digit = false;
  for (char c : recipient) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '+' && c != '-' && !isDroppedSeparator(c)) {
      return recipient;
    }
  }
  if (!digit) return recipient;
  std::string number;
  for (char c : recipient)
    if (!isDroppedSeparator(c)) number += c;
  return number;
}

std::string smsUri(const std::vector<std::string>& recipients, const std::string& body) {
  std::string uri = "sms:";
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    if (i) uri += ',';
    appendEncoded(uri, sendableNumber(recipients[i]), true);
  }
  uri += "?body=";
  appendEncoded(uri, body, false);
  return uri;
}

std::string smsUri(const std::string& recipient, const std::string& body) {
  return smsUri(std::vector<std::string>{recipient}, body);
}

}  // namespace veyrol::sms
