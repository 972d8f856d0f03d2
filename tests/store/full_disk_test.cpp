// A store on a full disk: a tmpfs of a few pages, mounted in a mount namespace of this test's
// own, so nothing outside the process sees it and it goes when the process ends. Every change
// answers that it was not saved and why, and the file stays whole.

#include "store/key_value_file_store.h"
#include "store/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace veyrol::store {
namespace {

using nlohmann::json;
using test::fileNames;
using test::fileBytes;
using test::TempDir;
using test::writeFile;

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needs the right to make a mount namespace (root here; skipped elsewhere).
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "mounts not private: " << std::strerror(errno);
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
      GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }

  // Takes every free block of the disk.
  void fill() {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

  TempDir dir;
  bool mounted = false;
  KeyValueFileStore store{dir.path()};
};

TEST_F(FullDiskTest, ChangesAnswerNotSavedAndTheFileStaysWhole) {
  const std::string bytes = R"({"defaults":{"r1":"false"},"iotSimNo":"+49 170 1234"})";
  writeFile(dir / "settings.json", bytes);
  fill();

  const struct {
    const char* name;
    std::function<SaveResult()> change;
  } cases[] = {
      {"a value", [&] { return store.writeValue("settings.json", "iotSimNo", "+1 555 0100"); }},
      {"a removal", [&] { return store.writeValue("settings.json", "iotSimNo", nullptr); }},
      {"a default", [&] { return store.registerDefault("settings.json", "r2", "false"); }},
      {"a new file", [&] { return store.writeValue("data.json", "Alpha", "one"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveResult result = c.change();
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "No space left on device");
    EXPECT_EQ(fileBytes(dir / "settings.json"), bytes);
    EXPECT_EQ(fileNames(dir.path()), (std::set<std::string>{"filler", "settings.json"})) << "no temp file left";
  }
  EXPECT_FALSE(store.registerDefaults("settings.json", settingsDefaults()).has_value());
  EXPECT_EQ(store.readValue("settings.json", "iotSimNo"), json("+49 170 1234"));

  // Room again: the next change lands.
  ::unlink((dir / "filler").c_str());
  EXPECT_TRUE(store.writeValue("settings.json", "iotSimNo", "+1 555 0100").saved);
  EXPECT_EQ(store.readValue("settings.json", "iotSimNo"), json("+1 555 0100"));
}

TEST_F(FullDiskTest, AChangeThatNeedsNoWriteIsSaved) {
  writeFile(dir / "settings.json", R"({"defaults":{},"iotSimNo":"+49"})");
  fill();
  const SaveResult result = store.writeValue("settings.json", "iotSimNo", "+49");
  EXPECT_TRUE(result.saved) << "the file holds it already: " << result.reason;
}

}  // namespace
}  // namespace veyrol::store
