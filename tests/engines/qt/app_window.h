#pragma once
// The whole app in its window, offscreen, past the splash on the app's clock, and steered the
// way a script steers it: tabs, rows and objects by number, text or id through the script driver,
// so no test needs to know where on the window they are drawn.

#include <gtest/gtest.h>

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "driver/driver.h"
#include "engines/qt/qt_script_host.h"
#include "engines/qt/qt_window.h"

namespace veyrol::test {

class AppWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareData(data_);
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.assetDir = VEYROL_ASSET_DIR;
    options.scale = scale_;
    window_ = std::make_unique<qt::QtWindow>(options);
    host_ = std::make_unique<qt::QtScriptHost>(*window_);
    driver_ = std::make_unique<script::ScriptDriver>(*host_, window_->runtime());
    host_->addSteeringCommands(*driver_);
    driver_->setOutput([this](const std::string& line) { lines_.push_back(line); });
    app_ = std::make_unique<App>(window_->runtime());
    app_->start();
    window_->show();
    window_->view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view()));
    // Past the splash on the app's clock (it counts from the first frame), then the fade to Home.
    ASSERT_TRUE(window_->waitForFirstFrame());
    window_->skipTime(1500);
    ASSERT_TRUE(settlesOn("menu"));
  }
  void TearDown() override {
    app_.reset();
    driver_.reset();
    host_.reset();
    window_.reset();
  }

  // Files the app finds in its data folder at start-up.
  virtual void prepareData(const QTemporaryDir&) {}

  // One script line, as `veyrol --script` would run it; fails on the driver's error line.
  ::testing::AssertionResult run(const std::string& line) {
    const std::size_t before = lines_.size();
    driver_->runLine(line);
    for (std::size_t i = before; i < lines_.size(); ++i)
      if (lines_[i].rfind("@error ", 0) == 0) return ::testing::AssertionFailure() << line << ": " << lines_[i];
    return ::testing::AssertionSuccess();
  }
  // Waits (on the real clock, up to 5 s) until the scene is on display and no fade runs.
  bool settlesOn(const std::string& scene) {
    return QTest::qWaitFor(
        [&] { return app_->scenes().currentName() == scene && !app_->scenes().transitioning(); }, 5000);
  }

  double scale_ = 2;
  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
  std::unique_ptr<qt::QtScriptHost> host_;
  std::unique_ptr<script::ScriptDriver> driver_;
  std::unique_ptr<App> app_;
  // What the driver printed, as the transcript has it.
  std::vector<std::string> lines_;
};

}  // namespace veyrol::test
