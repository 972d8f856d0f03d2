// The app itself in its window, offscreen: the Home screen as it is drawn after the splash, a
// click on a tab, and a number typed into the Settings screen's real text field.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "state/myapp.h"
#include "app/startup.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_window.h"

namespace {
using namespace veyrol;

class AppWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.assetDir = VEYROL_ASSET_DIR;
    options.scale = 2;
    window_ = std::make_unique<qt::QtWindow>(options);
    app_ = std::make_unique<App>(window_->runtime());
    app_->start();
    window_->show();
    window_->view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view()));
    // Past the splash on the app's clock, then the fade to Home.
    window_->skipTime(1500);
    ASSERT_TRUE(settlesOn("menu"));
  }
  void TearDown() override {
    app_.reset();
    window_.reset();
  }

  QColor pixelAt(const QImage& image, double x, double y) {
    QPointF p = window_->toWindow(x, y);
    return image.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y()));
  }
  void click(double x, double y) {
    QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, window_->toWindow(x, y).toPoint());
  }
  // Waits (on the real clock, up to 5 s) until the scene is on display and no fade runs.
  bool settlesOn(const std::string& scene) {
    return QTest::qWaitFor(
        [&] { return app_->scenes().currentName() == scene && !app_->scenes().transitioning(); }, 5000);
  }
  // The frame around a selected tab is warm; an unselected tab sits on the cool grey bar.
  static bool warm(const QColor& c) { return c.red() - c.blue() > 30; }

  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
  std::unique_ptr<App> app_;
};

TEST_F(AppWindowTest, HomeIsDrawnWithItsTitleBarAndTheFirstTabSelected) {
  ASSERT_TRUE(window_->waitForFrame());
  QImage shot = window_->grab();
  // The title bar's blue, beside the title.
  QColor bar = pixelAt(shot, 10, 30);
  EXPECT_NEAR(bar.red(), 0.2 * 255, 3);
  EXPECT_NEAR(bar.green(), 0.3 * 255, 3);
  EXPECT_NEAR(bar.blue(), 0.7 * 255, 3);
  // The selected tab's frame edge, at the same place within tab 1 and tab 2.
  const double tabWidth = 320.0 / 6;
  EXPECT_TRUE(warm(pixelAt(shot, 13, 522.5)));
  EXPECT_FALSE(warm(pixelAt(shot, tabWidth + 13, 522.5)));
}

TEST_F(AppWindowTest, AClickOnTheControlTabReachesTheCore) {
  const double tabWidth = 320.0 / 6;
  click(tabWidth * 1.5, 543);
  ASSERT_TRUE(settlesOn("control"));
  EXPECT_EQ(appState().tabBar->selected(), 2);
  ASSERT_TRUE(window_->waitForFrame());
  QImage shot = window_->grab();
  EXPECT_TRUE(warm(pixelAt(shot, tabWidth + 13, 522.5)));
  EXPECT_FALSE(warm(pixelAt(shot, 13, 522.5)));
}

TEST_F(AppWindowTest, ANumberTypedIntoTheSettingsFieldIsStored) {
  click(320.0 / 6 * 2.5, 543);  // the Settings tab
  ASSERT_TRUE(settlesOn("mySettings"));
  click(160, 90);  // the iotSimNo row
  qt::QtTextField* field = window_->engine().textField("numberField");
  ASSERT_NE(field, nullptr);
  QQuickItem* item = field->item();
  QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, centre.toPoint());
  QTRY_VERIFY(item->hasActiveFocus());
  for (char c : std::string("+49 170 1234")) QTest::keyClick(&window_->view(), c);
  QTest::keyClick(&window_->view(), Qt::Key_Return);

  auto stored = [this] {
    QFile file(data_.filePath("settings.json"));
    if (!file.open(QIODevice::ReadOnly)) return nlohmann::json();
    auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    return json.is_object() ? json.value("iotSimNo", nlohmann::json()) : nlohmann::json();
  };
  QTRY_VERIFY(stored() == nlohmann::json("+49 170 1234"));
}

TEST_F(AppWindowTest, TheBackKeyClosesAnOpenAlertBeforeItReachesTheScreen) {
  qt::QtEngine& engine = window_->engine();
  click(290, 568 / 2.0 - 2 * 72);  // the Control row's info button
  QTRY_COMPARE(engine.alerts().openCount(), 1);
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  QTRY_COMPARE(engine.alerts().openCount(), 0);  // closed by its Cancel, no exit question behind it
  EXPECT_TRUE(window_->runtime().alerts().empty());

  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  QTRY_COMPARE(engine.alerts().openCount(), 1);  // Home asks "Exit Veyrol ?"
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  QTRY_COMPARE(engine.alerts().openCount(), 0);
  EXPECT_EQ(app_->scenes().currentName(), "menu");
}

TEST_F(AppWindowTest, AnOpenAlertKeepsTheTabBarFromTouches) {
  click(290, 568 / 2.0 - 2 * 72);  // the Control row's info button
  QTRY_COMPARE(window_->engine().alerts().openCount(), 1);
  click(320.0 / 6 * 1.5, 543);  // the Control tab, under the alert's dimmed overlay
  // Nothing may happen: give the screen switch the time it would take, and see it not come.
  EXPECT_FALSE(QTest::qWaitFor([this] { return app_->scenes().currentName() != "menu"; }, 300));
  EXPECT_EQ(app_->scenes().currentName(), "menu");
  EXPECT_EQ(appState().tabBar->selected(), 1);
}

}  // namespace
