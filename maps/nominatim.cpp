/*
 * Builds the request URLs for a Nominatim geocoder and turns its replies into address and position
 * results; sending the request is left to the caller. Both readers pass the reply through body
 * first, which either returns parsed JSON or marks the result as failed with a message, in which
 * case they return at once. Only then do they pick out their own fields, so a result's values
 * count only while isError is not set.
 */
#include "maps/nominatim.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/number_text.h"

namespace veyrol::nominatim {

namespace {
using nlohmann::json;

// Works byte by byte, so UTF-8 text is encoded as URLs expect: "é" becomes "%C3%A9". A "&" becomes
// "%26" and stays part of the query. The unsigned loop variable keeps c >> 4 within 0 to 15 for
// bytes above 0x7f.
std::string percentEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The paths added later start with "/", so a base with or without trailing slashes gives the same
// URL.
std::string trimmedBase(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Only the top levels matter; anything nested deeper is dropped while parsing, so an answer
// built to be deep costs nothing later.
std::optional<json> parse(const std::string& body) {
  // The last argument turns off exceptions for syntax errors; malformed text comes back as a
  // discarded value instead.
  json doc = json::parse(
      body, [](int depth, json::parse_event_t, json&) { return depth <= 8; }, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

// Nominatim sends {"error": "Unable to geocode"}, or {"error": {"code": .., "message": ..}}.
std::optional<std::string> errorOf(const json& doc) {
  if (!doc.is_object()) return std::nullopt;
  auto it = doc.find("error");
  if (it == doc.end()) return std::nullopt;
  if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  if (it->is_object()) {
    auto message = it->find("message");
    if (message != it->end() && message->is_string() && !message->get_ref<const std::string&>().empty())
      return message->get<std::string>();
  }
  // An "error" key of any other shape, even null or an empty string, still counts as a failure and
  // gets this general message.
  return std::string("The geocoder reported an error");
}

// The names are tried in order of preference, and an empty string falls through to the next one. A
// number is accepted as well and turned into text.
std::optional<std::string> text(const json& object, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto it = object.find(name);
    if (it == object.end()) continue;
    if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
    if (it->is_number()) return numberText(it->get<double>());
  }
  return std::nullopt;
}

// Coordinates come as strings ("52.5170365"), or as numbers from some servers.
std::optional<double> coordinate(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  double value = 0;
  // The whole string must be a number, so "52.5N" is refused. from_chars ignores the locale, so
  // the decimal separator is always a point.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

template <typename Result>
bool failed(Result& result, std::string message) {
  result.isError = true;
  result.errorMessage = std::move(message);
  return true;
}

// The transport's error, the server's own error reply (which may come with an HTTP error),
// an HTTP error, or an empty or unreadable answer.
template <typename Result>
std::optional<json> body(const Reply& reply, Result& result) {
  // Without a status there was no HTTP answer to look into. A network error that comes with a
  // status waits until the body has been searched for the server's own message.
  if (!reply.networkError.empty() && reply.httpStatus == 0) {
    failed(result, reply.networkError);
    return std::nullopt;
  }
  // Tested before the body is scanned or parsed, so an oversized answer costs neither.
  if (reply.body.size() > kMaxAnswerBytes) {
    failed(result, kAnswerTooLong);
    return std::nullopt;
  }
  std::optional<json> doc;
  if (reply.body.find_first_not_of(" \t\r\n") != std::string::npos) {
    // Syntax errors don't throw here, but running out of memory still does; that is then reported
    // as an unreadable answer.
    try {
      doc = parse(reply.body);
    } catch (const std::exception&) {
      doc.reset();
    }
  }
  if (doc) {
    // Comes before the status test because the server's text says more: a 404 with {"error":
    // "Unable to geocode"} reports that text, not the number.
    if (auto error = errorOf(*doc)) {
      failed(result, *error);
      return std::nullopt;
    }
  }
  if (reply.httpStatus >= 400) {
    failed(result, "The geocoder answered HTTP " + std::to_string(reply.httpStatus));
    return std::nullopt;
  }
  // Even a body that parsed is refused here, since the transport reported a failure along with the
  // status.
  if (!reply.networkError.empty()) {
    failed(result, reply.networkError);
    return std::nullopt;
  }
  if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos) {
    failed(result, "The geocoder sent an empty answer");
    return std::nullopt;
  }
  if (!doc) {
    failed(result, "The geocoder's answer could not be read");
    return std::nullopt;
  }
  return doc;
}
}  // namespace

std::string reverseUrl(const std::string& base, double latitude, double longitude) {
  return trimmedBase(base) + "/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=" + numberText(latitude) +
         "&lon=" + numberText(longitude);
}

std::string searchUrl(const std::string& base, const std::string& query) {
  // limit=1 matches readSearch, which looks at the first hit only.
  return trimmedBase(base) + "/search?format=jsonv2&addressdetails=1&limit=1&q=" + percentEncoded(query);
}

platform::NearestAddressResult readReverse(const Reply& reply) {
  platform::NearestAddressResult result;
  std::optional<json> doc = body(reply, result);
  if (!doc) return result;
  if (!doc->is_object()) {
    failed(result, "The geocoder's answer could not be read");
    return result;
  }
  auto address = doc->find("address");
  // An empty address object is an error, but one holding none of the names below is a success with
  // all four fields unset.
  if (address == doc->end() || !address->is_object() || address->empty()) {
    failed(result, "No address is known for this place");
    return result;
  }
  result.address.houseNumber = text(*address, {"house_number"});
  result.address.street = text(*address, {"road", "pedestrian", "footway"});
  result.address.city = text(*address, {"city", "town", "village", "hamlet"});
  result.address.postalCode = text(*address, {"postcode"});
  return result;
}

platform::AddressSearchResult readSearch(const Reply& reply, const std::string& query) {
  platform::AddressSearchResult result;
  std::optional<json> doc = body(reply, result);
  if (!doc) return result;
  // Points into doc, which has to stay alive and unchanged while hit is used. An empty array
  // leaves it null, which means no place was found.
  const json* hit = nullptr;
  if (doc->is_array() && !doc->empty()) hit = &doc->front();
  if (doc->is_object()) hit = &*doc;  // a server answering with one place
  if (!hit || !hit->is_object()) {
    failed(result, "No place found for \"" + query + "\"");
    return result;
  }
  auto latitude = coordinate(*hit, "lat");
  auto longitude = coordinate(*hit, "lon");
  // NaN compares false with every limit, so the range tests alone would let it through; from_chars
  // does read "nan". The limits themselves, 90 and 180, are valid.
  if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude) || *latitude < -90 || *latitude > 90 || *longitude < -180 || *longitude > 180) {
    failed(result, "The geocoder's answer has no usable position");
    return result;
  }
  result.latitude = *latitude;
  result.longitude = *longitude;
  return result;
}

}  // namespace veyrol::nominatim
