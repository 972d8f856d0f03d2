// The About screen: the 24 rows of facts as the platform gives them, trimmed and never
// shortened, and the icon button that toggles the particle effect with the paragraph.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "display/render.h"
#include "screens/help.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

namespace fact = platform::fact;
using platform::FactValue;

// Both labels end in a blank, and label() is compared with them whole, so that last blank is part
// of what the tests hold fixed.
const std::string kOff = "\u00a9 2026 veyrol.example. Tap for more info... ";
const std::string kOn = "\u00a9 2026 veyrol.example ";
const std::string kEmitterLine = "emitter \"electrons.json\"";

// The helpers look the screen and its parts up anew on each call, so they stay usable after a tab
// switch. A reference taken from them should be kept for one visit only.
class AboutScreenTest : public test::ScreenFixture {
 protected:
  // Goes from launch to the tab in one step. Tests that change platform facts call launch() and
  // enter(6) themselves, so that the new facts are in place before the rows are made.
  void enterAbout(const test::LaunchOptions& options = {}) {
    launch(options);
    enter(6);
  }
  screens::Help& screen() {
    // A wrong screen ends the test with a readable message here, where a null pointer would
    // otherwise be dereferenced.
    auto* s = current<screens::Help>();
    if (!s) throw std::runtime_error("the About screen is not on display");
    return *s;
  }
  // Every row text as drawn, scrolling the table through with the driver.
  std::vector<std::string> drawnRows() {
    std::vector<std::string> rows;
    std::set<std::string> seen;
    // The table shows 124.96 at a time and its 24 rows of 25 make 600, so steps of 100 overlap and
    // twelve of them go past the end. The dump comes before the scroll, so the unscrolled view is
    // read too.
    for (int step = 0; step < 12; ++step) {
      // A row is told from other texts by the " : " in it. The set drops rows met again in the
      // overlap while the vector keeps the order in which they first appeared; two rows with the
      // same text would count once.
      for (const std::string& line : dump())
        if (line.rfind("text \"", 0) == 0 && line.find(" : ") != std::string::npos && seen.insert(line).second)
          rows.push_back(line);
      run("scroll 100");
    }
    return rows;
  }
  std::string rowText(int k) {
    // Rows are numbered from 1. The text is made from the row's data and not from the dump, so a
    // row scrolled out of view can be checked as well.
    display::TableRow* row = screen().table()->row(k);
    auto* data = row ? row->dataAs<screens::AboutRow>() : nullptr;
    return data ? screens::aboutRowText(*data) : "<no row>";
  }
  int emitterLines() {
    const std::vector<std::string> lines = dump();
    // Counts dump lines that equal the emitter line in full, so this is the number of emitters
    // drawn, whereas effects().emitters() lists those the engine holds.
    return static_cast<int>(std::count(lines.begin(), lines.end(), kEmitterLine));
  }
  void release() { run("tap #iconButton"); }
  std::string label() { return screen().iconButton()->labelText(); }
  bool paragraphShown() { return screen().paragraph()->effectivelyVisible(); }
};

// Gives the line that dump() prints for a row, so that expected rows can be compared with drawn
// ones.
std::string quoted(const std::string& row) { return "text " + script::quoteText(row); }

