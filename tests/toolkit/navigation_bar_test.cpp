// The title bar: its size and place from the options, its fill by the theme, its title and
// the buttons at the content area's edges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/theme.h"
#include "engines/headless/headless_engine.h"
#include "runtime/runtime.h"
#include "tests/support/headless_rig.h"
#include "toolkit/navigation_bar.h"

namespace veyrol {
namespace {

using display::Fill;
using platform::Color;
using widgets::NavigationBar;
using widgets::NavigationBarOptions;
using widgets::NavigationButton;

constexpr double kStatusBar = 20;  // the headless engine's status bar
// config() sets no screen size, so every check against this width relies on the headless engine
// starting out 320 wide.
constexpr double kWidth = 320;

// Each test gets a new fixture object, and with it a new engine, runtime and stage from the rig
// and an empty titles list. The protected base lets test bodies use runtime directly.
class NavigationBarTest : public ::testing::Test, protected test::HeadlessRig {
 protected:
  // The base is built before the fixture's own members, so config() has to be static: it may touch
  // nothing of this object.
  NavigationBarTest() : HeadlessRig(config()) {
    test::resetConsole();
    // Set before any bar exists, so the title a bar is created with is recorded as well as later
    // changes. Other kinds of trace event are passed over.
    runtime.events().setListener([this](const display::TraceEvent& e) {
      if (auto* title = std::get_if<display::TitleShown>(&e)) titles.push_back(title->title);
    });
  }
  // The console sink and the diagnostics switch belong to the whole process, so they are put back
  // here as well as in the constructor; otherwise one test's settings would reach the next.
  ~NavigationBarTest() override { test::resetConsole(); }

  // Differs from widgetTestConfig() in the asset folder: tests here name image files, so it points
  // at VEYROL_ASSET_DIR instead of the temporary directory.
  static headless::HeadlessConfig config() {
    headless::HeadlessConfig c;
    c.documentsDirectory = std::filesystem::temp_directory_path();
    c.assetDirectory = VEYROL_ASSET_DIR;
    return c;
  }
  // The bar goes on the stage and stays there after the call. A test that calls this in a loop
  // therefore piles up bars, and has to check each one through the reference it got back.
  NavigationBar& make(NavigationBarOptions options = {}) {
    return runtime.stage().add<NavigationBar>(runtime, std::move(options));
  }

