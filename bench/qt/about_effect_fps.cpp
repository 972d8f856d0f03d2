// Frames per second and frame times of the About screen in the real window, with the particle
// effect off and then on, in one run. Run it under an X server with OpenGL (Xvfb with Mesa:
// tools/bench-about-effect.sh); the offscreen platform has no OpenGL and draws no particles.
//
//   about_effect_fps [SECONDS]     (default 5 per case)
//
// Cases, each SECONDS long on the same screen:
//   off, redrawn     the window redrawn on every frame (a transparent pixel keeps turning): what
//                    a frame of the screen costs
//   on, redrawn      the same with the effect playing
//   on, own pace     the effect driving the window by itself, as the owner sees it
//   off again        the first case once more, after the effect (warm caches, same load)
// Columns: frames drawn, frames per second, the time between frames (mean, median, 95th
// percentile, longest), the render thread's time per frame from sync to swap (mean, p95), and
// the process's CPU time (every thread) per frame drawn.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engines/qt/qt_compat.h"
#include "engines/qt/qt_window.h"
#include "screens/help.h"
#include "state/myapp.h"

namespace {
using namespace veyrol;

struct Samples {
  std::vector<double> gaps, renders;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}
double mean(const std::vector<double>& v) { return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

// CPU time of the whole process (every thread), in ms.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the event loop for ms as the app's own loop runs it. (QTest::qWait sleeps 10 ms between
// its rounds of events, which would pace the frames at about 10 ms by itself.)
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}
}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5;
  veyrol::qt::enableHighDpiScaling();
  QGuiApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  qt::QtWindowOptions options;
  options.assetDir = VEYROL_ASSET_DIR;
  QTemporaryDir data;
  options.dataDir = data.path().toStdString();
  options.scale = 2;
  qt::QtWindow window(options);
  App app(window.runtime());
  app.start();
  window.show();
  QQuickView& view = window.view();
  if (!waitFor([&] { return app.scenes().currentName() == "menu" && !app.scenes().transitioning(); }, 10000)) {
    std::fprintf(stderr, "about_effect_fps: the app did not reach Home\n");
    return 1;
  }
  QSGRendererInterface* renderer = view.rendererInterface();
  if (!renderer || renderer->graphicsApi() != QSGRendererInterface::OpenGL) {
    std::fprintf(stderr, "about_effect_fps: needs the OpenGL scene graph (an X server such as Xvfb)\n");
    return 2;
  }
  appState().showScreen6();
  waitFor([&] { return app.scenes().currentName() == "help" && !app.scenes().transitioning(); }, 5000);
  auto* about = dynamic_cast<screens::Help*>(app.scenes().currentScene());
  if (!about) return 1;

  // The render thread notes when each frame's sync began; the GUI thread, when it was shown.
  std::mutex lock;
  QElapsedTimer clock;
  clock.start();
  std::atomic<double> syncStarted{0};
  std::vector<double> renders;
  std::string glRenderer;
  QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] {
    syncStarted = clock.nsecsElapsed() / 1e6;
    if (glRenderer.empty() && QOpenGLContext::currentContext())
      glRenderer = reinterpret_cast<const char*>(QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER));
  }, Qt::DirectConnection);
  QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
    std::lock_guard<std::mutex> guard(lock);
    renders.push_back(clock.nsecsElapsed() / 1e6 - syncStarted);
  }, Qt::DirectConnection);

  // What keeps the window redrawing without the effect: a transparent pixel that turns, driven
  // by the same animation driver as the particles.
  QQmlComponent tickerComponent(view.engine());
  tickerComponent.setData("import QtQuick 2.15\n"
                          "Rectangle { id: ticker; width: 1; height: 1; color: 'transparent'; property bool running: false\n"
                          "  RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite;"
                          " running: ticker.running } }",
                          QUrl());
  auto* ticker = qobject_cast<QQuickItem*>(tickerComponent.create());
  if (!ticker) {
    std::fprintf(stderr, "about_effect_fps: %s\n", qPrintable(tickerComponent.errorString()));
    return 1;
  }
  ticker->setParentItem(&window.overlay());

  std::vector<double> shown;
  QObject::connect(&view, &QQuickWindow::frameSwapped, &window, [&] { shown.push_back(clock.nsecsElapsed() / 1e6); },
                   Qt::QueuedConnection);

  auto measure = [&](const char* name, bool forced) {
    ticker->setProperty("running", forced);
    view.update();
    runFor(300);  // settle
    {
      std::lock_guard<std::mutex> guard(lock);
      renders.clear();
    }
    shown.clear();
    const double start = clock.nsecsElapsed() / 1e6;
    const double cpuStart = cpuMs();
    runFor(static_cast<int>(seconds * 1000));
    const double elapsed = clock.nsecsElapsed() / 1e6 - start;
    const double cpu = cpuMs() - cpuStart;
    ticker->setProperty("running", false);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < shown.size(); ++i) gaps.push_back(shown[i] - shown[i - 1]);
    std::vector<double> r;
    {
      std::lock_guard<std::mutex> guard(lock);
      r = renders;
    }
    std::printf("%-18s %7zu %7.1f %8.2f %7.2f %7.2f %7.2f %9.2f %8.2f %8.3f\n", name, shown.size(),
                shown.size() * 1000.0 / elapsed, mean(gaps), percentile(gaps, 0.5), percentile(gaps, 0.95),
                percentile(gaps, 1.0), mean(r), percentile(r, 0.95), shown.empty() ? 0.0 : cpu / shown.size());
    std::fflush(stdout);
  };

  std::printf("About screen, %gx%g content units at scale %g, %g s per case\n", options.width, options.height, options.scale,
              seconds);
  std::printf("%-18s %7s %7s %8s %7s %7s %7s %9s %8s %8s\n", "case", "frames", "fps", "mean ms", "p50 ms", "p95 ms",
              "max ms", "render ms", "p95 ms", "cpu ms");
  measure("off, redrawn", true);
  // The owner's release of the icon button, through the core as a touch.
  window.runtime().touch(display::TouchEvent::Phase::Began, 160, 254);
  window.runtime().touch(display::TouchEvent::Phase::Ended, 160, 254);
  if (!about->effectShown() || !about->emitter()) {
    std::fprintf(stderr, "about_effect_fps: the effect did not start\n");
    return 1;
  }
  measure("on, redrawn", true);
  measure("on, own pace", false);
  window.runtime().touch(display::TouchEvent::Phase::Began, 160, 254);
  window.runtime().touch(display::TouchEvent::Phase::Ended, 160, 254);
  measure("off again, redrawn", true);
  std::printf("renderer: %s, render loop: %s\n", glRenderer.c_str(),
              qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default")).toUtf8().constData());
  return 0;
}
