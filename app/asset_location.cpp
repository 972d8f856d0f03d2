/*
 * Finds the folder the images are read from: locateAssets collects the inputs from the process and
 * its environment, and chooseAssetDirectory takes the first candidate that qualifies.
 */
#include "app/asset_location.h"

#include <cstdlib>
#include <system_error>

namespace veyrol {

std::filesystem::path chooseAssetDirectory(const char* override, const std::filesystem::path& executable,
                                           const std::filesystem::path& builtIn) {
  if (override && *override) return override;
  if (!executable.empty()) {
    std::error_code ec;
    std::filesystem::path installed = executable.parent_path() / kInstalledAssetsFromExecutable;
    // With `ec` a failed lookup answers false instead of throwing. /opt/bin/veyrol gives
    // /opt/bin/../share/veyrol, returned as /opt/share/veyrol.
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal();
  }
  return builtIn;
}

std::filesystem::path locateAssets(const std::filesystem::path& builtIn) {
  // The real file, whatever link or relative path started it.
  std::error_code ec;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) executable.clear();
  return chooseAssetDirectory(std::getenv("VEYROL_ASSETS"), executable, builtIn);
}

}  // namespace veyrol
