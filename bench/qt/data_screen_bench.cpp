// Entering the Data screen from Home with 1 000, 10 000 and 100 000 notebook entries (and an
// empty notebook), beside one read and parse of the same data.json in the same run.
//
// The time is the first frame: from the tab's press to the frame painted at 2x with the
// window's software painter. Counters: `coreMs` is the core's share of it (building the screen,
// running the frame), `paintMs` the painting; `restMs` the rest of the build, which runs once
// that frame is out (the rows below the first screenful, the gathering of names); `vsEmpty`
// the first frame over the empty notebook's (the empty case runs first); `vsParse` the whole
// entry (first frame and rest) over one parse of the file. The whole entry should grow
// linearly with the entries, and the first frame at 10 000 entries stay within 2x of the
// empty notebook's.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/startup.h"
#include "base/console.h"
#include "bench/bench_directory.h"
#include "engines/headless/stack.h"
#include "engines/qt/qt_render.h"
#include "runtime/runtime.h"
#include "runtime/scene_manager.h"
#include "state/myapp.h"

namespace {
using namespace veyrol;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// data.json as the app leaves it after `entries` adds and a save of each: the key list in
// object form, each name under its position and its own name.
void writeNotebook(const std::filesystem::path& dir, int entries) {
  json file = json::object();
  file["defaults"] = {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}};
  if (entries > 0) {
    json list = json::object();
    list["1"] = "sample Key";
    list["sample Key"] = "sample Key";
    for (int i = 1; i < entries; ++i) {
      const std::string name = "key " + std::to_string(i);
      list[std::to_string(2 * i + 1)] = name;
      list[name] = name;
      file[name] = "value number " + std::to_string(i);
    }
    file["keys"] = std::move(list);
  }
  std::ofstream(dir / "data.json", std::ios::binary) << file.dump();
}

// The shortest of a few plain reads and parses of the file.
double parseSeconds(const std::filesystem::path& path) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    json record = json::parse(bytes, nullptr, false);
    benchmark::DoNotOptimize(record);
    best = std::min(best, secondsSince(start));
  }
  return best;
}

class OnHome {
 public:
  explicit OnHome(int entries) {
    writeNotebook(dir_.path(), entries);
    headless::HeadlessConfig config;
    config.documentsDirectory = dir_.path();
    config.assetDirectory = VEYROL_ASSET_DIR;
    stack_ = std::make_unique<headless::Stack>(config);
    app_ = std::make_unique<App>(stack_->runtime);
    app_->start();
    setConsoleSink([](std::string_view) {});
    stack_->advance(1800);
    images_ = std::make_unique<qt::ImageCache>(QString::fromStdString(config.assetDirectory.string()));
    paint();  // images read, fonts loaded
  }
  ~OnHome() {
    app_.reset();
    setConsoleSink({});
  }
  struct Times {
    double core, paint, rest;
  };
  // The Data tab pressed on Home, up to its first frame.
  Times enter() {
    auto start = Clock::now();
    appState().showScreen5();
    stack_->runtime.frame();
    const double core = secondsSince(start);
    auto painted = Clock::now();
    paint();
    const double paintTime = secondsSince(painted);
    auto next = Clock::now();
    stack_->advance(display::kFrameIntervalMs);
    const double rest = secondsSince(next);
    if (app_->scenes().currentName() != "database") throw std::runtime_error("not on the Data screen");
    return {core, paintTime, rest};
  }
  // Back to Home, the Data screen fully shown and then discarded (as the next switch would),
  // so that each entry builds it anew with nothing of the last visit to tear down.
  void leave() {
    stack_->advance(280);
    appState().showScreen1();
    stack_->advance(300);
    app_->scenes().removeHidden();
    stack_->advance(20);
  }
  std::filesystem::path dataFile() const { return dir_.path() / "data.json"; }

 private:
  void paint() {
    QImage frame = qt::renderToImage(stack_->runtime.stage(), stack_->runtime.metrics(), 2, *images_);
    benchmark::DoNotOptimize(frame.constBits());
  }
  BenchDirectory dir_;
  std::unique_ptr<headless::Stack> stack_;
  std::unique_ptr<App> app_;
  std::unique_ptr<qt::ImageCache> images_;
};

double emptyFirstFrame = 0;

void BM_EnterDataScreen(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  OnHome app(entries);
  const double parse = parseSeconds(app.dataFile());
  double core = 0, paint = 0, rest = 0;
  for (auto _ : state) {
    OnHome::Times t = app.enter();
    state.SetIterationTime(t.core + t.paint);
    core += t.core;
    paint += t.paint;
    rest += t.rest;
    state.PauseTiming();
    app.leave();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  const double frame = (core + paint) / n;
  if (entries == 0) emptyFirstFrame = frame;
  state.counters["coreMs"] = core / n * 1e3;
  state.counters["paintMs"] = paint / n * 1e3;
  state.counters["restMs"] = rest / n * 1e3;
  state.counters["parseMs"] = parse * 1e3;
  state.counters["vsParse"] = (core + paint + rest) / n / parse;
  if (emptyFirstFrame > 0) state.counters["vsEmpty"] = frame / emptyFirstFrame;
}
BENCHMARK(BM_EnterDataScreen)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole entry (first frame and the rest of the build) over five sizes, with the fitted
// order of growth: Google Benchmark reports the best fit among its orders and its RMS error.
// `usPerEntry` is the whole entry per entry, `parseUsPerEntry` one parse of the same file per
// entry: where both grow alike, the growth is the memory's, not the screen's.
void BM_EnterDataScreenWhole(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  OnHome app(entries);
  const double parse = parseSeconds(app.dataFile());
  double whole = 0;
  for (auto _ : state) {
    OnHome::Times t = app.enter();
    state.SetIterationTime(t.core + t.paint + t.rest);
    whole += t.core + t.paint + t.rest;
    state.PauseTiming();
    app.leave();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["usPerEntry"] = whole / n / entries * 1e6;
  state.counters["parseUsPerEntry"] = parse / entries * 1e6;
  state.counters["vsParse"] = whole / n / parse;
  state.SetComplexityN(entries);
}
BENCHMARK(BM_EnterDataScreenWhole)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qt::ensureGuiApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
