// The notebook's loading step at start-up, at 1 000, 10 000 and 100 000 keys, beside one plain
// read and parse of the same data.json. The loading step should stay within 5x of that parse at
// every size, which only a step linear in the number of keys can do.

#include "bench/bench_directory.h"
#include "base/console.h"
#include "store/user_data_store.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <cstdlib>

namespace {

using nlohmann::json;
using veyrol::store::KeyValueFileStore;
using veyrol::store::Notebook;
using veyrol::store::UserDataStore;

// data.json as the app leaves it after `keys` adds: the defaults, the key list in its object
// form (each name under its position and under its own name), and a value per key.
void writeNotebook(const std::filesystem::path& directory, int keys) {
  json list = json::object();
  json file = json::object();
  file["defaults"] = {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}};
  list["1"] = "sample Key";
  list["sample Key"] = "sample Key";
  for (int i = 1; i < keys; ++i) {
    const std::string name = "key " + std::to_string(i);
    list[std::to_string(2 * i + 1)] = name;
    list[name] = name;
    file[name] = "value number " + std::to_string(i);
  }
  file["keys"] = std::move(list);
  std::ofstream(directory / "data.json", std::ios::binary) << file.dump();
}

void BM_LoadNotebook(benchmark::State& state) {
  BenchDirectory dir;
  writeNotebook(dir.path(), static_cast<int>(state.range(0)));
  veyrol::setConsoleSink([](std::string_view) {});
  const KeyValueFileStore store(dir.path());
  for (auto _ : state) {
    Notebook notebook;
    UserDataStore(store, notebook).loadNotebook();
    notebook.fillCache();  // the whole step, the values the cache takes later included
    benchmark::DoNotOptimize(notebook.numKeys);
  }
  veyrol::setConsoleSink({});
}
BENCHMARK(BM_LoadNotebook)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ParseDataFile(benchmark::State& state) {
  BenchDirectory dir;
  writeNotebook(dir.path(), static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::ifstream in(dir.path() / "data.json", std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    json record = json::parse(bytes, nullptr, false);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ParseDataFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