TEST_F(AboutScreenTest, AllRowsInOrderWithTheHeadlessTableAndAbsentValues) {
  launch();
  // What a platform does not report, the row says so; the screen still has every row.
  engine().facts().set(std::string(fact::densityClass), FactValue{});
  engine().facts().set(std::string(fact::approximateDpi), FactValue{});
  enter(6);
  const std::string absent = screens::kAbsentValue;
  // The texture memory is absent without being cleared above, as the headless platform gives none.
  // The sizes agree with each other: 640 pixels over 2 inches is 320 an inch, and 1136 / 320 is
  // 3.55.
  const std::vector<std::string> expected = {
      "appName : Veyrol",
      std::string("appVersion : ") + VEYROL_VERSION,
      "model : Headless",
      "deviceName : headless",
      "densityClass : " + absent,
      "approxDpi : " + absent,
      "textureMemory : " + absent,
      "osName : Linux",
      "osVersion : 1.0",
      "runtimeVersion : 1.0",
      "runtimeBuild : 2026.3001",
      "environment : simulator",
      "architecture : x86_64",
      "widthInches : 2",
      "heightInches : 3.55",
      "targetStore : none",
      "deviceId : " + std::string(32, '0'),
      "contentWidth : 320",
      "contentHeight : 568",
      "pixelWidth : 640",
      "pixelHeight : 1136",
      "visibleWidth : 320",
      "visibleHeight : 568",
      "documents : " + documents().string(),
  };
  std::vector<std::string> expectedLines;
  for (const auto& row : expected) expectedLines.push_back(quoted(row));
  EXPECT_EQ(drawnRows(), expectedLines);
  // Counted on the table itself, because drawnRows() would hide a row that appears twice.
  EXPECT_EQ(screen().table()->rowCount(), 24);
}

TEST_F(AboutScreenTest, TheTableSitsUnderTheTitleBarAndOnlyScrolls) {
  enterAbout();
  display::TableView& table = *screen().table();
  EXPECT_DOUBLE_EQ(table.contentY(), 70);
  // 124.96, just under five rows of 25.
  EXPECT_DOUBLE_EQ(table.height(), 0.22 * 568);
  EXPECT_DOUBLE_EQ(table.width(), 320);
  table.forEachRow([](display::TableRow& r) { EXPECT_EQ(r.height(), 25) << "row " << r.index(); });
  // A tap on a row (the second, under the title bar) changes nothing and writes nothing.
  mark();
  // With the table's top at 70, the second row spans 95 to 120, and 107 falls in its middle.
  run("tapat 160 107");
  EXPECT_TRUE(newConsole().empty());
  EXPECT_EQ(current<screens::Help>(), &screen());
  // The diagnostic pair for each drawn row.
  const auto& console = output();
  EXPECT_NE(std::find(console.begin(), console.end(), "Row No.        :\t3"), console.end());
  EXPECT_NE(std::find(console.begin(), console.end(), "rowTitle.text  :\tmodel : Headless"), console.end());
}

TEST_F(AboutScreenTest, ValuesAreTrimmedAndNumbersWrittenInTheirTextForm) {
  launch();
  struct Case {
    const char* what;
    std::string_view property;
    FactValue value;
    int row;
    std::string shown;
  };
  // Trimming takes white space from both ends only, so a break inside a value stays. A value of
  // nothing but white space becomes an empty text, which is not the same as an absent value. The
  // sum 0.1 + 0.2 is 0.30000000000000004 as a double and must still read 0.3, and the large number
  // must appear without an exponent.
  const std::vector<Case> cases = {
      {"blanks and a line break around", fact::model, std::string("  Pixel 9 Pro \n"), 3, "model : Pixel 9 Pro"},
      {"white space only", fact::name, std::string(" \t\r\n "), 4, "deviceName : "},
      {"inner line break kept", fact::platformVersion, std::string("\n12\nbookworm\n"), 9, "osVersion : 12\nbookworm"},
      {"a fraction", fact::displayWidthInches, 2.6400000000000001, 14, "widthInches : 2.64"},
      {"a sum of fractions", fact::displayHeightInches, 0.1 + 0.2, 15, "heightInches : 0.3"},
      {"a large whole number", fact::textureMemoryUsed, 123456789012.0, 7, "textureMemory : 123456789012"},
      {"no value", fact::architecture, FactValue{}, 13, std::string("architecture : ") + screens::kAbsentValue},
  };
  // Each case has a property of its own, so all can be set at once and read back after a single
  // entry.
  for (const Case& c : cases) engine().facts().set(std::string(c.property), c.value);
  enter(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rowText(c.row), c.shown);
  }
  // Drawn as it reads.
  EXPECT_TRUE(onScreen("deviceName :"));
  const std::vector<std::string> lines = dump();
  EXPECT_NE(std::find(lines.begin(), lines.end(), quoted("model : Pixel 9 Pro")), lines.end());
}

