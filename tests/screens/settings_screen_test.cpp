// The Settings screen: the three numbers in their padded rows, the current row, the number
// field that stores exactly what was typed, and the title bar as the status line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screens/my_settings.h"
#include "tests/support/app_harness.h"
#include "toolkit/navigation_bar.h"
#include "toolkit/table_view.h"

namespace veyrol {
namespace {

using nlohmann::json;

// The rows are numbered from 1, so row k goes with entry k - 1 here and in kKeys. The blank that
// ends each text is part of it, since helpShown() results are compared whole.
const std::string kHelp[3] = {
    "iotSimNo : Mobile No. of Quenlix remote switch. Applicable only if the required hardware is installed. ",
    "parkingUpdateNo : Mobile No. of person for providing parking location info. ",
    "locationSosNo : Mobile No. to send SoS message about your current location.",
};
const std::string kKeys[3] = {"iotSimNo", "parkingUpdateNo", "locationSosNo"};

// The count is unsigned, so a caller's subtraction must not go below zero. The widest key used
// here has 15 characters, and 60 - 2 * 15 still leaves 30.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

class SettingsScreenTest : public test::ScreenFixture {
 protected:
  // Options go in before the launch, so stored numbers are already in place when the screen reads
  // them on entry.
  void enterSettings(const test::LaunchOptions& options = {}) {
    launch(options);
    enter(3);
    mark();
  }
  // Goes to another tab and back. The screen reads its numbers on entry, so this is how a test
  // gets to see what was really stored and how it is padded.
  void reenter() {
    enter(1);
    enter(3);
  }
  // A throw ends the test with a readable reason, where a null pointer would be dereferenced by
  // the caller.
  screens::MySettings& screen() {
    auto* s = current<screens::MySettings>();
    if (!s) throw std::runtime_error("the Settings screen is not on display");
    return *s;
  }
  // Takes the row number from 1 and returns the text as drawn, with its padding. A missing table,
  // row or text object gives a marker in angle brackets, so a failed comparison shows which of
  // them was absent.
  std::string rowText(int k) {
    auto* table = dynamic_cast<display::TableView*>(driver().find("#settingsTable"));
    if (!table || !table->row(k)) return "<no row>";
    auto* data = table->row(k)->dataAs<screens::SettingsRowData>();
    auto* text = data ? data->settingsObject.get() : nullptr;
    return text ? text->text() : "<not drawn>";
  }
  // The title bar is found by its type among the direct children of the screen's view, and the
  // first one found answers.
  std::string status() {
    for (auto& child : screen().view().children())
      if (auto* bar = dynamic_cast<widgets::NavigationBar*>(child.get())) return bar->getLabel();
    return "<no title bar>";
  }
  // The help text, exactly, when one is shown.
  std::string helpShown() {
    for (auto& help : kHelp)
      if (auto* node = dynamic_cast<display::TextNode*>(driver().find(help))) return node->text();
    return "";
  }
  // Fetched anew on each call, because the native field exists only while the screen is fully
  // shown. Before the cross-fade ends, or once the screen begins to hide, this throws.
  headless::HeadlessTextField& field() {
    auto* f = engine().textField("numberField");
    if (!f) throw std::runtime_error("no number field");
    return *f;
  }
  // The row is touched first because the field writes to whichever row is current. The value is
  // put between quotes without escaping, so it must not contain a quote itself.
  void save(int row, const std::string& value) {
    run("row " + std::to_string(row));
    run("edit numberField");
    run("type \"" + value + "\"");
    run("submit");
  }
};

TEST_F(SettingsScreenTest, FreshInstallRowsShowKeyBlanksAndOneBlank) {
  enterSettings();
  // The gap after a key is 60 minus twice its length: 60 - 2 * 8 = 44, 60 - 2 * 15 = 30 and 60 - 2
  // * 13 = 34. A longer key therefore makes a shorter row.
  const std::size_t after[3] = {44, 30, 34};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(kKeys[k - 1]);
    EXPECT_EQ(rowText(k), kKeys[k - 1] + blanks(after[k - 1]) + " ");
    // Key, gap and the single blank of an unset number add up to 61 minus the key length, so for
    // iotSimNo 8 + 44 + 1 = 53.
    EXPECT_EQ(rowText(k).size(), 60 - kKeys[k - 1].size() + 1);
  }
  EXPECT_EQ(status(), "Veyrol Settings");
  EXPECT_EQ(helpShown(), "");
  EXPECT_EQ(field().text(), "");
}

TEST_F(SettingsScreenTest, SavingANumberShowsItStoresItAsTextAndPadsItOnTheNextVisit) {
  enterSettings();
  save(1, "12345");
  EXPECT_EQ(rowText(1), "iotSimNo" + blanks(44) + "12345");
  EXPECT_EQ(status(), "Updated iotSimNo to : 12345");
  // The quotes around the digits are the point: the number is kept as a JSON string, which is what
  // lets leading zeros, "+" and blanks survive.
  EXPECT_NE(settingsBytes().find("\"iotSimNo\":\"12345\""), std::string::npos) << settingsBytes();
  EXPECT_EQ(screen().settingValues()["iotSimNo"], json("12345"));
  // The other rows are untouched.
  EXPECT_EQ(rowText(2), "parkingUpdateNo" + blanks(30) + " ");
  EXPECT_EQ(rowText(3), "locationSosNo" + blanks(34) + " ");
  EXPECT_TRUE(stored("parkingUpdateNo").is_null());
  EXPECT_EQ(engine().keyboardFocus(), nullptr) << "the keyboard closes";

  reenter();
  // On entry a stored value is filled up to 30 characters, so the 5 digits get 25 blanks. Right
  // after saving, the row above showed them bare.
  EXPECT_EQ(rowText(1), "iotSimNo" + blanks(44) + "12345" + blanks(25));
  EXPECT_EQ(status(), "Veyrol Settings");
}

struct ValueCase {
  std::string name;
  int row;
  std::string value;
};

TEST_F(SettingsScreenTest, ValuesAreStoredAndShownExactlyAsTyped) {
  // Longer than the 30 characters a value is padded to, so it shows that nothing is cut. The size
  // check guards the literal against a careless edit.
  const std::string forty = "0123456789+49 170 1234 567-89 0000000001";
  ASSERT_EQ(forty.size(), 40u);
  const std::vector<ValueCase> cases = {
      {"plus and blanks", 1, "+49 170 1234"}, {"leading zeros", 2, "007"},
      {"empty", 3, ""},                       {"forty characters", 1, forty},
      {"fifteen digits", 2, "491701234567890"}, {"thirty exactly", 3, std::string(30, '9')},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    enter(3);
    const std::string& key = kKeys[c.row - 1];
    const std::string padded = key + blanks(60 - 2 * key.size());
    save(c.row, c.value);
    // For the empty case this expects a stored empty text, not an absent key. The two differ on
    // the next visit: 30 blanks for the empty text, one blank for a number never set.
    EXPECT_EQ(stored(key), json(c.value));
    EXPECT_EQ(rowText(c.row), padded + c.value) << "not padded on this visit";
    EXPECT_EQ(status(), "Updated " + key + " to : " + c.value);

    reenter();
    std::string shown = c.value;
    // The test on the size also keeps the unsigned subtraction from wrapping for the forty
    // characters. "007" gains 27 blanks, and exactly thirty characters gain none.
    if (shown.size() < 30) shown += blanks(30 - shown.size());
    EXPECT_EQ(rowText(c.row), padded + shown) << "a longer value is shown whole";
  }
}

TEST_F(SettingsScreenTest, ValueTextOfStoredMembers) {
  const json values = {{"text", "12345"}, {"number", 12345}, {"fraction", 1.5},
                       {"flag", true},    {"empty", ""},     {"nothing", nullptr},
                       {"umlauts", "Grüße"}, {"kanji", "日本語"}};
  // Numbers, fractions and booleans are turned into text by this function, while null and missing
  // members give one blank. Counting bytes would pad "Grüße" with 23 blanks instead of 25.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"text", "12345" + blanks(25)}, {"number", "12345" + blanks(25)}, {"fraction", "1.5" + blanks(27)},
      {"flag", "true" + blanks(26)},  {"empty", blanks(30)},            {"nothing", " "},
      {"missing", " "},
      // Padded by characters: "Grüße" is 7 bytes, "日本語" 9.
      {"umlauts", "Grüße" + blanks(25)}, {"kanji", "日本語" + blanks(27)},
  };
  for (auto& [key, expected] : cases) EXPECT_EQ(screens::settingsValueText(values, key), expected) << key;
  // A file that answers nothing: every row a single blank.
  EXPECT_EQ(screens::settingsValueText(json(), "iotSimNo"), " ");
}

