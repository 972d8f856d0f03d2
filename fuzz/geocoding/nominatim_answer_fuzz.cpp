// Nominatim's answer reading on whatever bytes a server may send, under any HTTP status and
// transport error: it never throws, an error always says what went wrong, an address never
// holds an empty part, a found place is always a position on the globe, and nothing longer than
// the cap is read as an answer. The search text the same bytes would be goes into the URL
// percent-encoded and comes back whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/store/fuzz_support.h"
#include "maps/nominatim.h"

namespace {

using veyrol::fuzz::require;
namespace nominatim = veyrol::nominatim;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void checkSearchUrl(const std::string& text) {
  const std::string url = nominatim::searchUrl("http://h/", text);
  const std::string::size_type q = url.find("&q=");
  require(url.rfind("http://h/search?", 0) == 0 && q != std::string::npos, "the search URL keeps its form");
  std::string decoded;
  for (std::size_t i = q + 3; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '%') {
      require(i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0,
              "a percent sign starts an escape");
      decoded += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
      i += 2;
      continue;
    }
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    require(unreserved, "the text in the URL is percent-encoded");
    decoded += c;
  }
  require(decoded == text, "the search URL carries the text whole");
}

void checkPart(const std::optional<std::string>& part) {
  require(!part || !part->empty(), "an address part is either missing or says something");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks how the answer came; the rest is the body.
  static const int kStatuses[] = {200, 200, 200, 200, 301, 400, 404, 429, 500, 503, 0, 0};
  const uint8_t how = size > 0 ? data[0] : 0;
  nominatim::Reply reply;
  reply.httpStatus = kStatuses[how % (sizeof kStatuses / sizeof kStatuses[0])];
  if (reply.httpStatus == 0 || (how & 0x80)) reply.networkError = "Connection closed";
  if (size > 0) reply.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool overCap = reply.body.size() > nominatim::kMaxAnswerBytes;

  const veyrol::platform::NearestAddressResult nearest = nominatim::readReverse(reply);
  if (nearest.isError) {
    require(!nearest.errorMessage.empty(), "a failed lookup says why");
  } else {
    require(!overCap, "nothing over the cap is read");
    require(reply.networkError.empty() && reply.httpStatus < 400, "an address comes only with a good answer");
    checkPart(nearest.address.houseNumber);
    checkPart(nearest.address.street);
    checkPart(nearest.address.city);
    checkPart(nearest.address.postalCode);
  }

  const veyrol::platform::AddressSearchResult found = nominatim::readSearch(reply, reply.body.substr(0, 64));
  if (found.isError) {
    require(!found.errorMessage.empty(), "a failed search says why");
  } else {
    require(!overCap, "nothing over the cap is read");
    require(reply.networkError.empty() && reply.httpStatus < 400, "a place comes only with a good answer");
    require(std::isfinite(found.latitude) && found.latitude >= -90 && found.latitude <= 90, "a latitude on the globe");
    require(std::isfinite(found.longitude) && found.longitude >= -180 && found.longitude <= 180,
            "a longitude on the globe");
  }

  checkSearchUrl(reply.body.substr(0, 256));
  return 0;
}
