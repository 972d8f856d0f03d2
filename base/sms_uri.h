#pragma once
// The RFC 5724 "sms:" URI that hands a message to the desktop's SMS app. Plain bytes, so the
// encoding is tested without an engine; the Qt engine only passes the bytes on.

#include <string>
#include <vector>

namespace veyrol::sms {

// "sms:<recipient>[,<recipient>...]?body=<body>". Recipients and body are percent-encoded as
// UTF-8, every byte but A-Z a-z 0-9 - . _ ~, so no text can add a recipient or a field or cut
// the URI short; a recipient's "+" stays as it is, as in RFC 5724's own examples, since some
// handlers take the number without decoding it. A phone number written with blanks, dots or
// parentheses ("+44 7700 900001") goes without them, as RFC 5724 writes numbers; what the owner
// typed is kept as typed everywhere else.
std::string smsUri(const std::vector<std::string>& recipients, const std::string& body);
std::string smsUri(const std::string& recipient, const std::string& body);

// The number a message goes to, for the URI and the modem alike: a phone number written with
// blanks, dots or parentheses (digits, a plus, dashes and those) without them; any other
// recipient as it is.
std::string sendableNumber(const std::string& recipient);

}  // namespace veyrol::sms
