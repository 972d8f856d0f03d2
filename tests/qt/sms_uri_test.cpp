// The sms: URI handed to the desktop: whatever the recipient and the body hold, the URI reads
// back as exactly one recipient and one body, equal to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrl>
#include <string>
#include <tuple>
#include <vector>

#include "platform/qt/sms_uri.h"

namespace {
using veyrol::qt::smsUri;

// A decoder of our own, so the test does not lean on the encoder's library.
std::string percentDecode(const std::string& in, bool& ok) {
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

std::vector<std::string> split(const std::string& s, char sep) {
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
Parsed parse(const std::string& uri) {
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

// Named rows: the names make the test names, the texts would not fit a line.
struct Text {
  const char* name;
  std::string text;
};

const std::vector<Text> kRecipients = {
    {"international", "+15105550101"},
    {"blanks", "+49 170 1234567"},
    {"dashes", "0049-170-123"},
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
const std::vector<Text> kBodies = {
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

class SmsUriTest : public testing::TestWithParam<std::tuple<Text, Text>> {};

TEST_P(SmsUriTest, ReadsBackAsOneRecipientAndOneBody) {
  const std::string& recipient = std::get<0>(GetParam()).text;
  const std::string& body = std::get<1>(GetParam()).text;
  const std::string uri = smsUri(recipient, body).toStdString();

  Parsed p = parse(uri);
  ASSERT_TRUE(p.ok) << uri;
  ASSERT_EQ(p.recipients.size(), 1u) << uri;
  EXPECT_EQ(p.recipients[0], recipient) << uri;
  ASSERT_EQ(p.fields.size(), 1u) << uri;
  EXPECT_EQ(p.fields[0].first, "body");
  EXPECT_EQ(p.fields[0].second, body) << uri;

  // What the desktop receives: Qt takes the URI strictly and gives back the same bytes.
  QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(uri), QUrl::StrictMode);
  ASSERT_TRUE(url.isValid()) << uri << ": " << url.errorString().toStdString();
  EXPECT_EQ(url.scheme(), "sms");
  EXPECT_EQ(url.toEncoded().toStdString(), uri);
  EXPECT_EQ(url.path(QUrl::FullyDecoded).toStdString(), recipient);
}

INSTANTIATE_TEST_SUITE_P(RecipientsTimesBodies, SmsUriTest,
                         testing::Combine(testing::ValuesIn(kRecipients), testing::ValuesIn(kBodies)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(SmsUri, OnlyUnreservedCharactersStayUnencoded) {
  EXPECT_EQ(smsUri("+1 (555) 0101", "Hi there!").toStdString(), "sms:+1%20%28555%29%200101?body=Hi%20there%21");
  EXPECT_EQ(smsUri("Az09-._~", "Az09-._~").toStdString(), "sms:Az09-._~?body=Az09-._~");
  // The recipient's plus is literal, as in RFC 5724's examples; the body's is encoded, since a
  // query's "+" may be read as a blank.
  EXPECT_EQ(smsUri("+15105550101", "1+1").toStdString(), "sms:+15105550101?body=1%2B1");
}

TEST(SmsUri, SeveralRecipientsAreJoinedWithCommasAfterEncoding) {
  std::string uri = smsUri(std::vector<std::string>{"+1", "2,3", ""}, "x").toStdString();
  EXPECT_EQ(uri, "sms:+1,2%2C3,?body=x");
  Parsed p = parse(uri);
  EXPECT_THAT(p.recipients, testing::ElementsAre("+1", "2,3", ""));
}

}  // namespace
