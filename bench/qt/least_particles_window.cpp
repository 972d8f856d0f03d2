// The yardstick for the About screen's particle effect: the least Qt Quick program that plays
// the same emitter (electrons.json's figures, its @2x image) over the same 100 x 100 pixel
// area of a white 640 x 1136 window, as the app does at scale 2. Runs at its own pace for
// SECONDS and prints its frames per second and the process's CPU time per frame (every thread).
//
//   least_particles_window DESIGN.json IMAGE.png [SECONDS]     (under an X server with OpenGL)
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {
// This clock adds up the work of all threads, so it can run faster than wall time; just the
// difference between two readings is used.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double wallMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: least_particles_window DESIGN.json IMAGE.png [SECONDS]\n");
    return 2;
  }
  // Text that is not a number reads as 0 and is raised to 1, so the measured span can't be zero or
  // negative.
  const double seconds = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 5;
  // With exceptions off, a missing file or malformed text gives a discarded value, which the
  // object test below turns away too.
  const nlohmann::json d = nlohmann::json::parse(std::ifstream(argv[1]), nullptr, false);
  if (!d.is_object()) {
    std::fprintf(stderr, "least_particles_window: %s does not parse\n", argv[1]);
    return 1;
  }
  QGuiApplication app(argc, argv);
  constexpr double scale = 2;
  // `at` throws when the colour or one of its four parts is absent; the other figures fall back to
  // defaults through `value`.
  const auto& c = d.at("color");
  // Each arg() fills the lowest marker left, so the calls must keep the order %1 to %16. Sizes and
  // speeds are doubled for scale (a speed of 40 becomes 80 pixels a second), while times, rates
  // and angles are not. Spread is the full width and angleVariation the deviation to either side,
  // so 360 becomes 180.
  const QString qml =
      QStringLiteral(
          "import QtQuick 2.15\nimport QtQuick.Particles 2.15\n"
          "Rectangle { color: 'white'\n"
          "  Item { x: 270; y: 458; width: 100; height: 100\n"
          "    ParticleSystem { id: system; anchors.fill: parent }\n"
          "    ImageParticle { anchors.fill: parent; system: system; source: '%1'; color: Qt.rgba(%2, %3, %4, %5);"
          " colorVariation: %6 }\n"
          "    Emitter { anchors.fill: parent; system: system; emitRate: %7; lifeSpan: %8; lifeSpanVariation: %9;"
          " size: %10; endSize: %11; sizeVariation: %12\n"
          "      velocity: AngleDirection { angle: %13; angleVariation: %14; magnitude: %15; magnitudeVariation: %16 } }\n"
          "  } }\n")
          .arg(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])).toString())
          .arg(c.at(0).get<double>())
          .arg(c.at(1).get<double>())
          .arg(c.at(2).get<double>())
          .arg(c.at(3).get<double>())
          .arg(d.value("colorVariation", 0.0))
          .arg(d.value("emissionRate", 100.0))
          .arg(d.value("lifeSpan", 1000.0))
          .arg(d.value("lifeSpanVariation", 0.0))
          .arg(d.value("startSize", 8.0) * scale)
          .arg(d.value("endSize", 8.0) * scale)
          .arg(d.value("sizeVariation", 0.0) * scale)
          .arg(d.value("angle", 270.0))
          .arg(d.value("spread", 360.0) / 2)
          .arg(d.value("speed", 40.0) * scale)
          .arg(d.value("speedVariation", 0.0) * scale);
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  QQmlComponent component(view.engine());
  component.setData(qml.toUtf8(), QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  view.setContent(QUrl(), &component, root);
  view.resize(640, 1136);
  view.show();
  int frames = 0;
  // The signal may come from the render thread; queuing it to the view's thread lets a plain int
  // be counted and read there.
  QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; }, Qt::QueuedConnection);
  double cpu0 = 0, wall0 = 0;
  int frames0 = 0;
  // The baseline is taken after 300 ms, which keeps start-up work out of the averages. A wrong
  // backend leaves the event loop with 2, before the second timer can report.
  QTimer::singleShot(300, [&] {
    if (!view.rendererInterface() || view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
      std::fprintf(stderr, "least_particles_window: needs the OpenGL scene graph (an X server such as Xvfb)\n");
      QCoreApplication::exit(2);
      return;
    }
    cpu0 = cpuMs();
    wall0 = wallMs();
    frames0 = frames;
  });
  QTimer::singleShot(300 + static_cast<int>(seconds * 1000), [&] {
    // For example, 300 frames in 5000 ms with 1500 ms of CPU time give 60 fps and 5 ms per frame.
    const int n = frames - frames0;
    const double wall = wallMs() - wall0;
    std::printf("least particles: %d frames, %.1f fps, %.3f ms CPU per frame\n", n, n * 1000.0 / wall,
                n > 0 ? (cpuMs() - cpu0) / n : 0.0);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return app.exec();
}
