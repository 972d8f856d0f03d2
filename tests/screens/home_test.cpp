// The Home screen: five shortcuts, their info alerts, and touches that do nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/myapp.h"
#include "tests/support/app_harness.h"
#include "toolkit/button.h"

namespace veyrol {
namespace {

using test::LaunchedApp;

// Drives the Home screen with text commands such as press, release and tapat, then checks scenes,
// alerts and transcript lines. The infoCases() table supplies both the row order and the exact
// alert texts, so several tests loop over it. Each HomeTest starts with the splash screen already
// passed. A test takes the transcript's size before a touch and hands it to expectUnchanged, which
// looks only at what was written after it. joined() puts a newline between lines and none at the
// end, so {"", "a", ""} becomes "\na\n".
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}
// Alert messages are compared as whole strings, so the number of blanks here is part of the
// expected text.
const std::string kIndent = "      ";

// One row of Home. The id is looked up with a "#" in front, the shortcut by its visible word.
struct InfoCase {
  const char* id;
  const char* shortcut;  // the visible word of the row's shortcut
  const char* title;
  // Joined with newlines before the comparison; an empty string gives a blank line, or a leading
  // or trailing newline at either end.
  std::vector<std::string> lines;
};

// The static vector is built on the first call and the same one is returned afterwards, so a row's
// index can be worked out from its address. The order of the rows matters: it is the expected
// order from top to bottom, with Map at index 2 as the middle one.
const std::vector<InfoCase>& infoCases() {
  static const std::vector<InfoCase> cases = {
      {"controlInfo", "Control", "Control Info",
       {"Provides the following controls :", kIndent + "Parking level + location + SMS on single tap ",
        kIndent + "Switch on/off gadgets remotely over SMS", kIndent + "Start time info and SMS in Single tap.",
        "For more info tap +More.. in Control tab"}},
      {"settingsInfo", "Settings", "Settings Info",
       {"Use this to set : ", kIndent + "Mobile no. to update parking location on single tap",
        kIndent + "Mobile no. to send SOS message with GPS coordinates", kIndent + "Mobile no. of Quenlix remote switch",
        "For more info tap +More.. in Control tab"}},
      {"mapInfo", "Map", "Map Info",
       {"Map gives you :", "", kIndent + "GPS coordinates and nearby address.",
        kIndent + "SOS Button to inform your current location to", kIndent + "a pre-set mobile no - locationSosNo "}},
      {"dataInfo", "Data", "Data Info", {"", "Use this to store any data as Key-Value pairs", ""}},
      {"aboutInfo", "About", "About Info",
       {"", "Gives more info on Veyrol app,", "specific info about your handset", "in particular the display."}},
  };
  return cases;
}

class HomeTest : public ::testing::Test {
 protected:
  // The member app is constructed before this body runs, so it has been launched by now.
  HomeTest() { app.pastSplash(); }

  // Finds the label by its word and steps up to the button that holds it. Returns nullptr if there
  // is no such label or its parent is not a Button, so callers check before use.
  display::Button* shortcut(const std::string& word) {
    display::Node* label = app.find(word);
    return label ? dynamic_cast<display::Button*>(label->parent()) : nullptr;
  }
  // Nothing happened: Home on display as before, no alert, no event line since mark.
  void expectUnchanged(std::size_t mark, display::Scene* home) {
    // Gives a delayed reaction a second of engine time to show itself before the checks.
    app.advance(1000);
    // Compares the scene object itself, so a Home that had been rebuilt under the same name would
    // fail too.
    EXPECT_EQ(app.scenes().currentScene(), home);
    EXPECT_EQ(app.selectedTab(), 1);
    EXPECT_EQ(app.loadedScenes(), std::vector<std::string>{"menu"});
    EXPECT_TRUE(app.openAlerts().empty());
    // Event lines begin with "@"; other transcript lines are allowed.
    for (const auto& line : app.transcriptSince(mark)) EXPECT_FALSE(line.starts_with("@")) << line;
  }

  LaunchedApp app;
};

TEST_F(HomeTest, InfoButtonShowsItsAlertOnPress) {
  display::Scene* home = app.scenes().currentScene();
  for (const auto& c : infoCases()) {
    SCOPED_TRACE(c.title);
    // Taken before the press, so that the alert's own event line is counted further down.
    std::size_t mark = app.transcript().size();
    app.run(std::string("press #") + c.id);
    EXPECT_EQ(app.openAlerts().size(), 1u) << "shown before the finger is lifted";
    if (app.openAlerts().size() != 1u) continue;  // the rest of this row depends on it
    // A copy, so the checks do not depend on the list that openAlerts() returned.
    const auto alert = app.openAlerts().back();
    EXPECT_EQ(alert.title, c.title);
    EXPECT_EQ(alert.message, joined(c.lines));
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"Cancel"});
    app.run("release");
    EXPECT_EQ(app.openAlerts().size(), 1u) << "the release adds nothing";
    app.run("alert Cancel");
    EXPECT_TRUE(app.openAlerts().empty());
    // The history still counts alerts that were closed. The address difference is the row's index,
    // so the first row expects 0 + 1 = 1 and the fifth 4 + 1 = 5.
    EXPECT_EQ(app.alertHistory().size(), static_cast<std::size_t>(&c - &infoCases()[0] + 1));
    // The only event line was the alert itself.
    auto lines = app.transcriptSince(mark);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("@"); }), 1);
    // Needs a fresh mark: the one from the top of the loop would include the alert's event line
    // and fail.
    expectUnchanged(app.transcript().size(), home);
  }
}

