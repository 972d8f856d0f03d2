// The number field of the Settings screen as a labelled text field: where its native field
// stands, and how the screen is lifted while the field is edited and put back afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "screens/my_settings.h"
#include "tests/support/app_harness.h"
#include "toolkit/labelled_text_field.h"

namespace veyrol {
namespace {

class SettingsFieldTest : public test::ScreenFixture {
 protected:
  screens::MySettings& screen() { return *current<screens::MySettings>(); }
  widgets::LabelledTextField& widget() {
    auto* w = dynamic_cast<widgets::LabelledTextField*>(driver().find("#numberField"));
    if (!w) throw std::runtime_error("no number field widget");
    return *w;
  }
  platform::RectF frame() { return engine().textField("numberField")->frame(); }
  double frameCentreY() { return frame().y + frame().height / 2; }
  // Where the field's centre stands before any lift: the editing panel's top (0.6 H − 50) + 40.
  static double restingY(double h) { return 0.6 * h - 10; }
};

struct FrameCase {
  std::string platform;
  double width, height;
  double fieldHeight;
};

TEST_F(SettingsFieldTest, NativeFieldIsRightOfTheLabelAndSizedFromTheOptions) {
  const std::vector<FrameCase> cases = {
      {"Linux", 320, 568, 36}, {"Linux", 375, 667, 36}, {"iPhone OS", 414, 896, 36}, {"Android", 360, 640, 46}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.platform + " " + std::to_string(int(c.width)));
    relaunch({.width = c.width, .height = c.height, .platformName = c.platform});
    enter(3);
    const double w = c.width;
    platform::RectF f = frame();
    EXPECT_DOUBLE_EQ(f.width, w - 100 - 6 - 40);
    EXPECT_DOUBLE_EQ(f.height, c.fieldHeight);
    // The widget is centred on the screen; its native field 40 to the right of that, level with it.
    EXPECT_DOUBLE_EQ(widget().contentX(), w / 2);
    EXPECT_DOUBLE_EQ(f.x + f.width / 2, w / 2 + 40);
    EXPECT_NEAR(frameCentreY(), restingY(c.height), 1e-9);
    EXPECT_NEAR(widget().contentY(), restingY(c.height), 1e-9);
  }
}

TEST_F(SettingsFieldTest, NativeTextSizeFollowsTheDensity) {
  for (double ppu : {2.0, 3.0, 1.0}) {
    relaunch({.pixelsPerUnit = ppu});
    enter(3);
    EXPECT_DOUBLE_EQ(engine().textField("numberField")->fontSize(), 14 * ppu * 0.5) << ppu;
  }
}

struct LiftCase {
  double width, height;
};

TEST_F(SettingsFieldTest, EditingLiftsTheScreenOverHalfASecondAndSubmittingPutsItBack) {
  for (auto& c : std::vector<LiftCase>{{320, 568}, {375, 667}, {414, 896}}) {
    SCOPED_TRACE(c.height);
    relaunch({.width = c.width, .height = c.height});
    enter(3);
    const double lift = restingY(c.height) - c.height / 4;
    const double perFrame = lift / 500 * display::kFrameIntervalMs;
    EXPECT_DOUBLE_EQ(screen().view().y(), 0);
    if (screen().view().y() != 0) continue;  // the rest of this row depends on it

    run("edit numberField");
    EXPECT_EQ(widget().yOrig(), std::optional<double>(0));
    advance(250);
    EXPECT_NEAR(screen().view().y(), -lift / 2, perFrame + 1e-9) << "halfway after half the time";
    advance(250);
    EXPECT_DOUBLE_EQ(screen().view().y(), -lift);
    advance(display::kFrameIntervalMs);
    EXPECT_NEAR(frameCentreY(), c.height / 4, 1e-9) << "the field stands at a quarter of the height";
    advance(1000);
    EXPECT_DOUBLE_EQ(screen().view().y(), -lift) << "stays lifted while editing";

    run("type \"12\"");
    run("submit");
    EXPECT_FALSE(widget().yOrig().has_value());
    advance(250);
    EXPECT_NEAR(screen().view().y(), -lift / 2, perFrame + 1e-9);
    advance(250);
    EXPECT_DOUBLE_EQ(screen().view().y(), 0);
    advance(display::kFrameIntervalMs);
    EXPECT_NEAR(frameCentreY(), restingY(c.height), 1e-9);
  }
}

TEST_F(SettingsFieldTest, TheLiftedScreenStillReportsTheEditingEvents) {
  launch();
  enter(3);
  run("row 1");
  run("edit numberField");
  EXPECT_EQ(output().back(), "@title \"Updating iotSimNo ... \"");
  advance(600);
  run("type \"5\"");
  run("endedit");
  EXPECT_EQ(stored("iotSimNo"), nlohmann::json("5"));
  advance(600);
  EXPECT_DOUBLE_EQ(screen().view().y(), 0) << "ending the edit puts the screen back too";
}

TEST_F(SettingsFieldTest, BeginningAgainDoesNotLiftTwice) {
  launch();
  enter(3);
  const double lift = restingY(568) - 568.0 / 4;
  run("edit numberField");
  advance(200);
  run("edit numberField");
  advance(600);
  EXPECT_DOUBLE_EQ(screen().view().y(), -lift);

  // Editing again while the screen is on its way back lifts it to the same place.
  run("submit");
  advance(250);
  run("edit numberField");
  advance(600);
  EXPECT_DOUBLE_EQ(screen().view().y(), -lift);
  run("submit");
  advance(600);
  EXPECT_DOUBLE_EQ(screen().view().y(), 0);
}

TEST_F(SettingsFieldTest, LeavingWhileLiftedComesBackUnlifted) {
  launch();
  enter(3);
  run("edit numberField");
  advance(200);
  run("tab 1");
  EXPECT_TRUE(engine().input().items().empty());
  advance(1000);
  enter(3);
  EXPECT_DOUBLE_EQ(screen().view().y(), 0);
  EXPECT_NEAR(frameCentreY(), restingY(568), 1e-9);
}

}  // namespace
}  // namespace veyrol
