// Entering the Map screen against entering the Control screen, on the headless engine: from the
// press of the tab to the screen fully on display (the 250 ms cross-fade run on virtual time,
// so the figure is the core's own work: set-up, create, both show phases, the frames of the
// fade and, for the Map screen, the map view made with its first position read). The way back
// to Home is not timed. Run: build/bench/map_enter_bench
//
// The Map screen is also entered on an engine that cannot make a map view, to tell the map
// view's share from the rest of the screen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "app/startup.h"
#include "base/console.h"
#include "bench/bench_directory.h"
#include "engines/headless/stack.h"
#include "runtime/runtime.h"
#include "state/myapp.h"
#include "store/settings_store.h"

namespace {

using namespace veyrol;
using Clock = std::chrono::steady_clock;

class AppOnHome {
 public:
  explicit AppOnHome(bool mapViews) {
    store::SettingsStore seed{store::KeyValueFileStore(dir_.path())};
    seed.writeValue("debugMode", false);
    seed.writeValue("iotSimNo", "+4915112345678");
    seed.writeValue("parkingUpdateNo", "+4917612344321");
    seed.writeValue("locationSosNo", "+4915187654321");
    headless::HeadlessConfig config;
    config.documentsDirectory = dir_.path();
    config.assetDirectory = dir_.path();
    config.clockAtLaunch = {10, 0, 0};
    config.mapAvailable = mapViews;
    stack_ = std::make_unique<headless::Stack>(config);
    app_ = std::make_unique<App>(stack_->runtime);
    app_->start();
    stack_->advance(1750);
  }
  ~AppOnHome() {
    app_.reset();
    stack_.reset();
  }

  // Presses tab n and waits out the cross-fade.
  void enter(int tab) {
    (*appState().showScreen(tab))();
    stack_->advance(250);
  }
  const std::string& scene() { return app_->scenes().currentName(); }

 private:
  BenchDirectory dir_;
  std::unique_ptr<headless::Stack> stack_;
  std::unique_ptr<App> app_;
};

void enterFromHome(benchmark::State& state, int tab, bool mapViews) {
  AppOnHome app(mapViews);
  for (auto _ : state) {
    auto start = Clock::now();
    app.enter(tab);
    auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    app.enter(1);
  }
  app.enter(tab);
  if (app.scene() != (tab == 4 ? "mapscene" : "control")) state.SkipWithError("the screen did not come up");
}

BENCHMARK_CAPTURE(enterFromHome, Control, 2, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(enterFromHome, Map, 4, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(enterFromHome, MapWithoutMapView, 4, false)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
