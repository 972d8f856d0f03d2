// Nominatim's answers read into lookup results, and the requests the client sends: plain bytes,
// as they come from any server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/number_text.h"
#include "maps/nominatim.h"

namespace {
using namespace veyrol;
using nominatim::Reply;

// Canned replies, each made of an error text, an HTTP status and a body, go through readReverse
// and readSearch, and the request addresses are compared as plain text, so no network is involved.
// The summary overloads flatten a result into one line, which lets a single comparison per row
// cover success and failure alike. The error messages are compared word for word, so rewording one
// means changing its row too.
struct ReverseCase {
  const char* name;
  Reply reply;
  // "error: MESSAGE", or the four parts as house|street|city|postal ("-" for a missing one).
  std::string expected;
};

std::string summary(const platform::NearestAddressResult& r) {
  // The error flag decides alone; address parts left in a failed result would go unnoticed.
  if (r.isError) return "error: " + r.errorMessage;
  // An empty but present text would show as nothing between the bars, so "-" proves that the part
  // is really absent.
  auto part = [](const std::optional<std::string>& s) { return s ? *s : std::string("-"); };
  return part(r.address.houseNumber) + "|" + part(r.address.street) + "|" + part(r.address.city) + "|" +
         part(r.address.postalCode);
}

TEST(NominatimReading, ReverseAnswers) {
  // The server's own message wins over the HTTP status, the status over the transport's text, and
  // that text is used when the status is 0. City beats town and road beats pedestrian whatever
  // their order in the JSON. The row over the cap holds valid JSON padded with blanks, so only its
  // length can make it fail. The 100000 nested brackets are well formed too and must be refused
  // for their depth.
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
      {"error object with an empty message", {"Bad Request", 400, R"({"error":{"code":400,"message":""}})"},
       "error: The geocoder reported an error"},
      {"HTTP error without a body", {"Service Unavailable", 503, ""}, "error: The geocoder answered HTTP 503"},
      {"connection refused", {"Connection refused", 0, ""}, "error: Connection refused"},
      {"empty answer", {"", 200, "  \n"}, "error: The geocoder sent an empty answer"},
      {"not JSON", {"", 200, "<html>busy</html>"}, "error: The geocoder's answer could not be read"},
      {"an array", {"", 200, "[]"}, "error: The geocoder's answer could not be read"},
      {"no address member", {"", 200, R"({"place_id":1})"}, "error: No address is known for this place"},
      {"a house number as a number", {"", 200, R"({"address":{"house_number":7,"road":"A"}})"}, "7|A|-|-"},
      {"longer than the cap, however it came",
       {"", 200, R"({"address":{"road":"A"}})" + std::string(nominatim::kMaxAnswerBytes, ' ')},
       "error: The geocoder's answer was too long"},
      {"nested far too deep", {"", 200, std::string(100000, '[') + std::string(100000, ']')},
       "error: The geocoder's answer could not be read"},
  };
  // The rows share one test, so the trace names the failing one, and EXPECT lets the rest still
  // run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary(nominatim::readReverse(c.reply)), c.expected);
  }
}

std::string summary(const platform::AddressSearchResult& r) {
  if (r.isError) return "error: " + r.errorMessage;
  // Latitude comes first, and comparing as text shows whether any digit of the answer was lost.
  return numberText(r.latitude) + " " + numberText(r.longitude);
}

TEST(NominatimReading, SearchAnswers) {
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;
  };
  // Only the first hit is used; the second one in the first row would give "1 2". An empty array
  // means no place here, though the reverse lookup calls it unreadable. "nan" has a row of its own
  // because common number parsers accept it, and 91 is refused because latitude ends at 90.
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
    // The searched text is needed for the message when nothing was found, which quotes it.
    EXPECT_EQ(summary(nominatim::readSearch(c.reply, "Nowhere 1")), c.expected);
  }
}

// The first base ends in a slash and the others do not, yet one slash stands before the path in
// each result. Text is encoded byte by byte as UTF-8, so ß becomes %C3%9F. An unencoded & would
// end the q parameter early, and an unencoded + could be read as a blank.
TEST(NominatimRequests, PositionInTheAppsNumberFormAndTextEncoded) {
  // More digits than Qt's osm geocoding would send (6 significant).
  EXPECT_EQ(nominatim::reverseUrl("https://n.example/", 48.1372635, -11.57548),
            "https://n.example/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=48.1372635&lon=-11.57548");
  // Whole numbers are written without a decimal point, so 0 stays "0".
  EXPECT_EQ(nominatim::reverseUrl("http://127.0.0.1:9", 0, 0),
            "http://127.0.0.1:9/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=0&lon=0");
  // "+" and "&" stay part of the text; a space is not a "+".
  EXPECT_EQ(nominatim::searchUrl("http://h", "Straße 1+2 & Co"),
            "http://h/search?format=jsonv2&addressdetails=1&limit=1&q=Stra%C3%9Fe%201%2B2%20%26%20Co");
}

}  // namespace