  std::vector<std::string> titles;
};

TEST_F(NavigationBarTest, WithoutOptionsAcrossTheTopUnderTheFlatTheme) {
  NavigationBar& bar = make();
  EXPECT_DOUBLE_EQ(bar.x(), 0);
  EXPECT_DOUBLE_EQ(bar.y(), 0);
  // The default height of 50 counts only the part below the status bar; the background also
  // reaches up behind the status bar, 70 in all.
  EXPECT_DOUBLE_EQ(bar.fullHeight(), 50 + kStatusBar);
  display::RectF box = bar.background().contentBounds();
  EXPECT_DOUBLE_EQ(box.x, 0);
  EXPECT_DOUBLE_EQ(box.y, 0);
  EXPECT_DOUBLE_EQ(box.width, kWidth);
  EXPECT_DOUBLE_EQ(box.height, 50 + kStatusBar);
  EXPECT_EQ(bar.background().fill().kind, Fill::Kind::Solid);
  // The extra parentheses are needed: without them the macro would take the commas inside the
  // braces as separators between its arguments.
  EXPECT_EQ(bar.background().fill().color, (Color{1, 1, 1, 1}));

  EXPECT_EQ(bar.getLabel(), "");
  EXPECT_EQ(bar.title().style().font, platform::kSystemFontBold);
  EXPECT_DOUBLE_EQ(bar.title().style().size, 18);
  EXPECT_EQ(bar.title().color(), (Color{0, 0, 0, 1}));
  // In the middle of the part below the status bar.
  EXPECT_DOUBLE_EQ(bar.title().contentX(), kWidth / 2);
  // 20 for the status bar plus half of 50 gives 45, not the 35 that would be the middle of the
  // whole 70.
  EXPECT_DOUBLE_EQ(bar.title().contentY(), kStatusBar + 25);
  EXPECT_EQ(bar.leftButton(), nullptr);
  EXPECT_EQ(bar.rightButton(), nullptr);
  // Drawing order: background, then title.
  ASSERT_EQ(bar.children().size(), 2u);
  EXPECT_EQ(bar.children()[0].get(), &bar.background());
  EXPECT_EQ(bar.children()[1].get(), &bar.title());
}

TEST_F(NavigationBarTest, OlderThemeFillsWithGreyToBlack) {
  // The theme is set before make(), so that the bar is built under it.
  runtime.displayContext().setTheme(display::WidgetTheme::Older);
  NavigationBar& bar = make();
  const Fill& fill = bar.background().fill();
  ASSERT_EQ(fill.kind, Fill::Kind::Gradient);
  const Color grey{0.5, 0.5, 0.5, 1}, black{0, 0, 0, 1};
  // Either direction of the gradient passes, but both ends must be there: grey to grey, for one,
  // fails.
  const bool greyToBlack = fill.gradient.from == grey && fill.gradient.to == black;
  const bool blackToGrey = fill.gradient.from == black && fill.gradient.to == grey;
  EXPECT_TRUE(greyToBlack || blackToGrey);
}

// An image wins over a colour, and a colour wins over the theme. Running both themes shows that
// neither option depends on the theme; what the theme does alone is checked in the two tests
// above.
TEST_F(NavigationBarTest, FillByTheFirstRuleThatApplies) {
  const Color purple{0.46, 0.32, 0.64, 1};
  for (auto theme : {display::WidgetTheme::Flat, display::WidgetTheme::Older}) {
    runtime.displayContext().setTheme(theme);
    NavigationBarOptions both;
    both.background = "images/tabBarBg7.png";
    both.backgroundColor = purple;
    // Keeping a reference past this statement works because make() returns a bar that lives on the
    // stage, not a temporary.
    const Fill& image = make(both).background().fill();
    EXPECT_EQ(image.kind, Fill::Kind::Image);
    EXPECT_EQ(image.image, "images/tabBarBg7.png");

    NavigationBarOptions colour;
    colour.backgroundColor = purple;
    const Fill& solid = make(colour).background().fill();
    EXPECT_EQ(solid.kind, Fill::Kind::Solid);
    EXPECT_EQ(solid.color, purple);
  }
}

TEST_F(NavigationBarTest, StatusBarCountsUnlessTurnedOff) {
  // The full height is the height plus 20 when the status bar counts, and leaving the option out
  // means it does. The title sits at half the height below that: 60 high gives 20 + 30 = 50 with
  // the status bar and 30 without.
  const struct {
    const char* name;
    std::optional<bool> include;
    double height, full, titleY;
  } cases[] = {
      {"left out", std::nullopt, 50, 70, 45},
      {"on", true, 50, 70, 45},
      {"off", false, 50, 50, 25},
      {"off, 60 high", false, 60, 60, 30},
      {"on, 60 high", true, 60, 80, 50},
  };
  for (const auto& c : cases) {
    NavigationBarOptions o;
    o.includeStatusBar = c.include;
    o.height = c.height;
    o.title = "T";
    NavigationBar& bar = make(o);
    EXPECT_DOUBLE_EQ(bar.fullHeight(), c.full) << c.name;
    EXPECT_DOUBLE_EQ(bar.background().contentBounds().height, c.full) << c.name;
    // The status bar's share makes the bar longer downwards; its top edge stays at 0.
    EXPECT_DOUBLE_EQ(bar.background().contentBounds().y, 0) << c.name;
    EXPECT_DOUBLE_EQ(bar.title().contentY(), c.titleY) << c.name;
  }
}

TEST_F(NavigationBarTest, PositionFromLeftTopOrCentre) {
  // x and y place the centre, left and top the edge. Width 200 alone gives (320 - 200) / 2 = 60;
  // with x at 150 the box starts at 150 - 100 = 50; y at 100 with the full height of 70 gives 100
  // - 35 = 65.
  const struct {
    const char* name;
    // Empty braces in a row mean the option is left out, which is not the same as 0: the last row
    // gives x and y as real zeros and left and top still win.
    std::optional<double> width, x, y, left, top;
    double boxX, boxY, boxWidth;
  } cases[] = {
      {"width alone stays centred", 200, {}, {}, {}, {}, 60, 0, 200},
      {"x is the centre", 200, 150, {}, {}, {}, 50, 0, 200},
      {"y is the centre", {}, {}, 100, {}, {}, 0, 65, kWidth},
      {"left wins over x", 200, 300, {}, 10, {}, 10, 0, 200},
      {"top wins over y", {}, {}, 5, {}, 100, 0, 100, kWidth},
      {"left and top", 100, 0, 0, 30, 40, 30, 40, 100},
  };
  for (const auto& c : cases) {
    NavigationBarOptions o;
    o.width = c.width;
    o.x = c.x;
    o.y = c.y;
    o.left = c.left;
    o.top = c.top;
    NavigationBar& bar = make(o);
    display::RectF box = bar.background().contentBounds();
    EXPECT_DOUBLE_EQ(box.x, c.boxX) << c.name;
    EXPECT_DOUBLE_EQ(box.y, c.boxY) << c.name;
    EXPECT_DOUBLE_EQ(box.width, c.boxWidth) << c.name;
    EXPECT_DOUBLE_EQ(box.height, 70) << c.name;
    EXPECT_DOUBLE_EQ(bar.title().contentX(), box.x + box.width / 2) << c.name;
    // The middle of the box moved down by half the status bar is the middle of the part below it:
    // for y at 100, 65 + 35 + 10 = 110.
    EXPECT_DOUBLE_EQ(bar.title().contentY(), box.y + box.height / 2 + kStatusBar / 2) << c.name;
  }
}

TEST_F(NavigationBarTest, TextButtonsWithoutLabel) {
  NavigationBarOptions o;
  // Assigning a button, even one with nothing filled in, is what asks for it; with the option
  // untouched leftButton() is null, as in the first test.
  o.leftButton = NavigationButton{};
  o.rightButton = NavigationButton{};
  NavigationBar& bar = make(o);
  ASSERT_NE(bar.leftButton(), nullptr);
  ASSERT_NE(bar.rightButton(), nullptr);
  // The two sides differ when no label is given: the left button stays blank, the right one shows
  // a fallback word.
  EXPECT_EQ(bar.leftButton()->labelText(), "");
  EXPECT_EQ(bar.rightButton()->labelText(), "Default");
  // Drawing order: background, title, left, right.
  ASSERT_EQ(bar.children().size(), 4u);
  EXPECT_EQ(bar.children()[2].get(), bar.leftButton());
  EXPECT_EQ(bar.children()[3].get(), bar.rightButton());
}

TEST_F(NavigationBarTest, TextButtonLabelsTakeTheBarsTypeUnlessTheyNameTheirOwn) {
  NavigationBarOptions o;
  o.font = "HelveticaNeue";
  o.fontSize = 14;
  NavigationButton left;
  left.label = "Back";
  NavigationButton right;
  right.label = "Done";
  // Only the font is named here, so the size must still come from the bar: each property falls
  // back by itself.
  right.font = "Droid Sans";
  right.labelColor = Color{1, 0, 0, 1};
  o.leftButton = left;
  o.rightButton = right;
  NavigationBar& bar = make(o);
  display::TextNode* l = bar.leftButton()->labelNode();
  display::TextNode* r = bar.rightButton()->labelNode();
  EXPECT_EQ(l->style().font, "HelveticaNeue");
  EXPECT_EQ(r->style().font, "Droid Sans");
  EXPECT_DOUBLE_EQ(l->style().size, 14);
  EXPECT_DOUBLE_EQ(r->style().size, 14);
  // White is the buttons' own default, not taken from the title, which is black unless told
  // otherwise.
  EXPECT_EQ(l->color(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(r->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(l->align(), display::TextAlign::Left);
  EXPECT_EQ(r->align(), display::TextAlign::Right);

  // Pressed, the default label colour turns to half-transparent black.
  runtime.touch(display::TouchEvent::Phase::Began, bar.leftButton()->contentX(), bar.leftButton()->contentY());
  EXPECT_EQ(l->color(), (Color{0, 0, 0, 0.5}));
  // The release lands outside the stage, so this also checks that a press ended away from the
  // button does not leave it looking pressed.
  runtime.touch(display::TouchEvent::Phase::Ended, -10, -10);
  EXPECT_EQ(l->color(), (Color{1, 1, 1, 1}));
}

TEST_F(NavigationBarTest, ButtonsSitAtTheContentEdgesWhateverTheBarsPlace) {
  // The edges are those of the 320 wide content area, not the bar's: a bar 120 wide at the left
  // still has its right button ending at 305.
  const struct {
    const char* name;
    std::optional<double> width, x, left;
    bool includeStatusBar;
  } cases[] = {
      {"defaults", {}, {}, {}, true},
      {"narrow bar at the left", 120, {}, 0, true},
      {"narrow bar by x", 100, 250, {}, true},
      {"without status bar", {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    NavigationBarOptions o;
    o.width = c.width;
    o.x = c.x;
    o.left = c.left;
    o.includeStatusBar = c.includeStatusBar;
    NavigationButton image;
    image.defaultFile = "Info-96-dark-blue.png";
    image.overFile = "Info-96-light-blue.png";
    image.baseDir = "drawable-xhdpi";
    image.width = 30;
    // Unlike the width, so that a mix-up of the two would show.
    image.height = 24;
    NavigationButton text;
    text.label = "Save";
    o.leftButton = image;
    o.rightButton = text;
    NavigationBar& bar = make(o);
    display::Button* left = bar.leftButton();
    display::Button* right = bar.rightButton();
    // A plain check with continue lets the remaining rows run, where an ASSERT would leave the
    // whole test.
    EXPECT_NE(left, nullptr);
    if (!left) continue;  // the rest of this row depends on it
    EXPECT_NE(right, nullptr);
    if (!right) continue;  // the rest of this row depends on it
    display::RectF lb = left->contentBounds();
    EXPECT_DOUBLE_EQ(lb.width, 30) << c.name;
    EXPECT_DOUBLE_EQ(lb.height, 24) << c.name;
    // contentX is the button's centre: a margin of 15 plus half its width of 30.
    EXPECT_DOUBLE_EQ(left->contentX(), 15 + 15) << c.name;
    EXPECT_DOUBLE_EQ(lb.x, 15) << c.name;
    // The right text button's box ends 15 from the content's right edge.
    const double rightWidth = runtime.measureText(right->labelNode()->style(), "Save", 0).width;
    EXPECT_DOUBLE_EQ(right->contentX(), kWidth - 15 - rightWidth / 2) << c.name;
    display::RectF label = right->labelNode()->contentBounds();
    EXPECT_NEAR(label.x + label.width, kWidth - 15, 1e-9) << c.name;
    // The line moves with the status bar, 45 with it and 25 without, and the buttons must follow.
    EXPECT_DOUBLE_EQ(left->contentY(), bar.title().contentY()) << c.name << ": on the title's line";
    EXPECT_DOUBLE_EQ(right->contentY(), bar.title().contentY()) << c.name;
  }
}

TEST_F(NavigationBarTest, ImageButtonUsesItsImagesFromItsDirectory) {
  NavigationBarOptions o;
  NavigationButton image;
  image.id = "infoButton";
  image.defaultFile = "Info-96-dark-blue.png";
  image.overFile = "Info-96-light-blue.png";
  image.baseDir = "drawable-xhdpi";
  image.width = 30;
  image.height = 30;
  int events = 0;
  // Counts the call, then answers true through the comma operator. The counter is a local taken by
  // reference, so touches have to be sent while this test body runs.
  image.onEvent = [&events](const display::ButtonEvent&) { return ++events, true; };
  o.leftButton = image;
  NavigationBar& bar = make(o);
  display::Button* button = bar.leftButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->id(), "infoButton");
  std::vector<std::string> assets;
  // Collects the image children in their order, the default picture before the pressed one, and
  // skips children of other kinds.
  for (auto& child : button->children())
    if (auto* img = dynamic_cast<display::ImageNode*>(child.get())) assets.push_back(img->asset());
  EXPECT_EQ(assets, (std::vector<std::string>{"drawable-xhdpi/Info-96-dark-blue.png",
                                               "drawable-xhdpi/Info-96-light-blue.png"}));
  runtime.touch(display::TouchEvent::Phase::Began, button->contentX(), button->contentY());
  runtime.touch(display::TouchEvent::Phase::Ended, button->contentX(), button->contentY());
  EXPECT_EQ(events, 2) << "press and release reach onEvent";
}

TEST_F(NavigationBarTest, SetLabelKeepsTheTitlesPointAndType) {
  NavigationBarOptions o;
  o.title = "Veyrol Map";
  o.titleColor = {1, 1, 1, 1};
  o.font = "HelveticaNeue";
  o.fontSize = 14;
  o.height = 60;
  NavigationBar& bar = make(o);
  // Read before the first setLabel(), as the point every later label must keep.
  const double x = bar.title().contentX(), y = bar.title().contentY();
  const struct {
    const char* name;
    std::string text;
    int lines;
  } cases[] = {
      {"empty", "", 1},
      {"one line", "Address found", 1},
      {"two lines", "Lat: 48.1374\nLng: 11.5755", 2},
      {"five lines, beyond the bar", "a\nb\nc\nd\ne", 5},
  };
  for (const auto& c : cases) {
    // All rows use the same bar, so each label replaces the one before, going from short to tall.
    bar.setLabel(c.text);
    EXPECT_EQ(bar.getLabel(), c.text) << c.name;
    display::RectF box = bar.title().contentBounds();
    EXPECT_DOUBLE_EQ(bar.title().contentX(), x) << c.name;
    EXPECT_DOUBLE_EQ(bar.title().contentY(), y) << c.name;
    EXPECT_NEAR(box.x + box.width / 2, x, 1e-9) << c.name << ": centred on the same point";
    EXPECT_NEAR(box.y + box.height / 2, y, 1e-9) << c.name;
    // A line takes 1.2 times the type size, 16.8 here, and an empty label still takes one. Five
    // lines make 84, more than the bar's full 80, and must not be cut.
    EXPECT_NEAR(box.height, c.lines * 1.2 * 14, 1e-9) << c.name << ": shown whole, nothing wrapped or cut";
    EXPECT_EQ(bar.title().style().font, "HelveticaNeue") << c.name;
    EXPECT_DOUBLE_EQ(bar.title().style().size, 14) << c.name;
    EXPECT_EQ(bar.title().color(), (Color{1, 1, 1, 1})) << c.name;
  }
  // The title from the options comes first, then one entry for each setLabel(), the empty one
  // included.
  EXPECT_EQ(titles, (std::vector<std::string>{"Veyrol Map", "", "Address found", "Lat: 48.1374\nLng: 11.5755",
                                              "a\nb\nc\nd\ne"}));
}

TEST_F(NavigationBarTest, LongTitleIsNotShortened) {
  const std::string text(200, 'W');
  NavigationBarOptions o;
  o.title = text;
  NavigationBar& bar = make(o);
  EXPECT_EQ(bar.getLabel(), text);
  // Without fitTitle a title may run wider than the screen; the next test covers the fitted kind.
  EXPECT_GT(bar.title().contentBounds().width, kWidth);
}

// A status line set to fit its bar (the Data screen's): however many lines and characters it is
// given, it shows what fits the bar, cut with "…", and never reaches over the screen below.
TEST_F(NavigationBarTest, AFittedStatusShowsWhatFitsTheBarCutWithAnEllipsis) {
  // At the default size of 18 a line takes 21.6, so two lines (43.2) fit the 50 below the status
  // bar and a third (64.8) does not.
  std::string manyLines = "Modified Big to : 0123\n";
  for (int i = 0; i < 25000; ++i) manyLines += "0123456789\n";
  struct Case {
    const char* name;
    std::string given, shown;
  } cases[] = {
      {"a short status whole", " Updating Big ... ", " Updating Big ... "},
      {"two lines whole", "Modified A to : one\ntwo", "Modified A to : one\ntwo"},
      {"thousands of lines: the first two", manyLines, "Modified Big to : 0123\n0123456789\u2026"},
      // Letters 9 units wide, blanks half that: the bar's 320 units hold the words, 18 letters and "…".
      {"a line wider than the bar", "Modified Big to : " + std::string(20000, 'x'),
       "Modified Big to : " + std::string(18, 'x') + "\u2026"},
  };
  NavigationBarOptions o;
  o.fitTitle = true;
  NavigationBar& bar = make(o);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the bar's creation and earlier rows recorded, so the check below sees this row's
    // setLabel() alone.
    titles.clear();
    bar.setLabel(c.given);
    // For the wide line, 14 characters at 9 and 4 blanks at 4.5 make 144, and 18 letters add 162.
    // With the ellipsis counted as a letter that is 315; one more letter would need 324 of the
    // 320.
    EXPECT_EQ(bar.title().text(), c.shown);
    EXPECT_EQ(bar.getLabel(), c.given) << "the label is kept as given";
    // The event carries the full text given, not the shortened one on display.
    EXPECT_EQ(titles, std::vector<std::string>{c.given});
    const display::RectF title = bar.title().contentBounds(), band = bar.background().contentBounds();
    // The text must also stay clear of the status bar, so fitting to the whole 70 would not do.
    EXPECT_GE(title.y, band.y + kStatusBar);
    EXPECT_LE(title.y + title.height, band.y + band.height) << "over the screen below the bar";
    EXPECT_LE(title.width, kWidth);
  }
}

}  // namespace
}  // namespace veyrol
