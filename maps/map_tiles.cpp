/*
 * Pure functions over text and bytes, with no I/O and no shared state, so they may be called in
 * any order. A provider definition is split in two: the JSON handed back names the gate as tile
 * address, while the real template is returned beside it, accepted only if a fixed host can be
 * read from it. A request path is parsed back into layer, name and tile numbers, the numbers that
 * a template is filled with. Image bodies are judged from a growing prefix, by signature first and
 * then by the size fields.
 */
#include "maps/map_tiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

namespace veyrol::display {

namespace {

using nlohmann::json;

// Plain char may be signed; the cast keeps 0xff at 255 instead of -1. These readers check no
// bounds, so callers compare with size() first.
unsigned byteAt(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
unsigned be16(std::string_view b, std::size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
unsigned long be32(std::string_view b, std::size_t i) {
  return static_cast<unsigned long>(be16(b, i)) << 16 | be16(b, i + 2);
}

// Whether the bytes so far agree with the start of a signature.
bool startsLike(std::string_view bytes, std::string_view signature) {
  // Only the shared length is compared, so a short prefix still matches: the single byte 0x89
  // agrees with the PNG signature and leads to NeedMore, not to a refusal.
  const std::size_t n = std::min(bytes.size(), signature.size());
  return bytes.substr(0, n) == signature.substr(0, n);
}

// A zero side counts as a damaged header. The limit itself fits: with maxSide 512, 512 x 512 is
// Fits and 513 x 1 is TooLarge.
TileHeader judge(unsigned long width, unsigned long height, int maxSide) {
  if (width == 0 || height == 0) return TileHeader::NotAnImage;
  const auto limit = static_cast<unsigned long>(maxSide);
  return width <= limit && height <= limit ? TileHeader::Fits : TileHeader::TooLarge;
}

constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpeg("\xff\xd8\xff", 3);

TileHeader checkPng(std::string_view b, int maxSide) {
  // The signature, then the IHDR chunk first of all: its length, its type, width and height.
  if (b.size() < 24) return TileHeader::NeedMore;
  // After the 8 signature bytes come the chunk length at 8, the type at 12, the width at 16 and
  // the height at 20, hence the 24 bytes asked for above.
  if (be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return TileHeader::NotAnImage;
  return judge(be32(b, 16), be32(b, 20), maxSide);
}

bool isFrameMarker(unsigned marker) {
  // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

TileHeader checkJpeg(std::string_view b, int maxSide) {
  // Walks the segments after SOI up to the frame header, which carries the size.
  std::size_t i = 2;
  for (;;) {
    if (i >= b.size()) return TileHeader::NeedMore;
    if (byteAt(b, i) != 0xff) return TileHeader::NotAnImage;
    while (i < b.size() && byteAt(b, i) == 0xff) ++i;  // fill bytes
    if (i >= b.size()) return TileHeader::NeedMore;
    const unsigned marker = byteAt(b, i++);
    // These markers stand alone. Reading a length after one would take the next marker's bytes for
    // a size.
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
    // The image data or its end before any frame header: no size to judge by.
    if (marker == 0xda || marker == 0xd9 || marker == 0x00) return TileHeader::NotAnImage;
    if (i + 2 > b.size()) return TileHeader::NeedMore;
    const unsigned length = be16(b, i);
    if (length < 2) return TileHeader::NotAnImage;
    if (isFrameMarker(marker)) {
      // Length, precision, then height and width.
      if (length < 7) return TileHeader::NotAnImage;
      if (i + 7 > b.size()) return TileHeader::NeedMore;
      // The frame header stores height before width, so the width is the later of the two offsets.
      return judge(be16(b, i + 5), be16(b, i + 3), maxSide);
    }
    // The length counts its own two bytes but not the marker. For FF E0 00 10 at offset 2, i is 4
    // here, and 4 + 16 = 20 is where the next 0xff must be. i may land beyond the prefix; the test
    // at the top of the loop then asks for more bytes.
    i += length;
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const std::array<std::string_view, 7> kProviderNames = {"street", "satellite", "cycle", "transit",
                                                        "night-transit", "terrain", "hiking"};

// Nine digits at most keep the value within a 32-bit int. from_chars accepts a minus sign and
// stops at the first character it can't use, hence the tests of out and end. "12a" fails although
// out already holds 12, so out counts only after true.
bool readInt(std::string_view s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

}  // namespace

TileHeader checkTileHeader(std::string_view bytes, int maxSide) {
  if (bytes.empty()) return TileHeader::NeedMore;
  if (startsLike(bytes, kPng)) return bytes.size() < kPng.size() ? TileHeader::NeedMore : checkPng(bytes, maxSide);
  if (startsLike(bytes, kJpeg)) return bytes.size() < kJpeg.size() ? TileHeader::NeedMore : checkJpeg(bytes, maxSide);
  return TileHeader::NotAnImage;
}

std::optional<UrlOrigin> urlOrigin(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  UrlOrigin o;
  o.scheme = lower(url.substr(0, colon));
  // The scheme's port is set first and replaced only by a written one, so an https URL with ":443"
  // and one without a port have equal origins.
  if (o.scheme == "http") o.port = 80;
  else if (o.scheme == "https") o.port = 443;
  else return std::nullopt;
  std::string_view rest = url.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User names ("a@b") make hosts look like others; templates never carry them.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  // An IPv6 host holds colons itself, so it is cut at "]". "[::1]:8080" gives the host "[::1]",
  // brackets kept, and leaves ":8080" for the port.
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':') return std::nullopt;
  } else {
    host = authority.substr(0, authority.find(':'));
    authority.remove_prefix(host.size());
  }
  if (host.empty()) return std::nullopt;
  // In both branches the remainder starts with ":". A bare ":" leaves no digits, which readInt
  // refuses.
  if (!authority.empty()) {  // ":port"
    int port = 0;
    if (!readInt(authority.substr(1), port) || port < 1 || port > 65535) return std::nullopt;
    o.port = port;
  }
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']' ||
          c == ':'))
      return std::nullopt;  // placeholders or escapes in the host: no fixed host
  o.host = lower(host);
  return o;
}

bool sameOrigin(std::string_view url, std::string_view other) {
  const auto a = urlOrigin(url), b = urlOrigin(other);
  return a && b && *a == *b;
}

std::string fillTileTemplate(std::string_view t, int z, int x, int y) {
  std::string out;
  out.reserve(t.size() + 16);
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A single pass, so inserted digits are not scanned again, and other sequences such as "%20"
    // are copied. "/%z/%x/%y.png" with z 3, x 4, y 2 becomes "/3/4/2.png".
    if (t[i] == '%' && i + 1 < t.size() && (t[i + 1] == 'z' || t[i + 1] == 'x' || t[i + 1] == 'y')) {
      out += std::to_string(t[i + 1] == 'z' ? z : t[i + 1] == 'x' ? x : y);
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

GatedDefinition gateDefinition(std::string_view body, std::string_view readError, const std::string& gateTemplate,
                               const std::string& fallbackId) {
  GatedDefinition out;
  // Stays an empty object when the body is unusable, so the fallbacks below still make a whole
  // definition.
  json given = json::object();
  if (!readError.empty()) {
    out.problem = std::string(readError);
  } else {
    // With exceptions off, broken JSON comes back as a discarded value, which is no object either:
    // one test covers both cases.
    json parsed = json::parse(body, nullptr, false);
    if (!parsed.is_object()) out.problem = "not a JSON object";
    else given = std::move(parsed);
  }
  if (out.problem.empty()) {
    const auto t = given.find("UrlTemplate");
    const std::string url = t != given.end() && t->is_string() ? t->get<std::string>() : std::string();
    if (url.empty()) out.problem = "no UrlTemplate";
    else if (!urlOrigin(url)) out.problem = "no http(s) address with a fixed host";
    else if (url.find("%z") == std::string::npos || url.find("%x") == std::string::npos ||
             url.find("%y") == std::string::npos)
      out.problem = "the UrlTemplate lacks %z, %x or %y";
    else out.upstreamTemplate = url;
  }
  // Everything the plugin needs, whatever the definition left out.
  json gated = given;
  gated["UrlTemplate"] = gateTemplate;
  // Tests the type, not just the presence: a MaximumZoomLevel given as the string "12" is replaced
  // by 19. Keys not named here pass through unchanged.
  const auto keep = [&](const char* key, json fallback, bool (json::*ok)() const noexcept) {
    const auto it = given.find(key);
    if (it == given.end() || !((*it).*ok)()) gated[key] = std::move(fallback);
  };
  keep("ImageFormat", "png", &json::is_string);
  keep("QImageFormat", "Indexed8", &json::is_string);
  keep("ID", fallbackId, &json::is_string);
  keep("MaximumZoomLevel", 19, &json::is_number_integer);
  keep("MapCopyRight", "", &json::is_string);
  keep("DataCopyRight", "", &json::is_string);
  // By default dump throws on invalid UTF-8; replace writes a substitute character instead.
  out.json = gated.dump(-1, ' ', false, json::error_handler_t::replace);
  return out;
}

bool isProviderName(std::string_view name) {
  return std::find(kProviderNames.begin(), kProviderNames.end(), name) != kProviderNames.end();
}

std::optional<GatePath> parseGatePath(std::string_view path) {
  std::array<std::string_view, 7> parts{};
  std::size_t count = 0;
  if (path.empty() || path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  while (true) {
    if (count == parts.size()) return std::nullopt;
    const std::size_t slash = path.find('/');
    // Empty parts are kept and counted, so "/repo/map/street/" has four parts and is refused
    // below.
    parts[count++] = path.substr(0, slash);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  GatePath p;
  if (count < 3 || (parts[1] != "map" && parts[1] != "labels") || !isProviderName(parts[2])) return std::nullopt;
  p.layer = std::string(parts[1]);
  p.name = std::string(parts[2]);
  if (parts[0] == "repo" && count == 3) return p;
  if (parts[0] != "tile" || count != 6) return std::nullopt;
  p.kind = GatePath::Tile;
  if (!readInt(parts[3], p.z) || !readInt(parts[4], p.x) || !readInt(parts[5], p.y) || p.z > 30) return std::nullopt;
  return p;
}

}  // namespace veyrol::display
