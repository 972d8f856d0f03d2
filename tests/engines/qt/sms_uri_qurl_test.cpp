// The sms: URI as the Qt engine hands it to the desktop: Qt takes it strictly and gives back the
// same bytes, with the recipient as its path.
#include <gtest/gtest.h>

#include <QUrl>
#include <string>
#include <tuple>

#include "base/sms_uri.h"
#include "engines/qt/sms_uri.h"
#include "tests/base/sms_uri_cases.h"

namespace {
using namespace veyrol::test::sms_uri;

class SmsUriTest : public testing::TestWithParam<std::tuple<Text, Text>> {};

TEST_P(SmsUriTest, QtTakesTheUriAsItIs) {
  const std::string& recipient = std::get<0>(GetParam()).text;
  const std::string& carried = std::get<0>(GetParam()).read();
  const std::string& body = std::get<1>(GetParam()).text;
  const std::string uri = veyrol::qt::smsUri(recipient, body).toStdString();
  EXPECT_EQ(uri, veyrol::sms::smsUri(recipient, body));

  // What the desktop receives: Qt takes the URI strictly and gives back the same bytes.
  QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(uri), QUrl::StrictMode);
  ASSERT_TRUE(url.isValid()) << uri << ": " << url.errorString().toStdString();
  EXPECT_EQ(url.scheme(), "sms");
  EXPECT_EQ(url.toEncoded().toStdString(), uri);
  EXPECT_EQ(url.path(QUrl::FullyDecoded).toStdString(), carried);
}

INSTANTIATE_TEST_SUITE_P(RecipientsTimesBodies, SmsUriTest,
                         testing::Combine(testing::ValuesIn(kRecipients), testing::ValuesIn(kBodies)),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
