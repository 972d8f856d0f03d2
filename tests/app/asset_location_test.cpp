// Where the binary looks for its images: the environment's folder first, then the installed
// folder beside the executable, then the source tree it was built from.

#include "app/asset_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace veyrol {
namespace {

namespace fs = std::filesystem;

// prefix/bin/veyrol with prefix/share/veyrol; a second prefix whose share/veyrol is a file.
class AssetLocationTest : public ::testing::Test {
 protected:
  AssetLocationTest() {
    fs::create_directories(dir / "prefix/bin");
    fs::create_directories(dir / "prefix/share/veyrol/images");
    fs::create_directories(dir / "bare/bin");
    fs::create_directories(dir / "odd/bin");
    fs::create_directories(dir / "odd/share");
    std::ofstream(dir / "odd/share/veyrol") << "not a folder";
  }

  test::TempDir dir{"veyrol-assets"};
  const fs::path builtIn = "/src/veyrol";
};

TEST_F(AssetLocationTest, ChoosesTheFirstFolderThatApplies) {
  const std::string env = (dir / "mine").string();
  struct Case {
    const char* name;
    const char* override;
    fs::path executable;
    fs::path expected;
  } cases[] = {
      {"environment wins over an installed folder", env.c_str(), dir / "prefix/bin/veyrol", dir / "mine"},
      {"environment wins over the built-in folder", env.c_str(), dir / "bare/bin/veyrol", dir / "mine"},
      {"an empty environment value is no choice", "", dir / "prefix/bin/veyrol", dir / "prefix/share/veyrol"},
      {"installed folder beside the executable", nullptr, dir / "prefix/bin/veyrol", dir / "prefix/share/veyrol"},
      {"no installed folder: the build tree's", nullptr, dir / "bare/bin/veyrol", builtIn},
      {"a file where the folder would be", nullptr, dir / "odd/bin/veyrol", builtIn},
      {"executable unknown", nullptr, fs::path(), builtIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseAssetDirectory(c.override, c.executable, builtIn), c.expected);
  }
}

TEST_F(AssetLocationTest, ReadsTheEnvironment) {
  const char* saved = std::getenv("VEYROL_ASSETS");
  const std::string restore = saved ? saved : "";
  ::setenv("VEYROL_ASSETS", (dir / "mine").c_str(), 1);
  EXPECT_EQ(locateAssets(builtIn), dir / "mine");
  // This test program sits in the build tree, with no installed folder beside it.
  ::unsetenv("VEYROL_ASSETS");
  EXPECT_EQ(locateAssets(builtIn), builtIn);
  if (saved) ::setenv("VEYROL_ASSETS", restore.c_str(), 1);
}

}  // namespace
}  // namespace veyrol
