// A writer killed at random moments must leave a file that decodes and holds either the last
// write it finished or the one it was making.

#include "store/key_value_file_store.h"
#include "tests/store_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace veyrol {
namespace {

using nlohmann::json;
using test::fileNames;
using test::readBytes;
using test::TempDirectory;

constexpr const char* kSettings = "settings.json";

// Writes counter values from `first` on, reporting each finished write through `reportFd`.
[[noreturn]] void writeForever(const std::filesystem::path& directory, std::int64_t first, int reportFd) {
  KeyValueFileStore store(directory);
  for (std::int64_t value = first;; ++value) {
    store.writeValue(kSettings, "counter", value);
    if (::write(reportFd, &value, sizeof value) != sizeof value) ::_exit(1);
  }
}

TEST(StoreCrashTest, KilledWriterNeverLeavesATornFile) {
  TempDirectory dir;
  KeyValueFileStore store(dir.path());
  // Some bulk, so a write takes long enough to be caught in the middle.
  store.writeValue(kSettings, "bulk", std::string(64 * 1024, 'b'));
  store.writeValue(kSettings, "counter", 0);

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMicroseconds(0, 15000);
  std::int64_t lastKnown = 0;
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      writeForever(dir.path(), lastKnown + 1, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    std::int64_t reported = lastKnown;
    std::int64_t value = 0;
    while (::read(pipeFds[0], &value, sizeof value) == sizeof value) reported = value;
    ::close(pipeFds[0]);

    // Read directly, not through the store, so a torn file cannot hide behind its tolerance.
    const json content = json::parse(readBytes(dir / kSettings), nullptr, false);
    ASSERT_TRUE(content.is_object()) << "torn file after a kill";
    ASSERT_EQ(content.at("bulk").get_ref<const std::string&>().size(), 64u * 1024);
    const std::int64_t stored = content.at("counter").get<std::int64_t>();
    ASSERT_TRUE(stored == reported || stored == reported + 1)
        << "stored " << stored << ", last reported " << reported;
    lastKnown = stored;
  }

  // The next run's first write clears whatever temp file the last kill left, and nothing was set
  // aside on the way.
  const pid_t nextRun = ::fork();
  ASSERT_GE(nextRun, 0);
  if (nextRun == 0) {
    KeyValueFileStore(dir.path()).writeValue(kSettings, "counter", lastKnown + 1);
    ::_exit(0);
  }
  int status = 1;
  ::waitpid(nextRun, &status, 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{kSettings});
  EXPECT_EQ(store.readValue(kSettings, "counter"), json(lastKnown + 1));
}

}  // namespace
}  // namespace veyrol
