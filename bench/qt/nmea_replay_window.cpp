// Measures how long the window's event thread is held while the position source reads an NMEA
// log of NUL bytes: a fix, N MB of NULs, a second fix one second later. Prints, per size, the
// longest gap between two runs of a zero timer from the start of the source to the second fix,
// and the time to that fix.
//
//   nmea_replay_window [MB...]      (default 16 64 256)
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engines/qt/qt_window.h"

namespace {
using namespace veyrol;

std::string sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail + "\r\n";
}

// The longest gap between two runs of a zero timer: how long the event thread was held.
class StallMeter : public QObject {
 public:
  void start() {
    longest_ = 0;
    last_.start();
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] {
      longest_ = std::max(longest_, last_.nsecsElapsed() / 1e6);
      last_.restart();
    });
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return std::max(longest_, last_.nsecsElapsed() / 1e6);
  }

 private:
  QTimer timer_;
  QElapsedTimer last_;
  double longest_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {16, 64, 256};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;

  // The first window also compiles the QML and paints its first frames: a run of its own, not
  // reported, so the figures below are the reading's alone.
  sizes.insert(sizes.begin(), 0);
  for (std::size_t run = 0; run < sizes.size(); ++run) {
    const int mb = sizes[run];
    const QString path = temp.path() + QStringLiteral("/nul-%1.nmea").arg(mb);
    {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly)) return 1;
      f.write(QByteArray::fromStdString(sentence("GPGGA,101500.00,4809.000,N,01134.500,E,1,08,0.9,,,,,,")));
      const QByteArray block(1024 * 1024, '\0');
      for (int i = 0; i < mb; ++i) f.write(block);
      f.write(QByteArray::fromStdString(sentence("GPGGA,101501.00,4810.500,N,01136.000,E,1,08,0.9,,,,,,")));
    }
    qt::QtWindowOptions options;
    options.dataDir = (temp.path() + QStringLiteral("/data-%1").arg(mb)).toStdString();
    options.nmeaFile = path.toStdString();
    auto window = std::make_unique<qt::QtWindow>(options);
    window->show();
    if (!QTest::qWaitForWindowExposed(&window->view())) return 1;
    platform::Location& location = *window->engine().services().location;

    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (std::abs(location.read().latitude - 48.175) < 1e-9) loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    StallMeter stalls;
    QElapsedTimer elapsed;
    elapsed.start();
    stalls.start();
    location.start();
    check.start(5);
    loop.exec();
    const double longest = stalls.stop();
    const bool fixed = std::abs(location.read().latitude - 48.175) < 1e-9;
    if (run > 0)
      std::printf("%4d MB of NUL: longest event-loop stall %.1f ms, second fix %s after %.0f ms\n", mb, longest,
                fixed ? "arrived" : "NOT arrived", elapsed.nsecsElapsed() / 1e6);
    location.stop();
  }
  return 0;
}
