#pragma once
// Where the map view's tiles come from and where they are kept, as plain paths and text, so
// they are tested without an engine: the tile plugins' two repository addresses, and the tile
// cache's folder. The Qt engine asks the platform for the cache root and hands the results on.

#include <filesystem>
#include <string>
#include <string_view>

namespace veyrol::maps {

// The two repository addresses the plugins are given, each ending in "/".
struct ProviderAddresses {
  std::string base, labels;
};

// providers: a URL, or a folder (empty: the map-providers folder of the assets), which becomes
// a file:// URL of its absolute path; the labels layer lives under "labels/".
ProviderAddresses providerAddresses(const std::string& providers, const std::filesystem::path& assetDirectory);

// "file://" and the path, percent-encoded as a URL's path is: what a path may hold as it is
// (letters, digits, "-._~!$&'()*+,;=:@/[]") stays, every other byte is encoded.
std::string fileUrl(const std::filesystem::path& absolutePath);

// Where the tiles are kept: the configured folder as given, else Veyrol/tiles under the cache
// root for the app's own providers (providers empty) and a folder of its own there for any other,
// named by the first 16 hex digits of the SHA-256 of its base address: the plugin keys its cache
// by map type only, so tiles of one provider would show for another's.
std::filesystem::path tileCacheFolder(const std::filesystem::path& configured, const std::filesystem::path& cacheRoot,
                                      const std::string& providers, const ProviderAddresses& addresses);

// SHA-256 of the bytes, as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace veyrol::maps
