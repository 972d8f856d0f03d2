#pragma once
// The app in its window on the About screen, for the tests of the particle effect and the
// facts the window reports.

#include <gtest/gtest.h>

#include <QFile>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_window.h"
#include "screens/help.h"

namespace veyrol::qt::testing_about {

class AboutWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.assetDir = VEYROL_ASSET_DIR;
    options.scale = 2;
    window_ = std::make_unique<QtWindow>(options);
    app_ = std::make_unique<App>(window_->runtime());
    app_->start();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view()));
    // Past the splash on the app's clock, then the fade to Home.
    window_->skipTime(1500);
    ASSERT_TRUE(settlesOn("menu"));
  }
  void TearDown() override {
    app_.reset();
    window_.reset();
  }

  void click(double x, double y) {
    QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, window_->toWindow(x, y).toPoint());
  }
  void enterAbout() {
    click(320.0 / 6 * 5.5, 543);
    ASSERT_TRUE(settlesOn("help"));
  }
  // The icon button's centre, as the screen places it on a 320 x 568 display.
  void releaseIconButton() { click(160, 254); }
  screens::Help* about() { return dynamic_cast<screens::Help*>(app_->scenes().currentScene()); }

  // Waits (on the real clock, up to 5 s) until the scene is on display and no fade runs.
  bool settlesOn(const std::string& scene) {
    return QTest::qWaitFor(
        [&] { return app_->scenes().currentName() == scene && !app_->scenes().transitioning(); }, 5000);
  }

  QTemporaryDir data_;
  std::unique_ptr<QtWindow> window_;
  std::unique_ptr<App> app_;
};

}  // namespace veyrol::qt::testing_about
