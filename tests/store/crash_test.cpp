// A writer killed at random moments must leave a file that decodes and holds either the last
// write it finished or the one it was making: first a bare writer, then the app itself.

#include "store/key_value_file_store.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veyrol::store {
namespace {

using nlohmann::json;
using test::fileNames;
using test::fileBytes;
using test::TempDir;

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
  TempDir dir;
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
    const json content = json::parse(fileBytes(dir / kSettings), nullptr, false);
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

// One run of the headless app on `dataDir`, fed `script` on its standard input. Killed after
// `killAfter` unless it ends by itself before; answers whether it ended by itself, with status 0.
bool runApp(const std::filesystem::path& dataDir, const std::string& script,
            std::optional<std::chrono::microseconds> killAfter) {
  const std::string binary = std::string(VEYROL_BINARY_DIR) + "/veyrol";
  int input[2];
  if (::pipe(input) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::dup2(input[0], STDIN_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(input[0]);
    ::close(input[1]);
    ::execl(binary.c_str(), binary.c_str(), "--headless", "--data-dir", dataDir.c_str(), "--clock", "10:00:00",
            "--no-sms", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  // A script of a few hundred bytes fits in the pipe at once.
  const bool sent = ::write(input[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(input[1]);
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return sent && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<json> decodedFile(const std::filesystem::path& path) {
  json content = json::parse(fileBytes(path), nullptr, false);
  if (!content.is_object()) return std::nullopt;
  return content;
}

// The members a round changes, in the order it changes them.
const std::vector<std::string> kFlipped = {"r1", "r2", "r3", "r4", "parkingLevel"};

TEST(StoreCrashTest, KilledAppLeavesEveryValueOldOrNew) {
  const std::string binary = std::string(VEYROL_BINARY_DIR) + "/veyrol";
  if (::access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "no app binary at " << binary;
  TempDir dir;
  const std::string toControl = "wait 1750\ntab 2\nwait 300\n";

  // A first launch that runs to its end, timed, so the kills below fall anywhere in a run.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(runApp(dir.path(), toControl + "quit\n", std::nullopt));
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(decodedFile(dir / kSettings).has_value());

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> delay(0, 3 * runTime.count() / 2);
  int cutShort = 0;  // rounds that ended with some of their changes made and some not
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const json before = decodedFile(dir / kSettings).value_or(json());
    ASSERT_TRUE(before.is_object());

    // Flip each relay, and move the parking level one step.
    json after = before;
    std::string script = toControl;
    for (const char* relay : {"r1", "r2", "r3", "r4"}) {
      const bool on = before.value(relay, json()) == json(true);
      after[relay] = !on;
      script += std::string("switch ") + relay + (on ? " off\n" : " on\n");
    }
    const json storedLevel = before.value("parkingLevel", json(1));
    const int level = storedLevel.is_number_integer() ? storedLevel.get<int>() : 1;
    const int nextLevel = level >= 6 ? -2 : level + 1;
    after["parkingLevel"] = nextLevel;
    script += "tap \"Lvl " + std::to_string(nextLevel) + "\"\nquit\n";

    runApp(dir.path(), script, std::chrono::microseconds(delay(random)));

    // Read directly, not through the store, so a torn file cannot hide behind its tolerance.
    const std::optional<json> content = decodedFile(dir / kSettings);
    ASSERT_TRUE(content.has_value()) << "torn settings.json after a kill";
    if (std::filesystem::exists(dir / "data.json")) {
      ASSERT_TRUE(decodedFile(dir / "data.json").has_value()) << "torn data.json after a kill";
    }
    // Every member the round does not touch is as it was; the ones it does are old or new, and
    // new only up to where the kill stopped it.
    json untouched = *content;
    json untouchedBefore = before;
    for (const auto& key : kFlipped) {
      untouched.erase(key);
      untouchedBefore.erase(key);
    }
    EXPECT_EQ(untouched, untouchedBefore);
    std::size_t changed = 0;
    while (changed < kFlipped.size() && content->value(kFlipped[changed], json()) == after[kFlipped[changed]]) {
      ++changed;
    }
    for (std::size_t i = changed; i < kFlipped.size(); ++i) {
      EXPECT_EQ(content->value(kFlipped[i], json()), before.value(kFlipped[i], json()))
          << kFlipped[i] << " is neither new (after " << changed << " new ones) nor old: " << content->dump();
    }
    if (changed > 0 && changed < kFlipped.size()) ++cutShort;
  }
  std::cout << cutShort << " of " << kRounds << " runs were killed between two of their changes\n";

  // A run to its end then leaves nothing behind of the kills: no temp file, nothing set aside.
  const bool r1On = decodedFile(dir / kSettings).value_or(json::object()).value("r1", json()) == json(true);
  ASSERT_TRUE(runApp(dir.path(), toControl + (r1On ? "switch r1 off\n" : "switch r1 on\n") + "quit\n", std::nullopt));
  for (const auto& name : fileNames(dir.path())) {
    EXPECT_FALSE(name.starts_with(".settings.json.tmp-")) << name;
    EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace veyrol::store
