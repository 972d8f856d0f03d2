// Painting one full frame of a Home-like display list into an image with the software
// painter, the way the window's stage and the PNG renderer do.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "bench/qt/sample_scene.h"
#include "engines/qt/fonts.h"
#include "engines/qt/qt_render.h"

namespace {
using namespace veyrol;

struct Scene {
  QTemporaryDir assets;
  display::DisplayContext context{[](const platform::TextStyle& style, std::string_view text, double wrap) {
    return qt::measureText(style, text, wrap, 1);
  }};
  display::Group stage;
  platform::DisplayMetrics metrics;
  std::unique_ptr<qt::ImageCache> images;

  Scene() {
    qt::sample::writeAssets(assets.path());
    // Texts are laid out with the fonts they are drawn with.
    stage.setRootContext(&context);
    qt::sample::buildHomeLikeScene(stage, metrics.contentWidth, metrics.contentHeight);
    images = std::make_unique<qt::ImageCache>(assets.path());
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_PaintHomeFrame(benchmark::State& state) {
  const double scale = state.range(0);
  Scene& s = scene();
  qt::renderToImage(s.stage, s.metrics, scale, *s.images);  // images read, fonts loaded
  for (auto _ : state) {
    QImage frame = qt::renderToImage(s.stage, s.metrics, scale, *s.images);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetLabel(std::to_string(static_cast<int>(s.metrics.contentWidth * scale)) + "x" +
                 std::to_string(static_cast<int>(s.metrics.contentHeight * scale)) + " px");
}
BENCHMARK(BM_PaintHomeFrame)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

// Laying out one label, as every TextNode does when its text changes.
void BM_MeasureLabel(benchmark::State& state) {
  scene();
  const std::string label = std::string(35, ' ') + "    Control";
  for (auto _ : state)
    benchmark::DoNotOptimize(qt::measureText({"HelveticaNeue-Light", 20}, label, 0, 2));
}
BENCHMARK(BM_MeasureLabel);
}  // namespace

int main(int argc, char** argv) {
  qt::ensureGuiApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
