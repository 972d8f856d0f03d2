#pragma once
// The recipients and bodies an "sms:" URI is tried with, and a reader of our own that takes the
// URI apart as RFC 5724 says, so the tests do not lean on the encoder.

#include <cctype>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace veyrol::test::sms_uri {

// A decoder of our own, so the test does not lean on the encoder's library.
inline std::string percentDecode(const std::string& in, bool& ok) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      ok = false;
      return out;
    }
    out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

struct Parsed {
  bool ok = true;
  std::vector<std::string> recipients;
  std::vector<std::pair<std::string, std::string>> fields;
};

// RFC 5724: "sms:" recipients separated by "," then "?" and name=value fields separated by "&".
inline Parsed parse(const std::string& uri) {
  Parsed p;
  if (uri.rfind("sms:", 0) != 0 || uri.find('#') != std::string::npos) {
    p.ok = false;
    return p;
  }
  std::string rest = uri.substr(4);
  std::size_t q = rest.find('?');
  std::string path = rest.substr(0, q);
  for (const auto& r : split(path, ',')) p.recipients.push_back(percentDecode(r, p.ok));
  if (q == std::string::npos) return p;
  for (const auto& field : split(rest.substr(q + 1), '&')) {
    std::size_t eq = field.find('=');
    if (eq == std::string::npos) {
      p.ok = false;
      continue;
    }
    p.fields.emplace_back(percentDecode(field.substr(0, eq), p.ok), percentDecode(field.substr(eq + 1), p.ok));
  }
  return p;
}

// Named rows: the names make the test names, the texts would not fit a line. A recipient's row
// may say what the URI carries instead: a phone number goes without its blanks, dots and
// parentheses.
struct Text {
  const char* name;
  std::string text;
  std::string carried = {};
  const std::string& read() const { return carried.empty() ? text : carried; }
};

inline const std::vector<Text> kRecipients = {
    {"international", "+15105550101"},
    {"blanks", "+49 170 1234567", "+491701234567"},
    {"dashes", "0049-170-123"},
    {"parentheses_dots", "+1 (555) 010.1", "+15550101"},
    {"blanks_dashes", "+44 7700-900 001", "+447700-900001"},
    {"words_with_blanks", "Home (1)"},
    {"blanks_alone", "  "},
    {"query", "12?body=evil"},
    {"ampersand", "1&body=2"},
    {"comma", "1,2"},
    {"semicolon", "1;2"},
    {"hash", "#1"},
    {"percent", "100%"},
    {"encoded_plus", "%2B1"},
    {"empty", ""},
    {"arabic_digits", "\xd9\xa0\xd9\xa1\xd9\xa2"},
};
inline const std::vector<Text> kBodies = {
    {"relay", "r2on"},
    {"parking", "Parked at Level -2 at 12:00:00 hrs\nLocation : , "},
    {"ampersand", "a&b=c"},
    {"query", "?x#y"},
    {"percent_plus", "100% + 5"},
    {"accents", "caf\xc3\xa9 \xc3\xbcn\xc3\xaf" "code"},
    {"emoji", "SOS \xf0\x9f\x9a\xa8 help"},
    {"line_ends", "line1\r\nline2\n"},
    {"fields", "body=x&to=1"},
    {"empty", ""},
    {"percent_escapes", "%41%"},
    {"blanks", "  blanks  "},
};

// A row of recipient times body is named by both.
inline std::string caseName(const std::tuple<Text, Text>& row) {
  return std::string(std::get<0>(row).name) + "_" + std::get<1>(row).name;
}

}  // namespace veyrol::test::sms_uri
