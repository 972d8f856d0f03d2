#pragma once
// Nominatim's answers read into lookup results, and its request URLs: plain bytes in and out,
// no network here, so the reading is tested and fuzzed on bytes alone.

#include <cstddef>
#include <string>

#include "services/location.h"

namespace veyrol::nominatim {

// What came back for one request: the transport's error ("" when none), the HTTP status (0
// when no answer came), and the body.
struct Reply {
  std::string networkError;
  int httpStatus = 0;
  std::string body;
};

// An answer bigger than this is not a Nominatim answer; the client stops reading there.
inline constexpr std::size_t kMaxAnswerBytes = 2 * 1024 * 1024;

// The client's own reasons for a lookup that ended without an answer.
inline constexpr const char* kAnswerTooLong = "The geocoder's answer was too long";
inline constexpr const char* kNoAnswerInTime = "The geocoder did not answer in time";
inline constexpr const char* kSentElsewhere = "The geocoder sent the lookup on to another server";
inline constexpr const char* kCompressedAnswer = "The geocoder sent a compressed answer, which was not asked for";

// base is the server's address without a trailing path ("https://nominatim.openstreetmap.org").
std::string reverseUrl(const std::string& base, double latitude, double longitude);
std::string searchUrl(const std::string& base, const std::string& text);

platform::NearestAddressResult readReverse(const Reply& reply);
platform::AddressSearchResult readSearch(const Reply& reply, const std::string& text);

}  // namespace veyrol::nominatim