TEST_F(HomeTest, RowsInTableOrderWithTheMiddleOneCentred) {
  const double w = app.runtime().contentWidth(), h = app.runtime().contentHeight();
  // Below zero, so that the first row passes the comparison wherever it lies in the content area.
  double previousY = -1;
  for (std::size_t i = 0; i < infoCases().size(); ++i) {
    const auto& c = infoCases()[i];
    SCOPED_TRACE(c.shortcut);
    display::Button* button = shortcut(c.shortcut);
    EXPECT_NE(button, nullptr);
    if (!button) continue;  // the rest of this row depends on it
    EXPECT_GT(button->contentY(), previousY) << "one under the other, in table order";
    previousY = button->contentY();
    // Index 2 is the third of five rows, the only one whose height on the screen is fixed exactly.
    if (i == 2) {
      EXPECT_DOUBLE_EQ(button->contentY(), h / 2);
    }
    EXPECT_LT(button->contentX(), w / 2) << "left of the centre";

    // Kept in child order; the size checks below apply to the first image.
    std::vector<display::ImageNode*> images;
    for (auto& child : button->children())
      if (auto* image = dynamic_cast<display::ImageNode*>(child.get())) images.push_back(image);
    EXPECT_FALSE(images.empty());
    if (images.empty()) continue;  // the rest of this row depends on it
    EXPECT_DOUBLE_EQ(images.front()->width(), 60);
    EXPECT_DOUBLE_EQ(images.front()->height(), 60);

    display::Node* info = app.find(std::string("#") + c.id);
    EXPECT_NE(info, nullptr);
    if (!info) continue;  // the rest of this row depends on it
    display::RectF infoBox = info->contentBounds();
    EXPECT_DOUBLE_EQ(infoBox.width, 30);
    EXPECT_DOUBLE_EQ(infoBox.height, 30);
    EXPECT_DOUBLE_EQ(info->contentY(), button->contentY()) << "in its row";
    // Tests the left edge of the box, so the whole info button lies in the right half; the next
    // check keeps its right edge on the screen.
    EXPECT_GT(infoBox.x, w / 2) << "at the right end";
    EXPECT_LE(infoBox.x + infoBox.width, w);
  }
}

TEST_F(HomeTest, ShortcutLabelsAreThirtyFiveBlanksAndTheirText) {
  // Some texts bring blanks of their own, which come on top of the 35: Control's label starts with
  // 35 + 4 = 39 blanks, Map's with 35.
  const char* texts[] = {"    Control", "     Settings", "Map", "Data", "About"};
  for (const char* text : texts) {
    // Drops the leading blanks, because shortcut() searches for the bare word: "    Control"
    // becomes "Control".
    std::string word = std::string(text).substr(std::string(text).find_first_not_of(' '));
    display::Button* button = shortcut(word);
    EXPECT_NE(button, nullptr) << word;
    if (!button) continue;  // the rest of this row depends on it
    EXPECT_EQ(button->labelText(), std::string(35, ' ') + text);
    display::TextNode* label = button->labelNode();
    EXPECT_EQ(label->style().font, appState().font);
    EXPECT_DOUBLE_EQ(label->style().size, 20);
    EXPECT_EQ(label->color(), (platform::Color{1, 0, 0, 1}));
  }
}

TEST_F(HomeTest, PressedShortcutTurnsBrownAndShowsItsPressedImage) {
  display::Button* button = shortcut("Map");
  ASSERT_NE(button, nullptr);
  // Gives the asset of the first visible image among the button's children, or an empty string if
  // none is visible.
  auto visibleImage = [button] {
    for (auto& child : button->children())
      if (auto* image = dynamic_cast<display::ImageNode*>(child.get()); image && image->visible())
        return image->asset();
    return std::string();
  };
  EXPECT_EQ(visibleImage(), "drawable-xhdpi/map-grey.png");
  app.run("press Map");
  EXPECT_EQ(visibleImage(), "drawable-xhdpi/map-black.png");
  // Read while the finger is still down, before the release below.
  platform::Color pressed = button->labelNode()->color();
  EXPECT_NE(pressed, (platform::Color{1, 0, 0, 1}));
  // Together with the next check this asks only for red above green above blue, not for an exact
  // shade.
  EXPECT_GT(pressed.r, pressed.g) << "a brown";
  EXPECT_GT(pressed.g, pressed.b) << "a brown";
  // Lifting the finger elsewhere brings the grey image back without a tap.
  app.run("release-outside");
  EXPECT_EQ(visibleImage(), "drawable-xhdpi/map-grey.png");
}

