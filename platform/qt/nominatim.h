#pragma once
// Nominatim's answers read into lookup results, and its request URLs. No Qt network here, so
// the reading is tested on plain bytes.

#include <string>

#include "platform/api/location.h"

namespace veyrol::qt::nominatim {

// What came back for one request: the transport's error ("" when none), the HTTP status (0
// when no answer came), and the body.
struct Reply {
  std::string networkError;
  int httpStatus = 0;
  std::string body;
};

// base is the server's address without a trailing path ("https://nominatim.openstreetmap.org").
std::string reverseUrl(const std::string& base, double latitude, double longitude);
std::string searchUrl(const std::string& base, const std::string& text);

platform::NearestAddressResult readReverse(const Reply& reply);
platform::AddressSearchResult readSearch(const Reply& reply, const std::string& text);

}  // namespace veyrol::qt::nominatim
