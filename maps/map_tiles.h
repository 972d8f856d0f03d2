#pragma once
// The rules the map's tile gate applies between the map plugin and the tile servers: which
// image is a tile at all (judged from its header, before anything decodes it), how a provider
// definition is rewritten so the plugin fetches only through the gate, and which addresses a
// definition lets the gate reach.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veyrol::display {

// A map tile is 256 or 512 pixels square; nothing a tile server sends legitimately is larger.
constexpr int kMaxTileSide = 512;
// A 512-square RGBA PNG stored without compression is about 1.05 MB; twice that is no tile.
constexpr std::size_t kMaxTileBytes = 2 * 1024 * 1024;
// A provider definition is a few hundred bytes of JSON.
constexpr std::size_t kMaxDefinitionBytes = 64 * 1024;

enum class TileHeader {
  NeedMore,    // the bytes so far do not yet tell
  Fits,        // a PNG or JPEG of at most kMaxTileSide on each side
  TooLarge,    // an image larger than any tile
  NotAnImage,  // neither PNG nor JPEG, or a damaged header
};

// Judges the first bytes of a tile (any prefix of the body, the whole body at the end).
TileHeader checkTileHeader(std::string_view bytes, int maxSide = kMaxTileSide);

// The parts of an absolute http(s) URL the gate compares; the host in lower case, the port
// filled in from the scheme.
struct UrlOrigin {
  std::string scheme, host;
  int port = 0;
  bool operator==(const UrlOrigin&) const = default;
};
std::optional<UrlOrigin> urlOrigin(std::string_view url);

// A redirect is followed only to the origin the definition names: another host would learn
// which area is viewed without any definition naming it.
bool sameOrigin(std::string_view url, std::string_view other);

// The tile URL of a template for one tile (%z, %x, %y in any order).
std::string fillTileTemplate(std::string_view urlTemplate, int z, int x, int y);

struct GatedDefinition {
  std::string json;             // what the plugin is given
  std::string upstreamTemplate; // where the gate fetches the tiles; empty: nowhere
  std::string problem;          // why there is no upstream (empty when there is one)
};

// Rewrites a provider definition so the plugin fetches its tiles at gateTemplate. A definition
// that could not be read (readError not empty), is not a JSON object, or has no http(s) template
// with a fixed host and all three placeholders still gives the plugin a whole definition, with no
// upstream behind it: a plugin short of a definition falls back to hosts of its own.
GatedDefinition gateDefinition(std::string_view body, std::string_view readError, const std::string& gateTemplate,
                               const std::string& fallbackId);

// The map types the plugin asks its repository for, and the two layers the gate serves.
bool isProviderName(std::string_view name);

struct GatePath {
  enum Kind { Definition, Tile } kind = Definition;
  std::string layer;  // "map" or "labels"
  std::string name;   // one of the provider names
  int z = 0, x = 0, y = 0;
};
// Reads "/repo/<layer>/<name>" and "/tile/<layer>/<name>/<z>/<x>/<y>"; anything else is no path
// of the gate.
std::optional<GatePath> parseGatePath(std::string_view path);

}  // namespace veyrol::display
