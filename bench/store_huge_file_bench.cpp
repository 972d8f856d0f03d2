// A valid but huge settings.json: 51 MB of empty lists, `{"a":[[],[],...]}`. The store gives up
// once the file holds more values than a store file may, so reading it takes little more memory
// than the file's bytes; the library's own parse of the same bytes, the baseline, builds the whole
// tree. Each reports the process's peak resident memory, so run one at a time:
//   store_huge_file_bench --benchmark_filter=Store
//   store_huge_file_bench --benchmark_filter=LibraryParse

#include "bench/bench_directory.h"
#include "store/key_value_file_store.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

constexpr std::size_t kEmptyLists = 17'000'000;  // 51 MB of text, three bytes each

std::string hugeListFile() {
  std::string text = "{\"a\":[";
  text.reserve(3 * kEmptyLists + 8);
  for (std::size_t i = 0; i < kEmptyLists; ++i) text += i == 0 ? "[]" : ",[]";
  return text + "]}";
}

void reportMemory(benchmark::State& state, std::size_t fileBytes) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1e3;  // ru_maxrss is in KiB
}

void BM_HugeListFile_Store(benchmark::State& state) {
  BenchDirectory dir;
  std::size_t size = 0;
  {
    const std::string bytes = hugeListFile();
    size = bytes.size();
    std::ofstream(dir.path() / "settings.json", std::ios::binary) << bytes;
  }
  const veyrol::store::KeyValueFileStore store(dir.path());
  for (auto _ : state) {
    nlohmann::json value = store.readValue("settings.json", "a");
    benchmark::DoNotOptimize(value);
  }
  reportMemory(state, size);
}
BENCHMARK(BM_HugeListFile_Store)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HugeListFile_LibraryParse(benchmark::State& state) {
  const std::string bytes = hugeListFile();
  for (auto _ : state) {
    nlohmann::json record = nlohmann::json::parse(bytes, nullptr, false);
    benchmark::DoNotOptimize(record);
  }
  reportMemory(state, bytes.size());
}
BENCHMARK(BM_HugeListFile_LibraryParse)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