TEST(AboutScreenPath, TheFullDocumentsPathIsShownNotShortened) {
  // This test does without the fixture because it needs a documents directory of its own, so it
  // clears the global state itself.
  test::resetGlobalState();
  test::TempDir root("veyrol-about");
  std::filesystem::path deep = root.path();
  // Each step adds 34 characters and a separator, about 140 in all, which makes the path too wide
  // for a 320 screen.
  for (int i = 0; i < 4; ++i) deep /= "a-folder-with-a-rather-long-name-" + std::to_string(i);
  std::filesystem::create_directories(deep);
  test::AppHarness app(deep, {});
  app.pastSplash();
  app.tab(6);
  app.pastFade();
  // More than the 600 that the rows take up, so the last row comes into view and find() can reach
  // it.
  app.run("scroll 1000");
  const std::string row = "documents : " + deep.string();
  auto* text = dynamic_cast<display::TextNode*>(app.find(row));
  ASSERT_NE(text, nullptr) << "no row " << row;
  EXPECT_EQ(text->text(), row);
  EXPECT_EQ(text->wrapWidth(), 0) << "the path is not wrapped";
  EXPECT_GT(text->textSize().width, 320) << "the row is wider than the screen, and stays so";
}

TEST_F(AboutScreenTest, EachReleaseTogglesTheEffectWithAFreshEmitter) {
  enterAbout();
  EXPECT_EQ(label(), kOff);
  EXPECT_FALSE(paragraphShown());
  EXPECT_EQ(emitterLines(), 0);
  // The second number is a running total: it rises on each turn to on and stays on each turn to
  // off. The third release therefore makes emitter 2 and does not bring back the first.
  struct Step {
    bool on;
    int emittersMade;
  };
  const Step steps[] = {{true, 1}, {false, 1}, {true, 2}, {false, 2}, {true, 3}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("after release " + std::to_string(i + 1));
    release();
    EXPECT_EQ(screen().effectShown(), steps[i].on);
    EXPECT_EQ(label(), steps[i].on ? kOn : kOff);
    EXPECT_EQ(paragraphShown(), steps[i].on);
    EXPECT_EQ(emitterLines(), steps[i].on ? 1 : 0);
    EXPECT_EQ(engine().effects().emitters().size(), steps[i].on ? 1u : 0u);
    EXPECT_EQ(engine().effects().emittersMade(), steps[i].emittersMade);
  }
}

TEST_F(AboutScreenTest, TheEmitterLiesOverTheIconButtonAboveEverythingOnTheScreen) {
  enterAbout();
  // On, off and on again, so the position and order below are checked on a second emitter, not on
  // the first one made.
  release();
  release();
  release();
  ASSERT_EQ(engine().effects().emitters().size(), 1u);
  const headless::HeadlessEmitter& emitter = *engine().effects().emitters().front();
  const display::Button& button = *screen().iconButton();
  // The 50 by 50 frame is centred on the button at 160, 254, which puts its corner at 135, 229.
  EXPECT_EQ(emitter.frame(), (platform::RectF{160 - 25, 284 - 30 - 25, 50, 50}));
  EXPECT_DOUBLE_EQ(button.contentX(), 160);
  EXPECT_DOUBLE_EQ(button.contentY(), 254);
  EXPECT_TRUE(emitter.visible());
  EXPECT_EQ(screen().view().children().back().get(), screen().emitter()) << "the emitter is the last drawn";
  EXPECT_EQ(emitter.design().image, "images/electron.png");
  // The paragraph begins with the name, two blanks and the version.
  EXPECT_EQ(screen().paragraph()->text().rfind(std::string("Veyrol  Version ") + VEYROL_VERSION + "\n", 0), 0u);
  EXPECT_DOUBLE_EQ(screen().paragraph()->wrapWidth(), 0.9 * 320);
}

