#pragma once
// The app in its window on the About screen, for the tests of the particle effect and the
// facts the window reports.

#include "engines/qt/qt_engine.h"
#include "screens/help.h"
#include "tests/engines/qt/app_window.h"

namespace veyrol::qt::testing_about {

class AboutWindowTest : public test::AppWindow {
 protected:
  void enterAbout() {
    ASSERT_TRUE(run("tab 6"));
    ASSERT_TRUE(settlesOn("help"));
  }
  void releaseIconButton() { EXPECT_TRUE(run("tap #iconButton")); }
  screens::Help* about() { return dynamic_cast<screens::Help*>(app_->scenes().currentScene()); }
};

}  // namespace veyrol::qt::testing_about
