// Panning and pinching the map with real input, in an X window (ctest runs this program under
// Xvfb): a drag made by xdotool moves the map with the pointer, and two touch points spreading
// apart zoom in. Qt 5's Map does both by itself; Qt 6's through the pointer handlers of
// MapHandlers.qml. XTEST has no touch points, so the pinch goes through Qt's window-system
// input queue (QTest::touchEvent), the way a touch screen's events arrive.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "engines/qt/qt_compat.h"
#include "engines/qt/qt_location.h"
#include "engines/qt/qt_window.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;

// The last pointer motion the window received, in its own coordinates.
struct MotionSeen : QObject {
  QPoint last{-1, -1};
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) last = qt::eventPosition(static_cast<QMouseEvent*>(event)).toPoint();
    return false;
  }
};

class MapGestureTest : public testing::Test {
 protected:
  void SetUp() override {
    // A provider repository of our own whose tiles are on a closed loopback port: the map draws
    // its background only, and reaches no other host.
    const QString repository = temp_.path() + "/repo";
    ASSERT_TRUE(QDir().mkpath(repository));
    for (const char* name : {"street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking"}) {
      QFile f(repository + "/" + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(R"({"UrlTemplate": "http://127.0.0.1:9/%z/%x/%y.png", "ImageFormat": "png",
                  "QImageFormat": "Indexed8", "ID": "test", "MaximumZoomLevel": 19,
                  "MapCopyRight": "Test", "DataCopyRight": "Test"})");
    }
    qt::QtWindowOptions options;
    options.dataDir = (temp_.path() + "/data").toStdString();
    options.mapCache = (temp_.path() + "/cache").toStdString();
    options.mapProviders = repository.toStdString();
    options.width = 300;
    options.height = 400;
    window_ = std::make_unique<qt::QtWindow>(options);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view()));
    view_ = window_->engine().maps().create({0, 0, 300, 400});
    ASSERT_NE(view_, nullptr);
    view_->centerOn(48.0, 11.0);
    map_ = window_->engine().maps().current()->item()->findChild<QQuickItem*>(QStringLiteral("baseMap"));
    ASSERT_NE(map_, nullptr);
    map_->setProperty("zoomLevel", 10);
  }

  double read(const char* expression) {
    QQmlExpression e(qmlContext(map_), map_, QString::fromLatin1(expression));
    return e.evaluate().toDouble();
  }

  QTemporaryDir temp_;
  std::unique_ptr<qt::QtWindow> window_;
  std::unique_ptr<platform::MapView> view_;
  QQuickItem* map_ = nullptr;
};

TEST_F(MapGestureTest, ADragMovesTheMapWithThePointer) {
  const double startLongitude = read("center.longitude");
  const double startLatitude = read("center.latitude");
  // Right to left and a little down, in steps, as a finger would. Each step waits until the
  // window has seen it: the X server would otherwise merge the motions into one.
  MotionSeen seen;
  window_->view().installEventFilter(&seen);
  const QString window = QString::number(window_->view().winId());
  auto xdotool = [&](QStringList args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    EXPECT_TRUE(p.waitForStarted(10000)) << "xdotool is missing";
    EXPECT_EVENTUALLY(p.state() == QProcess::NotRunning);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  };
  xdotool({"mousemove", "--window", window, "220", "200", "mousedown", "1"});
  for (int x = 210; x >= 80; x -= 10) {
    const QPoint to(x, 200 + (220 - x) / 10);
    xdotool({"mousemove", "--window", window, QString::number(to.x()), QString::number(to.y())});
    ASSERT_EVENTUALLY(seen.last == to);
  }
  xdotool({"mouseup", "1"});
  // The map's content follows the pointer leftwards: the centre moves east.
  EXPECT_EVENTUALLY(read("center.longitude") > startLongitude + 0.1);
  EXPECT_NEAR(read("center.latitude"), startLatitude, 0.2) << "a mostly sideways drag";
  EXPECT_NEAR(read("zoomLevel"), 10, 0.01) << "a drag does not zoom";
}

TEST_F(MapGestureTest, TwoFingersSpreadingApartZoomIn) {
  auto* touchScreen = QTest::createTouchDevice();
  const double startZoom = read("zoomLevel");
  QTest::touchEvent(&window_->view(), touchScreen).press(0, {130, 200}).press(1, {170, 200});
  for (int d = 30; d <= 120; d += 10) {
    QTest::touchEvent(&window_->view(), touchScreen).move(0, {150 - d, 200}).move(1, {150 + d, 200});
    QCoreApplication::processEvents();
  }
  QTest::touchEvent(&window_->view(), touchScreen).release(0, {30, 200}).release(1, {270, 200});
  EXPECT_EVENTUALLY(read("zoomLevel") > startZoom + 0.5);
}

}  // namespace
