#pragma once
// Where the app's images are (the folder holding images/, drawable-xhdpi/, Splash.jpg): an
// installed binary reads them from its own prefix, a binary in the build tree from the sources.

#include <filesystem>

namespace veyrol {

// The installed folder, relative to the folder of the executable.
inline constexpr const char* kInstalledAssetsFromExecutable = "../share/veyrol";

// VEYROL_ASSETS when set and not empty; else <exe dir>/../share/veyrol when that folder exists,
// so an installed copy never reaches into a source tree that may have changed or gone; else
// `builtIn`, the source tree the build was made from.
std::filesystem::path locateAssets(const std::filesystem::path& builtIn);

// The same choice on explicit inputs: `override` may be null, `executable` empty when unknown.
std::filesystem::path chooseAssetDirectory(const char* override, const std::filesystem::path& executable,
                                           const std::filesystem::path& builtIn);

}  // namespace veyrol
