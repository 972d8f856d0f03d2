// The tile gate's rules on any bytes a server or a repository may send: a tile header's verdict
// never changes once the bytes so far decide it (the gate judges a tile as it arrives); a
// definition, whatever it holds, gives the plugin a whole JSON object that fetches only through
// the gate, and an upstream only with a fixed http(s) host and all three placeholders; a path is
// the gate's only when it names a layer and a provider, with a tile's numbers in range.

#include "fuzz/store/fuzz_support.h"
#include "maps/map_tiles.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace veyrol::display;
using veyrol::fuzz::require;

void checkHeader(std::string_view bytes, int maxSide) {
  const TileHeader whole = checkTileHeader(bytes, maxSide);
  // Every prefix that already decides must decide as the whole body does; only a few prefixes
  // are tried on long inputs, so a run stays quick.
  const std::size_t step = bytes.size() > 4096 ? bytes.size() / 64 : 1;
  for (std::size_t n = 0; n <= bytes.size(); n += step) {
    const TileHeader part = checkTileHeader(bytes.substr(0, n), maxSide);
    if (part != TileHeader::NeedMore) require(part == whole, "a decided prefix decides the whole body");
  }
}

void checkDefinition(std::string_view body) {
  const std::string gate = "http://127.0.0.1:1/tile/map/street/%z/%x/%y";
  const GatedDefinition out = gateDefinition(body, "", gate, "fallback");
  const nlohmann::json given = nlohmann::json::parse(out.json, nullptr, false);
  require(given.is_object(), "the plugin gets a JSON object");
  require(given.value("UrlTemplate", std::string()) == gate, "the plugin fetches only through the gate");
  for (const char* key : {"ImageFormat", "QImageFormat", "ID", "MapCopyRight", "DataCopyRight"})
    require(given.contains(key) && given[key].is_string(), "every text the plugin needs is there");
  require(given.contains("MaximumZoomLevel") && given["MaximumZoomLevel"].is_number_integer(), "a zoom level");
  require(out.upstreamTemplate.empty() != out.problem.empty(), "an upstream or a problem, never both");
  if (!out.upstreamTemplate.empty()) {
    const auto origin = urlOrigin(out.upstreamTemplate);
    require(origin.has_value(), "an upstream has a fixed http(s) host");
    require(sameOrigin(out.upstreamTemplate, out.upstreamTemplate), "an upstream is its own origin");
    const std::string filled = fillTileTemplate(out.upstreamTemplate, 3, 4, 5);
    require(sameOrigin(filled, out.upstreamTemplate), "a filled template stays on its host");
  }
  // A definition that could not be read gives a whole one all the same, with no upstream.
  const GatedDefinition unread = gateDefinition(body, "refused", gate, "fallback");
  require(unread.upstreamTemplate.empty() && unread.problem == "refused", "an unread definition has no upstream");
}

void checkPath(std::string_view path) {
  const auto parsed = parseGatePath(path);
  if (!parsed) return;
  require(parsed->layer == "map" || parsed->layer == "labels", "a layer of the gate");
  require(isProviderName(parsed->name), "a provider name");
  if (parsed->kind == GatePath::Tile)
    require(parsed->z >= 0 && parsed->z <= 30 && parsed->x >= 0 && parsed->y >= 0, "a tile's numbers in range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkHeader(bytes, kMaxTileSide);
  checkHeader(bytes, 1);
  checkDefinition(bytes);
  checkPath(bytes);
  if (const auto origin = urlOrigin(bytes)) {
    require(origin->port >= 1 && origin->port <= 65535, "a port in range");
    require(sameOrigin(bytes, bytes), "an address is its own origin");
  }
  return 0;
}
