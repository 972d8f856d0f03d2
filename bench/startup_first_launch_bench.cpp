// A first launch's store work before the first frame: settings.json's twelve defaults and
// data.json's notebook, registered in a data folder that holds nothing yet. Beside the app's own
// start-up step (one replacement per file), the way it used to register the settings: one
// registration, and so one atomic replacement with two flushes, per default.

#include "bench/bench_directory.h"
#include "base/console.h"
#include "app/init.h"
#include "store/notebook.h"
#include "store/settings_store.h"
#include "store/user_data_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

namespace {

using veyrol::store::KeyValueFileStore;

// Empties the folder between iterations, outside the timing.
void forgetFiles(benchmark::State& state, const std::filesystem::path& directory) {
  state.PauseTiming();
  std::error_code ignored;
  for (const char* name : {"settings.json", "data.json"}) std::filesystem::remove(directory / name, ignored);
  state.ResumeTiming();
}

void BM_FirstLaunch_DefaultsOneByOne(benchmark::State& state) {
  veyrol::setConsoleSink([](std::string_view) {});
  BenchDirectory dir;
  const KeyValueFileStore store(dir.path());
  for (auto _ : state) {
    veyrol::store::SettingsStore settings(store);
    for (const auto& [key, value] : veyrol::store::settingsDefaults()) settings.registerDefault(key, value);
    veyrol::store::Notebook notebook;
    veyrol::store::UserDataStore(store, notebook).loadNotebook();
    forgetFiles(state, dir.path());
  }
  veyrol::setConsoleSink({});
}
BENCHMARK(BM_FirstLaunch_DefaultsOneByOne)->UseRealTime();

void BM_FirstLaunch_AppStartUp(benchmark::State& state) {
  veyrol::setConsoleSink([](std::string_view) {});
  BenchDirectory dir;
  const KeyValueFileStore store(dir.path());
  for (auto _ : state) {
    veyrol::init::run(store);
    forgetFiles(state, dir.path());
  }
  veyrol::setConsoleSink({});
}
BENCHMARK(BM_FirstLaunch_AppStartUp)->UseRealTime();

}  // namespace
