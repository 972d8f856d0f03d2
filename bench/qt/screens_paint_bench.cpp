// Painting one full frame of the app's real screens at 2x with the software painter, as the
// window's stage does: Home, Control (explanations folded and unfolded, with the clock ticking
// between frames) and Settings; and the Control clock tick drawn where it changed against the
// whole stage. The screens run on the headless engine with Qt's text metrics,
// so they lay out exactly as in the window.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/console.h"
#include "engines/headless/stack.h"
#include "engines/qt/fonts.h"
#include "engines/qt/qt_render.h"

namespace {
using namespace veyrol;

// The headless display with the window's text metrics.
class QtMetricsDisplay : public platform::Display {
 public:
  explicit QtMetricsDisplay(platform::Display& inner) : inner_(inner) {}
  platform::DisplayMetrics metrics() const override { return inner_.metrics(); }
  platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrap) const override {
    return qt::measureText(style, text, wrap, 1);
  }
  void setStatusBarStyle(platform::StatusBarStyle style) override { inner_.setStatusBarStyle(style); }

 private:
  platform::Display& inner_;
};

struct RunningApp {
  QTemporaryDir data;
  std::unique_ptr<QtMetricsDisplay> display;
  std::unique_ptr<headless::Stack> stack;
  std::unique_ptr<App> app;
  std::unique_ptr<qt::ImageCache> images;

  explicit RunningApp(const std::vector<std::string>& script) {
    headless::HeadlessConfig config;
    config.documentsDirectory = data.path().toStdString();
    config.assetDirectory = VEYROL_ASSET_DIR;
    config.clockAtLaunch = {9, 59, 30};
    stack = std::make_unique<headless::Stack>(config, [this](platform::Services& services) {
      display = std::make_unique<QtMetricsDisplay>(*services.display);
      services.display = display.get();
    });
    app = std::make_unique<App>(stack->runtime);
    setConsoleSink([](std::string_view) {});
    app->start();
    setConsoleSink([](std::string_view) {});
    for (const auto& line : script) stack->driver.runLine(line);
    images = std::make_unique<qt::ImageCache>(QString::fromStdString(config.assetDirectory.string()));
  }
  ~RunningApp() {
    app.reset();
    stack.reset();
  }
  QImage paint(double scale) { return qt::renderToImage(stack->runtime.stage(), stack->runtime.metrics(), scale, *images); }
};

void paintScreen(benchmark::State& state, const std::vector<std::string>& script, bool tick) {
  RunningApp running(script);
  running.paint(2);  // images read, fonts loaded
  for (auto _ : state) {
    if (tick) {
      state.PauseTiming();
      running.stack->advance(1000);  // the clock's next second
      state.ResumeTiming();
    }
    QImage frame = running.paint(2);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetLabel("640x1136 px");
}

void BM_PaintHome(benchmark::State& state) { paintScreen(state, {"wait 1800"}, false); }
void BM_PaintControl(benchmark::State& state) { paintScreen(state, {"wait 1800", "tab 2", "wait 300"}, true); }
void BM_PaintControlUnfolded(benchmark::State& state) {
  paintScreen(state, {"wait 1800", "tab 2", "wait 300", "tap \"More..\""}, true);
}
void BM_PaintSettings(benchmark::State& state) {
  paintScreen(state, {"wait 1800", "tab 3", "wait 300", "row 1", "edit numberField", "type \"+49 170 1234\"", "submit"},
              false);
}
// The Control screen's clock tick as the window draws it: only the areas the tick touched
// (partial), against the whole stage (as before the window tracked what changed).
void paintTick(benchmark::State& state, const std::vector<std::string>& script, bool partial) {
  RunningApp running(script);
  QImage picture = running.paint(2);
  running.stack->runtime.displayContext().takeDamage();
  double area = 0;
  for (auto _ : state) {
    state.PauseTiming();
    running.stack->advance(1000);  // the clock's next second
    auto damage = running.stack->runtime.displayContext().takeDamage();
    state.ResumeTiming();
    if (partial && !damage.all) {
      qt::repaintAreas(picture, running.stack->runtime.stage(), damage.areas, 2, *running.images);
      area = 0;
      for (auto& a : damage.areas) area += a.width * a.height;
    } else {
      picture = running.paint(2);
      area = running.stack->runtime.contentWidth() * running.stack->runtime.contentHeight();
    }
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.counters["repainted_share"] = area / (running.stack->runtime.contentWidth() * running.stack->runtime.contentHeight());
}
void BM_ControlTickFullStage(benchmark::State& state) { paintTick(state, {"wait 1800", "tab 2", "wait 300"}, false); }
void BM_ControlTickPartial(benchmark::State& state) { paintTick(state, {"wait 1800", "tab 2", "wait 300"}, true); }
BENCHMARK(BM_ControlTickFullStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlTickPartial)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PaintHome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintControl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintControlUnfolded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSettings)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  qt::ensureGuiApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