TEST_F(HomeTest, ShortcutReleasedOutsideDoesNothing) {
  display::Scene* home = app.scenes().currentScene();
  for (const auto& c : infoCases()) {
    // Taken before the press, so an event line from either the press or the release would be
    // noticed.
    std::size_t mark = app.transcript().size();
    app.run(std::string("press ") + c.shortcut);
    EXPECT_EQ(app.currentScene(), "menu") << "a press alone switches nothing";
    app.run("release-outside");
    expectUnchanged(mark, home);
  }
}

TEST_F(HomeTest, BackgroundTitleBarAndIconTakeTouchesAndDoNothing) {
  display::Scene* home = app.scenes().currentScene();
  widgets::NavigationBar* bar = app.shownBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getLabel(), "Veyrol Home");
  const display::ImageNode* icon = nullptr;
  // Looks only at the direct children of Home's view and picks the icon by its asset name.
  for (auto& child : home->view().children())
    if (auto* image = dynamic_cast<display::ImageNode*>(child.get()); image && image->asset() == "Icon-mdpi.png")
      icon = image;
  ASSERT_NE(icon, nullptr);
  // At its own size: the PNG's width and height (big-endian, bytes 16 to 23).
  const std::string png = test::fileBytes(std::filesystem::path(VEYROL_ASSET_DIR) / "Icon-mdpi.png");
  // be32(20) reads up to byte 23, so anything shorter has to stop the test here.
  ASSERT_GE(png.size(), 24u);
  auto be32 = [&png](std::size_t at) {
    unsigned v = 0;
    // Shifts in one byte at a time, highest first: 0, 0, 1, 44 gives 1 * 256 + 44 = 300. The cast
    // to unsigned char matters where char is signed, since a byte of 128 or more would otherwise
    // turn negative and set the upper bits of v.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return static_cast<double>(v);
  };
  EXPECT_DOUBLE_EQ(icon->width(), be32(16));
  EXPECT_DOUBLE_EQ(icon->height(), be32(20));
  display::RectF iconBox = icon->contentBounds();
  EXPECT_LT(iconBox.x, app.runtime().contentWidth() / 4) << "at the left";
  EXPECT_GE(iconBox.y, bar->fullHeight()) << "under the title bar";

  display::RectF barBox = bar->background().contentBounds();
  // Touch points in content coordinates. The bar's and the icon's are taken from the layout, so
  // they follow it if it changes.
  const struct {
    const char* what;
    double x, y;
  } points[] = {
      {"background", 5, app.runtime().contentHeight() / 2 + 36},
      {"title bar", barBox.x + barBox.width / 2, barBox.y + barBox.height / 2},
      {"status bar part", 5, 5},
      {"app icon", icon->contentX(), icon->contentY()},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.what);
    // A node has to be hit at each point, which shows that the touch is taken and not merely
    // missed.
    EXPECT_NE(app.runtime().hitTest(p.x, p.y), nullptr) << "the touch goes no further";
    std::size_t mark = app.transcript().size();
    // The command takes its coordinates as text; std::to_string writes 5 as 5.000000.
    app.run("tapat " + std::to_string(p.x) + " " + std::to_string(p.y));
    expectUnchanged(mark, home);
  }
}

TEST_F(HomeTest, HomeTitleBarLooksAsHomeAsksForIt) {
  widgets::NavigationBar* bar = app.shownBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->title().color(), (platform::Color{1, 1, 1, 1}));
  EXPECT_EQ(bar->title().style().font, "HelveticaNeue");
  EXPECT_DOUBLE_EQ(bar->title().style().size, 18);
  EXPECT_EQ(bar->background().fill().color, (platform::Color{0.2, 0.3, 0.7, 1}));
  // The status bar's height is added to the bar's own 50, so the expected value follows the device
  // metrics.
  EXPECT_DOUBLE_EQ(bar->fullHeight(), 50 + app.runtime().metrics().statusBarHeight);
}

TEST_F(HomeTest, LeavingWritesTheExitLineInBothPhases) {
  const std::string line = "\nAbout to exit Menu ";
  // Counts afresh at each call, and only console entries equal to the whole line.
  auto lines = [&] { return std::count(app.console().begin(), app.console().end(), line); };
  EXPECT_EQ(lines(), 0);
  app.tab(2);
  EXPECT_EQ(lines(), 1) << "the first phase, before the cross-fade";
  // The cross-fade takes 250 ms: at 249 the second line must still be missing, and one more
  // millisecond brings it.
  app.advance(249);
  EXPECT_EQ(lines(), 1);
  app.advance(1);
  EXPECT_EQ(lines(), 2) << "the second phase, after it";
}

// Home is built once at launch and once more on the return from tab 6, hence two lines. Each tab
// change is given time to finish its fade before the next one starts.
TEST(HomeCreateTest, CreateLineOnEveryBuild) {
  LaunchedApp app;
  app.pastSplash();
  app.tab(6);
  app.pastFade();
  app.tab(1);
  app.pastFade();
  EXPECT_EQ(std::count(app.console().begin(), app.console().end(), "\nInside Menu : create "), 2);
}

}  // namespace
}  // namespace veyrol