// Only a hand-edited file holds another kind of value under a number's key. No message goes to
// it (it reads as not set), so the row does not show it as a number either.
TEST_F(SettingsScreenTest, ANumberKeyHoldingSomethingElseThanATextShowsAsNotSet) {
  // The list and the record both contain "+49", so a row that dug a text out of a nested value
  // would fail here.
  const struct {
    const char* name;
    json stored;
  } cases[] = {{"number", 4917012345}, {"huge number", 1e300}, {"boolean", true},
               {"list", json::array({"+49"})}, {"record", json{{"n", "+49"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enterSettings({.stored = {{"iotSimNo", c.stored}}});
    EXPECT_EQ(rowText(1), "iotSimNo" + blanks(44) + " ");
    // Ends this round's app, so the next round launches with its own stored value.
    stop();
  }
}

TEST_F(SettingsScreenTest, AFileThatDoesNotDecodeShowsBlankRowsAndSavingStillWorks) {
  launch();
  {
    // Broken only after the launch, so it is the entry to the screen that meets the bad file. The
    // text stops inside a string, and the inner block closes the stream so the bytes are on disk
    // before the read.
    std::ofstream out(settingsPath(), std::ios::binary | std::ios::trunc);
    out << "{\"iotSimNo\":\"12";
  }
  enter(3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(rowText(k), kKeys[k - 1] + blanks(60 - 2 * kKeys[k - 1].size()) + " ");
  save(1, "4711");
  EXPECT_EQ(rowText(1), "iotSimNo" + blanks(44) + "4711");
  EXPECT_EQ(status(), "Updated iotSimNo to : 4711");
  EXPECT_EQ(stored("iotSimNo"), json("4711"));
  reenter();
  EXPECT_EQ(rowText(1), "iotSimNo" + blanks(44) + "4711" + blanks(26));
}

TEST_F(SettingsScreenTest, ANumberTheFileDoesNotTakeIsReportedNotUpdated) {
  // Read-only by its own mode, which keeps it for root too.
  enterSettings({.stored = {{"iotSimNo", "1"}}});
  const std::string before = settingsBytes();
  // The mode changes only after the launch has put the stored number in place and its bytes have
  // been noted for the comparison below.
  std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  save(1, "12345");
  EXPECT_EQ(status(), "Could not save iotSimNo : settings.json is read-only");
  const std::vector<std::string> lines = newConsole();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Could not save iotSimNo in settings.json : settings.json is read-only"),
            lines.end());
  // Looks through the whole output, because a success text shown briefly and then replaced would
  // not be visible in the final status.
  for (const auto& line : output()) EXPECT_EQ(line.find("Updated iotSimNo"), std::string::npos) << line;
  EXPECT_EQ(settingsBytes(), before) << "the file stays as it was";
  EXPECT_EQ(field().text(), "12345") << "the field keeps the number, to try again";
  EXPECT_EQ(engine().keyboardFocus(), nullptr);
}

TEST_F(SettingsScreenTest, BeforeAnyTouchTheLastRowIsCurrent) {
  enterSettings({.stored = {{"iotSimNo", "1"}}});
  // With no row touched, the current row is the last one, so an edit begun straight away goes to
  // locationSosNo.
  EXPECT_EQ(screen().numberFieldFlag(), 3);
  run("edit numberField");
  EXPECT_EQ(status(), "Updating locationSosNo ... ");
  run("type \"112\"");
  run("submit");
  EXPECT_EQ(stored("locationSosNo"), json("112"));
  EXPECT_EQ(stored("iotSimNo"), json("1"));
  EXPECT_EQ(status(), "Updated locationSosNo to : 112");
  EXPECT_EQ(rowText(3), "locationSosNo" + blanks(34) + "112");
}

TEST_F(SettingsScreenTest, TouchingARowSelectsItAndShowsItsHelpOnRelease) {
  enterSettings({.stored = {{"iotSimNo", "12345"}, {"parkingUpdateNo", "007"}, {"locationSosNo", "112"}}});
  for (int k = 1; k <= 3; ++k) {
    const std::string& key = kKeys[k - 1];
    SCOPED_TRACE(key);
    // Empty for the first row, and the previous row's help after that. Comparing with it proves
    // that the press alone leaves the help as it was.
    const std::string helpBefore = helpShown();
    run("press \"" + rowText(k) + "\"");
    EXPECT_EQ(screen().numberFieldFlag(), k);
    EXPECT_EQ(status(), "Selected for editing : " + key + " ... ");
    EXPECT_EQ(helpShown(), helpBefore) << "the help waits for the release";
    run("release");
    EXPECT_EQ(helpShown(), kHelp[k - 1]);
    EXPECT_EQ(status(), "Selected for editing : " + key + " ... ");
    EXPECT_EQ(field().text(), "") << "touching a row does not fill the field";
  }
  // Nothing was written by selecting.
  EXPECT_EQ(stored("iotSimNo"), json("12345"));
}

TEST_F(SettingsScreenTest, TheFieldKeepsTheLastTextWithTheCursorAtTheStart) {
  enterSettings();
  save(1, "12345");
  // A real field leaves the cursor after what was typed.
  field().setSelection(5, 5);
  run("row 2");
  EXPECT_EQ(field().text(), "12345");
  run("edit numberField");
  EXPECT_EQ(status(), "Updating parkingUpdateNo ... ");
  EXPECT_EQ(field().text(), "12345") << "not cleared";
  // The selection was set to 5 beforehand, so zero here can only come from beginning the edit.
  EXPECT_EQ(field().selectionStart(), 0);
  EXPECT_EQ(field().selectionEnd(), 0);
  // Digits typed now go in front of the old text.
  run("type \"99912345\"");
  run("submit");
  EXPECT_EQ(stored("parkingUpdateNo"), json("99912345"));
  EXPECT_EQ(stored("iotSimNo"), json("12345"));
}

TEST_F(SettingsScreenTest, EndingTheEditSavesLikeSubmitting) {
  enterSettings();
  run("row 2");
  run("edit numberField");
  run("type \"0170\"");
  EXPECT_TRUE(stored("parkingUpdateNo").is_null()) << "typing alone stores nothing";
  EXPECT_EQ(status(), "Updating parkingUpdateNo ... ");
  run("endedit");
  EXPECT_EQ(stored("parkingUpdateNo"), json("0170"));
  EXPECT_EQ(status(), "Updated parkingUpdateNo to : 0170");
  EXPECT_EQ(rowText(2), "parkingUpdateNo" + blanks(30) + "0170");
}

TEST_F(SettingsScreenTest, StatusTextsInOrder) {
  enterSettings();
  auto titleLines = [&] {
    std::vector<std::string> out;
    for (auto& line : output())
      if (line.rfind("@title ", 0) == 0) out.push_back(line);
    return out;
  };
  // Title lines from the launch and the entry are counted first, so that only those caused by the
  // save are compared.
  const std::size_t before = titleLines().size();
  save(2, "555 01");
  // Kept in a variable because the lambda returns a new vector each time, and both iterators below
  // must come from the same one.
  auto all = titleLines();
  std::vector<std::string> seen(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"@title \"Selected for editing : parkingUpdateNo ... \"",
                                            "@title \"Updating parkingUpdateNo ... \"",
                                            "@title \"Updated parkingUpdateNo to : 555 01\""}));
}

TEST_F(SettingsScreenTest, TheNativeFieldExistsOnlyWhileTheScreenIsFullyShown) {
  launch();
  // The bare tab command is used because enter() returns only once the native field is there,
  // which would hide the moment before it is made.
  run("tab 3");
  EXPECT_TRUE(engine().input().items().empty()) << "made after the cross-fade";
  advance(kAfterFadeMs);
  ASSERT_EQ(engine().input().items().size(), 1u);
  // The dial pad: a number may carry "+" and blanks, which a digits-only keypad lacks.
  EXPECT_EQ(field().keyboardType(), platform::KeyboardType::Phone);
  EXPECT_EQ(field().font(), "HelveticaNeue-Light");
  // The native size is 14 times the density times 0.5, so 14 corresponds to a density of 2.
  EXPECT_DOUBLE_EQ(field().fontSize(), 14);

  run("tab 2");
  EXPECT_TRUE(engine().input().items().empty()) << "gone as soon as the screen begins to hide";
  advance(kAfterFadeMs);
  EXPECT_TRUE(engine().input().items().empty());

  // Leaving in the middle of an edit leaves nothing behind either.
  enter(3);
  run("edit numberField");
  run("type \"42\"");
  run("tab 1");
  EXPECT_TRUE(engine().input().items().empty());
  EXPECT_EQ(engine().keyboardFocus(), nullptr);
  // Runs well past the fade, so a field made late by something still pending from the entry or the
  // edit would be caught.
  advance(1000);
  EXPECT_TRUE(engine().input().items().empty());
}

TEST_F(SettingsScreenTest, NumbersAreReadOncePerVisit) {
  enterSettings();
  save(1, "777");
  // A number saved elsewhere during the visit is not seen until the next visit.
  app().context().settings.writeValue("parkingUpdateNo", "888");
  EXPECT_EQ(rowText(2), "parkingUpdateNo" + blanks(30) + " ");
  reenter();
  EXPECT_EQ(rowText(1), "iotSimNo" + blanks(44) + "777" + blanks(27));
  EXPECT_EQ(rowText(2), "parkingUpdateNo" + blanks(30) + "888" + blanks(27));
}

}  // namespace
}  // namespace veyrol
