// The Nominatim client: how answers read into lookup results, the requests it sends, and the
// client on the engine against a loopback stub and a closed port.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>
#include <optional>

#include "base/number_text.h"
#include "platform/qt/nominatim.h"
#include "platform/qt/qt_window.h"
#include "tests/qt/qt_wait.h"
#include "tests/qt/loopback_http.h"

namespace {
using namespace veyrol;
using qt::nominatim::Reply;
using qt::testing_http::LoopbackHttp;
using qt::testing_http::Request;
using qt::testing_http::Response;

// One row of the table below. Reply's braces hold the transport's error text, the HTTP status (0
// when no answer came) and the body, in that order.
struct ReverseCase {
  const char* name;
  Reply reply;
  // "error: MESSAGE", or the four parts as house|street|city|postal ("-" for a missing one).
  std::string expected;
};

// Flattens a result into one line, so a single comparison covers the error flag and the four
// parts. A missing part prints as "-" and a present but empty one as nothing, which keeps the two
// apart: a reply with just the city Bonn gives "-|-|Bonn|-".
std::string summary(const platform::NearestAddressResult& r) {
  if (r.isError) return "error: " + r.errorMessage;
  auto part = [](const std::optional<std::string>& s) { return s ? *s : std::string("-"); };
  return part(r.address.houseNumber) + "|" + part(r.address.street) + "|" + part(r.address.city) + "|" +
         part(r.address.postalCode);
}

// The rows fix which source wins. An error message in the body beats the HTTP status, the status
// is named when the body is empty, and the transport's text is used when the status is 0. Among
// the address members, city beats town and road beats pedestrian.
TEST(NominatimReading, ReverseAnswers) {
  const ReverseCase cases[] = {
      {"full address", {"", 200, R"({"address":{"house_number":"12a","road":"Unter den Linden","city":"Berlin","postcode":"10117","country":"Deutschland"}})"},
       "12a|Unter den Linden|Berlin|10117"},
      {"a town and a pedestrian street", {"", 200, R"({"address":{"pedestrian":"Marktplatz","town":"Weilheim"}})"}, "-|Marktplatz|Weilheim|-"},
      {"a village and a footway", {"", 200, R"({"address":{"footway":"Uferweg","village":"Seeshaupt","postcode":"82402"}})"}, "-|Uferweg|Seeshaupt|82402"},
      {"a hamlet only", {"", 200, R"({"address":{"hamlet":"Aising"}})"}, "-|-|Aising|-"},
      {"the city wins over the town", {"", 200, R"({"address":{"town":"T","city":"C","road":"R","pedestrian":"P"}})"}, "-|R|C|-"},
      {"empty texts count as missing", {"", 200, R"({"address":{"road":"","city":"Bonn"}})"}, "-|-|Bonn|-"},
      {"no data there", {"", 200, R"({"error":"Unable to geocode"})"}, "error: Unable to geocode"},
      {"error object with an HTTP error", {"Bad Request", 400, R"({"error":{"code":400,"message":"Parameter 'lat' must be a number."}})"},
       "error: Parameter 'lat' must be a number."},
      {"HTTP error without a body", {"Service Unavailable", 503, ""}, "error: The geocoder answered HTTP 503"},
      {"connection refused", {"Connection refused", 0, ""}, "error: Connection refused"},
      {"empty answer", {"", 200, "  \n"}, "error: The geocoder sent an empty answer"},
      {"not JSON", {"", 200, "<html>busy</html>"}, "error: The geocoder's answer could not be read"},
      {"an array", {"", 200, "[]"}, "error: The geocoder's answer could not be read"},
      {"no address member", {"", 200, R"({"place_id":1})"}, "error: No address is known for this place"},
      {"a house number as a number", {"", 200, R"({"address":{"house_number":7,"road":"A"}})"}, "7|A|-|-"},
      {"nested far too deep", {"", 200, std::string(100000, '[') + std::string(100000, ']')},
       "error: The geocoder's answer could not be read"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the rows share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary(qt::nominatim::readReverse(c.reply)), c.expected);
  }
}

// The same for a search: the error, or latitude and longitude with one blank between them, written
// by numberText so that the expected texts do not depend on the locale.
std::string summary(const platform::AddressSearchResult& r) {
  if (r.isError) return "error: " + r.errorMessage;
  return numberText(r.latitude) + " " + numberText(r.longitude);
}

// Positions may come as strings or as numbers. Text that is no number, "nan" and a latitude of 91,
// past the pole at 90, end in the same error, so no unusable position gets to the caller.
TEST(NominatimReading, SearchAnswers) {
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;
  };
  const Case cases[] = {
      {"first hit", {"", 200, R"([{"lat":"52.5170365","lon":"13.3888599","display_name":"Berlin"},{"lat":"1","lon":"2"}])"},
       "52.5170365 13.3888599"},
      {"numbers instead of strings", {"", 200, R"([{"lat":-33.8688,"lon":151.2093}])"}, "-33.8688 151.2093"},
      {"no hit", {"", 200, "[]"}, "error: No place found for \"Nowhere 1\""},
      {"server error reply", {"", 200, R"({"error":"Unable to geocode"})"}, "error: Unable to geocode"},
      {"a position that is not a number", {"", 200, R"([{"lat":"north","lon":"13"}])"},
       "error: The geocoder's answer has no usable position"},
      {"a position out of range", {"", 200, R"([{"lat":"91","lon":"13"}])"}, "error: The geocoder's answer has no usable position"},
      {"not a number at all", {"", 200, R"([{"lat":"nan","lon":"13"}])"}, "error: The geocoder's answer has no usable position"},
      {"timeout", {"Operation canceled", 0, ""}, "error: Operation canceled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The searched text is passed for each row but shows up just in the no-hit message, which
    // quotes it.
    EXPECT_EQ(summary(qt::nominatim::readSearch(c.reply, "Nowhere 1")), c.expected);
  }
}

TEST(NominatimRequests, PositionInTheAppsNumberFormAndTextEncoded) {
  // More digits than Qt's osm geocoding would send (6 significant).
  EXPECT_EQ(qt::nominatim::reverseUrl("https://n.example/", 48.1372635, -11.57548),
            "https://n.example/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=48.1372635&lon=-11.57548");
  EXPECT_EQ(qt::nominatim::reverseUrl("http://127.0.0.1:9", 0, 0),
            "http://127.0.0.1:9/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=0&lon=0");
  // "+" and "&" stay part of the text; a space is not a "+".
  EXPECT_EQ(qt::nominatim::searchUrl("http://h", "Straße 1+2 & Co"),
            "http://h/search?format=jsonv2&addressdetails=1&limit=1&q=Stra%C3%9Fe%201%2B2%20%26%20Co");
}

// ---- the client on the engine ------------------------------------------------------------

class GeocoderTest : public testing::Test {
 protected:
  // Builds the window with its geocoder pointed at the given address. A test calls this after its
  // stub listens, because the stub's port is part of the address. The window is not shown: the
  // lookups need the engine and the event loop, not a frame.
  void start(const QString& geocoderUrl) {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.geocoderUrl = geocoderUrl.toStdString();
    window_ = std::make_unique<qt::QtWindow>(options);
  }
  platform::Geocoder& geocoder() { return *window_->engine().services().geocoder; }

  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
};

TEST_F(GeocoderTest, ReverseLookupReadsTheStubsAddressLater) {
  LoopbackHttp stub([](const Request& r) -> Response {
    // A request to a wrong path gets a 404, so it shows up as an error and not as the expected
    // address.
    if (r.path() != "/reverse") return {404, "text/plain", ""};
    return {200, "application/json",
            R"({"display_name":"x","address":{"house_number":"5","road":"Marienplatz","city":"München","postcode":"80331"}})"};
  });
  ASSERT_TRUE(stub.listen());
  start(stub.url());
  std::optional<platform::NearestAddressResult> result;
  // The subscription has to be kept in a variable, because dropping it cancels the lookup. It is
  // declared after the result its callback writes to, so it is destroyed first if an assertion
  // ends the test early.
  platform::Subscription lookup = geocoder().nearestAddress(48.1373968, 11.5754942,
                                                            [&](const platform::NearestAddressResult& r) { result = r; });
  EXPECT_FALSE(result) << "never inside the call that asked";
  ASSERT_EVENTUALLY(result.has_value());
  EXPECT_EQ(summary(*result), "5|Marienplatz|München|80331");

  ASSERT_EQ(stub.requests().size(), 1u);
  const Request& sent = stub.requests()[0];
  QUrlQuery query(QUrl(QString::fromUtf8(sent.target)));
  // Nine significant digits come through unrounded; six would give 48.1374.
  EXPECT_EQ(query.queryItemValue("lat"), "48.1373968");
  EXPECT_EQ(query.queryItemValue("lon"), "11.5754942");
  EXPECT_EQ(query.queryItemValue("addressdetails"), "1");
  EXPECT_EQ(query.queryItemValue("format"), "jsonv2");
  // Two adjacent string literals are joined here, so the version macro must expand to a quoted
  // string.
  EXPECT_EQ(sent.headers.value("user-agent"), "Veyrol/" VEYROL_VERSION);
  // Once the answer is delivered, the subscription ends by itself.
  EXPECT_FALSE(lookup.active());
}

TEST_F(GeocoderTest, SearchFindsThePlaceAndANoHitIsAnError) {
  LoopbackHttp stub([](const Request& r) -> Response {
    QUrlQuery query(QUrl(QString::fromUtf8(r.target)));
    if (r.path() != "/search") return {404, "text/plain", ""};
    // The query is compared fully decoded, so the encoded blank in the request matches the plain
    // one here.
    if (query.queryItemValue("q", QUrl::FullyDecoded) == "Zugspitze 1") return {200, "application/json", R"([{"lat":"47.4210","lon":"10.9854"}])"};
    return {200, "application/json", "[]"};
  });
  ASSERT_TRUE(stub.listen());
  start(stub.url());
  std::optional<platform::AddressSearchResult> found, none;
  // Both lookups are under way together, and each answer must reach its own callback. The stub
  // gives a hit for the first text and an empty list for the other.
  auto a = geocoder().search("Zugspitze 1", [&](const platform::AddressSearchResult& r) { found = r; });
  auto b = geocoder().search("", [&](const platform::AddressSearchResult& r) { none = r; });
  ASSERT_EVENTUALLY(found.has_value() && none.has_value());
  // The stub's "47.4210" loses its last zero because the position is read as a number and written
  // again.
  EXPECT_EQ(summary(*found), "47.421 10.9854");
  EXPECT_EQ(summary(*none), "error: No place found for \"\"");
}

TEST_F(GeocoderTest, AClosedPortIsAnErrorWithTheReason) {
  quint16 port = 0;
  {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. It has to be read while the server still listens,
    // since a closed server reports 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }  // closed again: nothing listens there
  start(QStringLiteral("http://127.0.0.1:%1").arg(port));
  std::optional<platform::NearestAddressResult> result;
  auto lookup = geocoder().nearestAddress(1, 2, [&](const platform::NearestAddressResult& r) { result = r; });
  ASSERT_EVENTUALLY(result.has_value());
  // With no HTTP answer at all, the message is the transport's own text, as in the status 0 row of
  // the reading tests.
  EXPECT_EQ(summary(*result), "error: Connection refused");
}

// Shows that letting go of the subscription is enough to cancel. As a missing callback cannot be
// waited for, the test waits for things that come after the moment it would have run.
TEST_F(GeocoderTest, ADroppedLookupNeverCallsBack) {
  LoopbackHttp stub([](const Request&) -> Response { return {200, "application/json", R"([{"lat":"1","lon":"2"}])"}; });
  ASSERT_TRUE(stub.listen());
  start(stub.url());
  bool called = false;
  // The engine's own geocoder object is used here for its count of pending lookups.
  auto& engineGeocoder = window_->engine().geocoder();
  {
    // The subscription dies at the closing brace, before the event loop has run and so before an
    // answer can be delivered.
    auto dropped = geocoder().search("x", [&](const platform::AddressSearchResult&) { called = true; });
  }
  // A second lookup after it: once its answer is in, the first one's would have been too.
  std::optional<platform::AddressSearchResult> later;
  auto kept = geocoder().search("y", [&](const platform::AddressSearchResult& r) { later = r; });
  ASSERT_EVENTUALLY(later.has_value());
  // The later answer alone would leave room for the first to arrive out of order; a count of zero
  // rules that out.
  ASSERT_EVENTUALLY(engineGeocoder.pending() == 0);
  EXPECT_FALSE(called);
}

}  // namespace