TEST_F(AboutScreenTest, LeavingWithTheEffectOnAndComingBackShowsItOff) {
  enterAbout();
  release();
  ASSERT_EQ(engine().effects().emitters().size(), 1u);
  enter(1);
  // The left screen's emitter shows over nothing else.
  for (const auto* emitter : engine().effects().emitters()) EXPECT_FALSE(emitter->visible());
  EXPECT_EQ(emitterLines(), 0);
  enter(6);
  EXPECT_TRUE(engine().effects().emitters().empty());
  EXPECT_FALSE(screen().effectShown());
  EXPECT_FALSE(paragraphShown());
  EXPECT_EQ(label(), kOff);
  EXPECT_EQ(emitterLines(), 0);
}

TEST_F(AboutScreenTest, TheEffectFadesWithTheScreen) {
  enterAbout();
  release();
  ASSERT_EQ(engine().effects().emitters().size(), 1u);
  const headless::HeadlessEmitter& emitter = *engine().effects().emitters().front();
  EXPECT_DOUBLE_EQ(emitter.opacity(), 1);
  // Only starts the switch, so that the test can stop halfway through the fade.
  run("tab 1");
  advance(125);  // half the cross-fade
  // Checked again before the reference taken above is used, since the emitter has to outlast the
  // start of the switch.
  ASSERT_EQ(engine().effects().emitters().size(), 1u);
  EXPECT_GT(emitter.opacity(), 0.2);
  EXPECT_LT(emitter.opacity(), 0.8);
  advance(kAfterFadeMs);
  // Goes through the engine's list and not the earlier reference, because the emitter need not
  // exist any more.
  for (const auto* left : engine().effects().emitters()) EXPECT_FALSE(left->visible());
}

// The name becomes the test's suffix, where GoogleTest accepts only letters, digits and
// underscores.
struct BadDesignCase {
  std::string name;
  std::optional<std::string> file;  // nothing: no electrons.json at all
  std::string why;
};

class AboutBadDesignTest : public AboutScreenTest, public ::testing::WithParamInterface<BadDesignCase> {};

TEST_P(AboutBadDesignTest, GivesNoEffectAndAConsoleLineAndTheScreenGoesOn) {
  test::TempDir assets("veyrol-assets");
  if (GetParam().file) test::writeFile(assets / "electrons.json", *GetParam().file);
  test::LaunchOptions options;
  options.assetDirectory = assets.path();
  enterAbout(options);
  mark();
  release();
  EXPECT_EQ(newConsole(), std::vector<std::string>{"Effects : cannot load electrons.json : " + GetParam().why});
  EXPECT_EQ(emitterLines(), 0);
  EXPECT_TRUE(paragraphShown());
  EXPECT_EQ(label(), kOn);
  // With no emitter on the screen the next release tries again.
  release();
  // Still counted from the mark before the first release: one line from each attempt. The
  // paragraph stays shown, so this release did not turn the effect off.
  EXPECT_EQ(newConsole().size(), 2u);
  EXPECT_TRUE(paragraphShown());
  run("tab 1");
}

// The cases stop at successive stages: opening the file, parsing it, and finding the image it
// names in a directory that holds nothing else.
INSTANTIATE_TEST_SUITE_P(
    Files, AboutBadDesignTest,
    ::testing::Values(BadDesignCase{"missing", std::nullopt, "no such file"},
                      BadDesignCase{"truncated", std::string("{\"image\": \"images/electron.png\", \"emissionRate\": 9"),
                                    "not JSON"},
                      BadDesignCase{"image_missing", std::string(R"({"image": "images/electron.png", "emissionRate": 9, "lifeSpan": 100})"),
                                    "its image images/electron.png is missing"}),
    [](const ::testing::TestParamInfo<BadDesignCase>& info) { return info.param.name; });

}  // namespace
}  // namespace veyrol
