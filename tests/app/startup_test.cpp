// Start-up: the store files on a fresh install, the diagnostic switch, theme and font, and the
// shared records as a launch leaves them.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "base/console.h"
#include "display/theme.h"
#include "state/common.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

using nlohmann::json;
using test::LaunchedApp;
using test::LaunchOptions;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The console lines up to (not including) the theme line.
std::vector<std::string> linesBeforeTheme(const std::vector<std::string>& lines) {
  // Matches the start of the line, so either theme ends the range. With no theme line at all the
  // search gives the end and every line is returned.
  auto theme = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("Setting theme to "); });
  return {lines.begin(), theme};
}

TEST(FreshInstallTest, SettingsFileHoldsExactlyTheTwelveDefaults) {
  LaunchedApp app;
  // Read while the splash is still up, so the file must have been written by start-up itself and
  // not by a screen.
  const std::string bytes = test::fileBytes(app.documents() / "settings.json");
  // With exceptions off, malformed text gives a discarded value that is no object. The next check
  // then fails and prints the bytes, where a throw would hide them.
  json settings = json::parse(bytes, nullptr, false);
  ASSERT_TRUE(settings.is_object()) << bytes;
  ASSERT_EQ(settings.size(), 1u) << "nothing but the defaults record: " << bytes;
  ASSERT_TRUE(settings.contains("defaults"));
  json defaults = settings["defaults"];

  // The address is checked only for its form and then removed, so that the other eleven entries
  // can be compared in one piece and an extra key would fail.
  ASSERT_TRUE(defaults.contains("email"));
  ASSERT_TRUE(defaults["email"].is_string());
  EXPECT_NE(defaults["email"].get<std::string>().find('@'), std::string::npos) << "a contact e-mail address";
  defaults.erase("email");
  EXPECT_EQ(defaults, json({{"debugMode", "true"},
                            {"parkingLevel", 1},
                            {"r1", "false"},
                            {"r2", "false"},
                            {"r3", "false"},
                            {"r4", "false"},
                            {"S", "false"},
                            {"iotSimNo", ""},
                            {"locationSosNo", ""},
                            {"parkingUpdateNo", ""},
                            {"Location", ""}}));
  // JSON equality treats 1 and 1.0 as the same number, so the comparison above cannot tell them
  // apart. Only the raw text shows how the level was written.
  EXPECT_NE(bytes.find("\"parkingLevel\":1"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("\"parkingLevel\":1."), std::string::npos) << "a whole number, written whole: " << bytes;
}

TEST(FreshInstallTest, DataFileHoldsOnlyItsDefaults) {
  LaunchedApp app;
  EXPECT_EQ(test::fileJson(app.documents() / "data.json"),
            json::parse(R"({"defaults":{"keys":["sample Key"],"sample Key":"Sample Value"}})"));
}

TEST(FreshInstallTest, ReadsFallBackOnTheRegisteredDefaults) {
  LaunchedApp app;
  // A second store on the same directory, so the answers come from what the app left on disk and
  // not from its memory. Nothing has been changed since launch, which leaves the defaults record
  // as the only source.
  store::SettingsStore settings{store::KeyValueFileStore(app.documents())};
  EXPECT_EQ(settings.readValue("iotSimNo"), json(""));
  EXPECT_EQ(settings.readValue("parkingLevel"), json(1));
  EXPECT_TRUE(settings.readValue("parkingLevel").is_number());
  EXPECT_EQ(settings.readValue("r1"), json("false")) << "the text, not the boolean";
  EXPECT_EQ(settings.readValue("S"), json("false"));
  EXPECT_EQ(settings.readValue("debugMode"), json("true"));
}

TEST(FreshInstallTest, StartUpLinesInOrderAndBothWritersWrite) {
  LaunchedApp app;
  app.pastSplash();
  const auto& lines = app.console();
  ASSERT_GE(lines.size(), 3u);
  // The first two lines are checked by position; the later ones only have to be present.
  EXPECT_EQ(lines[0], "Calling init.run ...");
  EXPECT_EQ(lines[1], "In init.run : Registering default settings...");
  EXPECT_TRUE(contains(lines, "Setting theme to widget_theme_flat"));
  EXPECT_TRUE(contains(lines, "\nInside Menu : create ")) << "print writes on a fresh install";
  EXPECT_TRUE(diagnosticOutput());
}

TEST(ReadOnlyFileTest, StartUpSaysOnceThatItRunsWithoutSavingAndKeepsTheFile) {
  // Read-only by the file's own mode, which holds for root too. The files as a run leaves them,
  // so start-up itself has nothing to write.
  const struct {
    const char* name;
    const char* file;
    std::string line;
  } cases[] = {
      {"settings", "settings.json", "In init.run : settings.json is read-only: running without saving changes to it"},
      {"notebook", "data.json", "In init.run : data.json is read-only: running without saving changes to it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared ahead of both harnesses, so the directory outlives them.
    test::TempDir dir("veyrol-read-only");
    {
      // A complete first run creates both files. Its scope ends it before the permissions change,
      // so it cannot write to them afterwards.
      test::AppHarness first(dir.path(), {});
      first.pastSplash();
    }
    // The records are process-wide; without this the second launch would start from what the first
    // one left in them.
    test::resetGlobalState();
    // This replaces the whole mode, leaving read permission alone for owner, group and others.
    std::filesystem::permissions(dir.path() / c.file, std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    const std::string before = test::fileBytes(dir.path() / c.file);
    test::AppHarness app(dir.path(), {});
    app.pastSplash();
    app.tab(2);
    app.pastFade();
    // A switch change is something the app saves, so the settings row tests a write after start-up
    // as well as start-up itself.
    app.run("switch r1 on");
    const auto& lines = app.console();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1) << "said once";
    EXPECT_EQ(test::fileBytes(dir.path() / c.file), before);
  }
}

TEST(FreshInstallTest, StatusBarDarkAndRecordsAsAtLaunch) {
  LaunchedApp app;
  EXPECT_EQ(app.engine().statusBarStyle(), platform::StatusBarStyle::Dark);
  app.pastSplash();
  EXPECT_EQ(locationRecord().currentLatitude, 0);
  EXPECT_EQ(locationRecord().currentLongitude, 0);
  EXPECT_EQ(locationRecord().timeStamp, "");
  // One key, the sample entry of a new notebook.
  EXPECT_EQ(appState().numKeys, 1);
}

TEST(FreshInstallTest, EarlierRunLeavesNothingInTheRecords) {
  {
    LaunchedApp first;
    first.pastSplash();
    first.tab(2);  // the Control clock publishes its text
    first.pastFade();
    // Shows that the first run did leave something in the record. Were the text still empty, the
    // check on the second launch would pass without proving anything.
    ASSERT_NE(locationRecord().timeStamp, "");
  }
  LaunchedApp second;
  EXPECT_EQ(locationRecord().timeStamp, "");
  // Exactly one sample key, built up again by the second launch.
  EXPECT_EQ(appState().userSettings().count("sample Key"), 1u);
}

// debugMode as a file edited outside the app may hold it.
struct DebugModeCase {
  const char* name;
  // The raw text of settings.json, so a row can hold types and shapes the app does not write
  // itself.
  const char* settingsFile;  // nullptr: fresh install
  bool diagnostics;
};

// A value stored beside the defaults wins over them, which is why a plain false silences print
// even next to an old default of "true". A stored null counts as absent, so the default "true"
// applies and print stays on.
const DebugModeCase kDebugModes[] = {
    {"fresh install", nullptr, true},
    {"boolean false", R"({"debugMode":false})", false},
    {"boolean false beside old defaults", R"({"debugMode":false,"defaults":{"debugMode":"true"}})", false},
    {"text false", R"({"debugMode":"false"})", true},
    {"number 0", R"({"debugMode":0})", true},
    {"empty text", R"({"debugMode":""})", true},
    {"boolean true", R"({"debugMode":true})", true},
    {"null is no value", R"({"debugMode":null})", true},
    {"old default false is replaced", R"({"defaults":{"debugMode":false}})", true},
};

TEST(DebugModeTest, OnlyStoredBooleanFalseSilencesPrint) {
  // Filled by the first row and compared with all later ones, so the stored value cannot change
  // what is written before the theme line.
  std::vector<std::string> freshStartUp;
  for (const auto& c : kDebugModes) {
    SCOPED_TRACE(c.name);
    LaunchOptions options;
    if (c.settingsFile) {
      std::string bytes = c.settingsFile;
      // Runs before the app starts, so start-up finds the file in place. The lambda owns a copy of
      // the text and does not depend on this block's local variable.
      options.prepare = [bytes](const std::filesystem::path& dir) { test::writeFile(dir / "settings.json", bytes); };
    }
    LaunchedApp app(options);
    // Home has to be entered and then left, because the create line and the exit line checked
    // below come from those two moments.
    app.pastSplash();
    app.tab(2);
    app.pastFade();
    EXPECT_EQ(diagnosticOutput(), c.diagnostics);
    const auto& lines = app.console();
    // print: Home's create and the Control screen's listing.
    EXPECT_EQ(contains(lines, "\nInside Menu : create "), c.diagnostics);
    EXPECT_EQ(contains(lines, "\nAbout to exit Menu "), c.diagnostics);
    // reallyPrint writes whatever debugMode holds.
    EXPECT_TRUE(contains(lines, "Setting theme to widget_theme_flat"));
    // Start-up's own lines come before the decision and are always written, the same each time.
    std::vector<std::string> startUp = linesBeforeTheme(lines);
    EXPECT_GE(startUp.size(), 2u);
    if (startUp.size() < 2u) continue;  // the rest of this row depends on it
    EXPECT_EQ(startUp[0], "Calling init.run ...");
    EXPECT_EQ(startUp[1], "In init.run : Registering default settings...");
    if (freshStartUp.empty())
      freshStartUp = startUp;
    else
      EXPECT_EQ(startUp, freshStartUp);
  }
}

// Only null and the boolean false turn diagnostics off; zero, empty text and empty containers
// leave them on. Null is off here but on in the file test above, because there the store replaces
// it with the default before the value is judged.
TEST(DebugModeTest, DiagnosticsOnForEveryValueButNothingAndFalse) {
  const struct {
    json value;
    bool on;
  } cases[] = {
      {json(), false}, {json(false), false}, {json(true), true},     {json("false"), true}, {json(""), true},
      {json(0), true}, {json(0.0), true},    {json::array(), true}, {json::object(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(diagnosticsOn(c.value), c.on) << c.value.dump();
}

// One platform name and build text with the theme and font they must give. The font follows the
// platform alone; the build text affects just the theme.
struct ThemeCase {
  const char* platform;
  const char* build;
  display::WidgetTheme theme;
  const char* font;
};

// The build number is the build text's 6th to 12th characters.
const ThemeCase kThemes[] = {
    {"Android", "ABCDE1205", display::WidgetTheme::Flat, "Droid Sans"},
    {"Android", "ABCDE0", display::WidgetTheme::Flat, "Droid Sans"},
    {"Android", "", display::WidgetTheme::Flat, "Droid Sans"},
    {"iPhone OS", "ABCDE1205", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE1206", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE1207", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE0", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE1205.5", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE1205XYZ", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE1205123", display::WidgetTheme::Flat, "HelveticaNeue-Light"},  // 1205123
    {"iPhone OS", "ABCDE1205   trailing", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE 1205", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE+1205", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE-1", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE1e3", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCD1205", display::WidgetTheme::Older, "HelveticaNeue-Light"},  // the part is 205
    {"iPhone OS", "ABCDE", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"iPhone OS", "", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE     ", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    // Characters, not bytes: five letters of two bytes each, or three of three, come before the number.
    {"iPhone OS", "Grüße1205", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "日本語ab1205", display::WidgetTheme::Older, "HelveticaNeue-Light"},
    {"iPhone OS", "ABCDE120日", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"Linux", "2026.3001", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
    {"Linux", "build", display::WidgetTheme::Flat, "HelveticaNeue-Light"},
};

// On iPhone OS a number below 1206 gives the older theme. "ABCDE1205" yields 1205, so Older;
// "ABCDE1205123" yields 1205123, so Flat. "ABCDE1205XYZ" yields "1205XYZ", which is no number, and
// that gives Flat too, as does an empty part. Blanks around the digits are ignored. Android and
// Linux are Flat in every row.
TEST(ThemeTest, ChosenByPlatformAndBuildNumber) {
  for (const auto& c : kThemes) {
    ThemeChoice choice = chooseThemeAndFont(c.platform, c.build);
    EXPECT_EQ(choice.theme, c.theme) << c.platform << " \"" << c.build << "\"";
    EXPECT_EQ(choice.font, c.font) << c.platform << " \"" << c.build << "\"";
  }
}

TEST(ThemeTest, BuildNumberReadsTheSameUnderADecimalCommaLocale) {
  const char* found = nullptr;
  // setlocale returns null for a locale that is not installed, so the loop stops at the first one
  // it could set. That locale then holds for the whole process.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if ((found = std::setlocale(LC_ALL, name))) break;
  if (!found) GTEST_SKIP() << "no decimal-comma locale installed";
  // Both choices are made while the comma locale is active. It is set back to "C" before anything
  // is compared, so later tests do not run under it.
  display::WidgetTheme withComma = chooseThemeAndFont("iPhone OS", "ABCDE1205.50").theme;
  display::WidgetTheme commaText = chooseThemeAndFont("iPhone OS", "ABCDE1205,50").theme;
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(withComma, display::WidgetTheme::Older) << "1205.50 is below 1206 in any locale";
  EXPECT_EQ(commaText, display::WidgetTheme::Flat) << "1205,50 is no number";
}

TEST(ThemeTest, StartUpAppliesTheChoiceForTheRun) {
  const struct {
    const char* platform;
    const char* build;
    display::WidgetTheme theme;
    const char* font;
    const char* line;
  } cases[] = {
      {"iPhone OS", "ABCDE1205", display::WidgetTheme::Older, "HelveticaNeue-Light",
       "Setting theme to widget_theme_older"},
      {"Android", "ABCDE1205", display::WidgetTheme::Flat, "Droid Sans", "Setting theme to widget_theme_flat"},
  };
  for (const auto& c : cases) {
    LaunchOptions options;
    options.platformName = c.platform;
    options.buildText = c.build;
    LaunchedApp app(options);
    // The choice has to reach three places: the shared record, the display context that draws the
    // widgets, and the console line.
    EXPECT_EQ(appState().theme, c.theme) << c.platform;
    EXPECT_EQ(appState().font, c.font) << c.platform;
    EXPECT_EQ(app.runtime().displayContext().theme(), c.theme) << c.platform;
    EXPECT_TRUE(contains(app.console(), c.line)) << c.platform;
    // The label looked up next belongs to Home, which is not built until the splash has gone.
    app.pastSplash();
    // Home's shortcut labels are in the chosen font.
    auto* label = dynamic_cast<display::TextNode*>(app.find("Control"));
    EXPECT_NE(label, nullptr);
    if (!label) continue;  // the rest of this row depends on it
    EXPECT_EQ(label->style().font, c.font);
  }
}

}  // namespace
}  // namespace veyrol
