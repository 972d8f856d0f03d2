// The sms: URI handed to the desktop: whatever the recipient and the body hold, the URI reads
// back as exactly one recipient and one body, equal to them (a phone number without the blanks,
// dots and parentheses that lay it out).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/sms_uri.h"
#include "tests/base/sms_uri_cases.h"

namespace {
using veyrol::sms::smsUri;
using namespace veyrol::test::sms_uri;

class SmsUriTest : public testing::TestWithParam<std::tuple<Text, Text>> {};

TEST_P(SmsUriTest, ReadsBackAsOneRecipientAndOneBody) {
  const Text& recipient = std::get<0>(GetParam());
  const std::string& body = std::get<1>(GetParam()).text;
  const std::string uri = smsUri(recipient.text, body);

  Parsed p = parse(uri);
  ASSERT_TRUE(p.ok) << uri;
  ASSERT_EQ(p.recipients.size(), 1u) << uri;
  EXPECT_EQ(p.recipients[0], recipient.read()) << uri;
  ASSERT_EQ(p.fields.size(), 1u) << uri;
  EXPECT_EQ(p.fields[0].first, "body");
  EXPECT_EQ(p.fields[0].second, body) << uri;
}

INSTANTIATE_TEST_SUITE_P(RecipientsTimesBodies, SmsUriTest,
                         testing::Combine(testing::ValuesIn(kRecipients), testing::ValuesIn(kBodies)),
                         [](const auto& info) { return caseName(info.param); });

TEST(SmsUri, OnlyUnreservedCharactersStayUnencoded) {
  EXPECT_EQ(smsUri("Home (1)", "Hi there!"), "sms:Home%20%281%29?body=Hi%20there%21");
  EXPECT_EQ(smsUri("Az09-._~", "Az09-._~"), "sms:Az09-._~?body=Az09-._~");
  // The recipient's plus is literal, as in RFC 5724's examples; the body's is encoded, since a
  // query's "+" may be read as a blank.
  EXPECT_EQ(smsUri("+15105550101", "1+1"), "sms:+15105550101?body=1%2B1");
}

// The form chatty opens a conversation for, and RFC 5724's: no blank, dot or parenthesis in a
// number; dashes stay.
TEST(SmsUri, PhoneNumbersGoWithoutTheirLayout) {
  EXPECT_EQ(smsUri("+44 7700 900001", "x"), "sms:+447700900001?body=x");
  EXPECT_EQ(smsUri("+1 (555) 010.1", "x"), "sms:+15550101?body=x");
  EXPECT_EQ(smsUri("0049-170-123", "x"), "sms:0049-170-123?body=x");
  EXPECT_EQ(smsUri(std::vector<std::string>{"+44 7700 900001", "07700 900002"}, "x"),
            "sms:+447700900001,07700900002?body=x");
}

TEST(SmsUri, SeveralRecipientsAreJoinedWithCommasAfterEncoding) {
  std::string uri = smsUri(std::vector<std::string>{"+1", "2,3", ""}, "x");
  EXPECT_EQ(uri, "sms:+1,2%2C3,?body=x");
  Parsed p = parse(uri);
  EXPECT_THAT(p.recipients, testing::ElementsAre("+1", "2,3", ""));
}

}  // namespace
