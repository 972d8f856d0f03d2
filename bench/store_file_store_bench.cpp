// readValue and writeValue on a settings file of the app's size, each beside a baseline that does
// the least the same job needs: the same bytes read and parsed (and for a write, changed, encoded
// and atomically replaced with the same flushes). The store should stay within 1.2x of it.

#include "bench/bench_directory.h"
#include "store/key_value_file_store.h"
#include "store/settings_store.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;
using veyrol::store::KeyValueFileStore;
using veyrol::store::SettingsStore;

// settings.json as a phone holds it after some use: the twelve defaults, the three numbers, the
// relay and Start states and the parking level.
void writeAppSizedSettings(const std::filesystem::path& directory) {
  SettingsStore settings{KeyValueFileStore(directory)};
  for (const auto& [key, value] : veyrol::store::settingsDefaults()) settings.registerDefault(key, value);
  settings.writeValue("iotSimNo", "+4915112345678");
  settings.writeValue("locationSosNo", "+4915187654321");
  settings.writeValue("parkingUpdateNo", "+4917612344321");
  for (const char* key : {"r1", "r2", "r3", "r4", "S"}) settings.writeValue(key, false);
  settings.writeValue("parkingLevel", -2);
}

std::string readFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  ::fstat(fd, &info);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

void replaceAtomically(const std::filesystem::path& directory, const std::string& name, const std::string& bytes) {
  const std::filesystem::path temp = directory / ("." + name + ".baseline");
  const std::filesystem::path target = directory / name;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t written = ::write(fd, bytes.data(), bytes.size());
  benchmark::DoNotOptimize(written);
  ::fsync(fd);
  ::close(fd);
  ::rename(temp.c_str(), target.c_str());
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
}

void BM_ReadValue_Store(benchmark::State& state) {
  BenchDirectory dir;
  writeAppSizedSettings(dir.path());
  const KeyValueFileStore store(dir.path());
  for (auto _ : state) {
    json value = store.readValue("settings.json", "iotSimNo");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadValue_Store);

void BM_ReadValue_Baseline(benchmark::State& state) {
  BenchDirectory dir;
  writeAppSizedSettings(dir.path());
  const std::filesystem::path path = dir.path() / "settings.json";
  for (auto _ : state) {
    const json record = json::parse(readFile(path), nullptr, false);
    json value = record.at("iotSimNo");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadValue_Baseline);

void BM_WriteValue_Store(benchmark::State& state) {
  BenchDirectory dir;
  writeAppSizedSettings(dir.path());
  KeyValueFileStore store(dir.path());
  bool on = false;
  for (auto _ : state) {
    on = !on;  // every write changes the file, so none is skipped
    store.writeValue("settings.json", "r2", on);
  }
}
BENCHMARK(BM_WriteValue_Store)->UseRealTime();

void BM_WriteValue_Baseline(benchmark::State& state) {
  BenchDirectory dir;
  writeAppSizedSettings(dir.path());
  const std::filesystem::path path = dir.path() / "settings.json";
  bool on = false;
  for (auto _ : state) {
    on = !on;
    json record = json::parse(readFile(path), nullptr, false);
    record["r2"] = on;
    replaceAtomically(dir.path(), "settings.json", record.dump());
  }
}
BENCHMARK(BM_WriteValue_Baseline)->UseRealTime();

}  // namespace
