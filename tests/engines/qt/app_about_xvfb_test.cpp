// The About screen's particle effect in a real X window with OpenGL (ctest runs this program
// under Xvfb with Mesa): Qt Quick Particles load at the first effect, not at start-up, the
// particles are drawn over the icon button while the effect is on, nothing moves once it is
// off, and they fade out with the screen when the owner leaves it.
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "tests/engines/qt/about_window.h"
#include "tests/engines/qt/qt_wait.h"

namespace veyrol::qt::testing_about {
namespace {

bool particlesLibraryLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "QuickParticles");
}

// The window's pixels over a box of the content area, in window pixels.
QImage region(QtWindow& window, double x, double y, double w, double h) {
  EXPECT_TRUE(window.waitForFrame());
  const double s = window.scale();
  return window.grab().copy(QRect(int(x * s), int(y * s), int(w * s), int(h * s)));
}

int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

class AboutEffectTest : public AboutWindowTest {
 protected:
  void SetUp() override {
    AboutWindowTest::SetUp();
    QSGRendererInterface* renderer = window_->view().rendererInterface();
    ASSERT_TRUE(renderer && renderer->graphicsApi() == QSGRendererInterface::OpenGL)
        << "needs the OpenGL scene graph (run under Xvfb, QT_QPA_PLATFORM=xcb)";
  }
  // Around the icon button: 120 x 120 content units centred on it.
  QImage aroundButton() { return region(*window_, 100, 194, 120, 120); }
};

// First in the program: once loaded, the library stays for the rest of the process.
TEST_F(AboutEffectTest, ParticlesLoadAtTheFirstEffectNotAtStartUp) {
  EXPECT_FALSE(particlesLibraryLoaded()) << "loaded with the app";
  enterAbout();
  EXPECT_FALSE(particlesLibraryLoaded()) << "loaded with the screen";
  EXPECT_FALSE(window_->engine().effects().particlesLoaded());
  releaseIconButton();
  ASSERT_EVENTUALLY(about()->effectShown());
  EXPECT_TRUE(window_->engine().effects().particlesLoaded());
  EXPECT_TRUE(particlesLibraryLoaded());
}

TEST_F(AboutEffectTest, ParticlesMoveOverTheIconButtonWhileOnAndStopWhenOff) {
  enterAbout();
  const QImage before = aroundButton();
  releaseIconButton();
  ASSERT_EVENTUALLY(about()->effectShown());
  auto* emitter = dynamic_cast<QtEmitter*>(about()->emitter()->emitter());
  ASSERT_TRUE(emitter && emitter->item());
  // The effect's item lies on the button, above the stage.
  const QRectF onWindow = emitter->item()->mapRectToScene(QRectF(0, 0, emitter->item()->width(), emitter->item()->height()));
  EXPECT_EQ(onWindow, QRectF(270, 458, 100, 100));

  QImage first;
  EXPECT_EVENTUALLY(differingPixels(before, first = aroundButton()) > 200) << " (no particles over the button)";
  EXPECT_EVENTUALLY(differingPixels(first, aroundButton()) > 200) << " (the particles stand still)";

  releaseIconButton();
  ASSERT_EVENTUALLY(!about()->effectShown());
  EXPECT_EVENTUALLY(differingPixels(before, aroundButton()) == 0) << " (the screen is not as it was before the effect)";
  // Frames drawn one after another (each grab waits for a new frame): nothing moves any more.
  const QImage third = aroundButton();
  const QImage fourth = aroundButton();
  const QImage fifth = aroundButton();
  EXPECT_EQ(differingPixels(third, fourth), 0) << "something still moves after the effect is off";
  EXPECT_EQ(differingPixels(fourth, fifth), 0) << "something still moves after the effect is off";
}

TEST_F(AboutEffectTest, ParticlesFadeOutWithTheScreen) {
  enterAbout();
  releaseIconButton();
  ASSERT_EVENTUALLY(about()->effectShown());
  auto* emitter = dynamic_cast<QtEmitter*>(about()->emitter()->emitter());
  ASSERT_TRUE(emitter && emitter->item());
  QPointer<QQuickItem> item = emitter->item();
  EXPECT_DOUBLE_EQ(item->opacity(), 1);
  ASSERT_TRUE(run("tab 1"));
  EXPECT_EVENTUALLY(item && item->opacity() > 0.05 && item->opacity() < 0.95) << " (the particles do not fade)";
  ASSERT_TRUE(settlesOn("menu"));
  EXPECT_TRUE(!item || !item->isVisible()) << "the particles stay over Home";
}

}  // namespace
}  // namespace veyrol::qt::testing_about
