// The Data screen: the notebook's rows (the store's own entries blank), the value box that
// caches while typing and saves when left, the Add Key field, Save, the pulls of the editing
// panel, and the title bar as the status line.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "display/render.h"
#include "runtime/accessibility.h"
#include "screens/database.h"
#include "state/myapp.h"
#include "tests/support/app_harness.h"
#include "tests/support/recording_canvas.h"
#include "toolkit/button.h"
#include "toolkit/navigation_bar.h"
#include "toolkit/table_view.h"

namespace veyrol {
namespace {

using nlohmann::json;
using screens::Database;
using screens::DataRowData;

// data.json as an earlier run leaves it with these values (the key list in array form).
std::function<void(const std::filesystem::path&)> notebookFile(const json& values) {
  // The values are captured by copy, so the returned function does not depend on the caller's
  // json, often a temporary, still being alive when it runs.
  return [values](const std::filesystem::path& dir) {
    json file = values;
    // With Alpha and Beta as values the list becomes ["sample Key", "Alpha", "Beta"]. "keys" and
    // "defaults" are set after the values were copied in, so a value of either name would be
    // overwritten. "sample Key" gets no value of its own in the file; its text stands under
    // "defaults" only.
    json keys = json::array({"sample Key"});
    for (auto& [name, value] : values.items()) keys.push_back(name);
    file["keys"] = keys;
    file["defaults"] = {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}};
    test::writeFile(dir / "data.json", file.dump());
  };
}

// The helpers look their widget up anew on each call, because the native items come and go with
// the screen and a reference held across a tab change could dangle. A failed lookup throws instead
// of returning null, so that GoogleTest fails the one test with a message and the run goes on.
class DataScreenTest : public test::ScreenFixture {
 protected:
  void enterData(const test::LaunchOptions& options = {}) {
    launch(options);
    enter(5);
    mark();
  }
  Database& screen() {
    auto* s = current<Database>();
    if (!s) throw std::runtime_error("the Data screen is not on display");
    return *s;
  }
  std::string status() { return h().shownTitle(); }
  json dataFile() { return test::fileJson(documents() / "data.json"); }
  std::string dataBytes() { return test::fileBytes(documents() / "data.json"); }
  // Works only while the native items exist, that is, after the cross-fade has ended and before
  // the screen begins to hide. A test that looks outside this span must ask the engine itself, as
  // the lifetime test does.
  headless::HeadlessTextItem& box() {
    auto* b = engine().input().item("valueBox");
    if (!b) throw std::runtime_error("no value box");
    return *b;
  }
  headless::HeadlessTextField& keyField() {
    auto* f = engine().textField("keyField");
    if (!f) throw std::runtime_error("no Add Key field");
    return *f;
  }
  // The row (from 1) of a key, 0 when it has none.
  int rowOf(const std::string& key) {
    // The walk has no early exit, so the check on found is what keeps the first match when a later
    // row has the same key. A row without data is passed over.
    int found = 0;
    screen().table().forEachRow([&](display::TableRow& row) {
      auto* data = screen().rowData(row);
      if (!found && data && data->tableRowKey == key) found = row.index();
    });
    return found;
  }
  DataRowData& rowData(const std::string& key) {
    // A key without a row gives index 0 here, and this helper, like shown(), counts on row(0)
    // being null to notice it.
    auto* row = screen().table().row(rowOf(key));
    if (!row) throw std::runtime_error("no row for " + key);
    return *screen().rowData(*row);
  }
  // The row's text on screen, "<not drawn>" or "<blank>" otherwise.
  std::string shown(const std::string& key) {
    // The order of the checks gives the answers their meaning: "<blank>" is returned only for a
    // row that is drawn and still has no text node, as the "keys" row is. A row that is merely
    // scrolled out of sight is reported as not drawn before its text is looked at.
    auto* row = screen().table().row(rowOf(key));
    if (!row) return "<no row>";
    if (!row->isDrawn()) return "<not drawn>";
    auto* text = screen().rowData(*row)->text.get();
    return text ? text->text() : "<blank>";
  }
  // A key without a row sends "row 0", so a test should be sure that the row exists before
  // touching it.
  void touchRow(const std::string& key) { run("row " + std::to_string(rowOf(key))); }
  // Both the submit and the end of the edit run the add. The second run finds the key present and
  // is refused, but it still sets the status, so after this helper the status reads " Adding new
  // Key : " and the name, not the "Modified" line of a freshly drawn row.
  void addKey(const std::string& name) {
    runAll({"edit keyField", "type " + script::quoteText(name), "submit", "endedit"});
  }
};

TEST_F(DataScreenTest, EntryShowsEveryEntryWithTheStoresOwnRowsBlank) {
  // Four rows come of this file: Alpha, Beta, "keys" and "sample Key", in byte order, where
  // capitals stand before small letters. "defaults" is in the file too but has no row.
  enterData({.prepare = notebookFile({{"Alpha", "one"}, {"Beta", "two"}})});
  EXPECT_EQ(status(), "Veyrol Data");
  // Rows in the cache's order; "keys" has a row of its own, drawn blank.
  ASSERT_EQ(screen().table().rowCount(), 4);
  EXPECT_EQ(rowOf("Alpha"), 1);
  EXPECT_EQ(shown("Alpha"), "Alpha : one");
  EXPECT_EQ(shown("Beta"), "Beta : two");
  EXPECT_EQ(shown("keys"), "<blank>");
  EXPECT_EQ(shown("sample Key"), "sample Key : Sample Value");
  EXPECT_EQ(screen().currentKey(), std::nullopt);
  EXPECT_EQ(screen().selectedRowIndex(), std::nullopt);
  EXPECT_EQ(box().currentText(), "Select row to Edit Value for existing Key...");
  EXPECT_EQ(keyField().text(), "Type here...");
  EXPECT_DOUBLE_EQ(box().fontSize(), 12);
  EXPECT_EQ(*screen().panelCentreY(), 284);
  // Each named entry also stands in the key list under its own name, in memory only.
  EXPECT_NE(appState().keys.nameAt(std::string("Alpha")), nullptr);
  EXPECT_FALSE(dataFile()["keys"].is_object());
}

// "Save" and its blanks: the drawn word stands between the value box and the icon, never over
// the icon, as the engine measures it.
TEST_F(DataScreenTest, SavesWordStandsLeftOfItsIconClearOfTheBox) {
  enterData();
  auto* button = dynamic_cast<display::Button*>(h().find("#saveValButton"));
  ASSERT_NE(button, nullptr);
  display::TextNode* label = button->labelNode();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Save           ");
  // The button's centre is its icon's; the icon is 30 square.
  const double iconLeft = button->contentX() - 15;
  const double wordLeft = label->contentBounds().x;
  // Only "Save" is measured, without the blanks after it. The label's box includes those blanks,
  // so its right edge would lie beyond the last letter; the box's left edge plus the width of the
  // bare word gives the place where the letters end.
  const double wordRight = wordLeft + label->context()->measureText(label->style(), "Save", 0).width;
  EXPECT_LE(wordRight, iconLeft) << "the word reaches into the icon";
  EXPECT_GE(wordLeft, box().itemFrame().x + box().itemFrame().width) << "the word reaches into the value box";
}

// A value's row shows its first line only: its further lines, clipped away, are no cut text for
// a tooltip below the row, while the row's own line is (it runs past the row).
TEST_F(DataScreenTest, ALongValuesRowIsACutTextOnlyWhereItShows) {
  std::string lines;
  // Each line is over 80 characters long and there are 400 of them, so the text is both wider than
  // its row and far taller. The first gives a cut text on the row's own line, the second puts
  // hidden lines under the point tested further down.
  for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + std::string(80, 'x') + "\n";
  enterData({.prepare = notebookFile({{"Big", lines}})});
  ASSERT_TRUE(screen().table().row(rowOf("Big"))->isDrawn());
  display::TextNode* text = rowData("Big").text.get();
  ASSERT_NE(text, nullptr);
  const display::RectF screenArea{0, 0, h().runtime().contentWidth(), h().runtime().contentHeight()};
  const double rowY = text->contentY() + 5;
  EXPECT_EQ(display::cutTextAt(h().runtime().stage(), 40, rowY, screenArea), text) << "its own line";
  // Well below the row, over the help texts: the value's hidden lines are not there.
  const display::TextNode* below = display::cutTextAt(h().runtime().stage(), 40, 500, screenArea);
  EXPECT_NE(below, text) << "a clipped line counted as shown";
}

// Touching a value of thousands of lines: the status names its first lines, and the bar shows
// of them what fits it, never over the rows below; the value itself stays whole.
TEST_F(DataScreenTest, AManyLinedValuesStatusShowsItsBeginningInsideTheBar) {
  std::string lines;
  for (int i = 0; i < 25000; ++i) lines += "line " + std::to_string(i) + "\n";
  enterData({.prepare = notebookFile({{"Big", lines}})});
  touchRow("Big");
  // The value is shortened twice. The status keeps four lines, 0 to 3, and the bar then cuts that
  // to the two that fit it. In both the ellipsis takes the place of the line break after the last
  // line kept. The box and the cache are compared with the full 25000 lines below, to show that
  // neither cut reaches the value.
  EXPECT_EQ(status(), "Modified Big to : line 0\nline 1\nline 2\nline 3\u2026");
  widgets::NavigationBar* bar = h().shownBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->title().text(), "Modified Big to : line 0\nline 1\u2026");
  const display::RectF title = bar->title().contentBounds(), band = bar->background().contentBounds();
  EXPECT_LE(title.y + title.height, band.y + band.height) << "drawn over the screen below the bar";
  EXPECT_EQ(box().currentText(), lines);
  EXPECT_EQ(appState().valueText(appState().userSettings().at("Big")), lines);
}

// A reader is given a huge value's row by its beginning: the first 200 lines, then "…".
TEST_F(DataScreenTest, AHugeValuesRowIsNamedByItsBeginning) {
  std::string lines, named = "Big : ";
  for (int i = 0; i < 25000; ++i) lines += "line " + std::to_string(i) + "\n";
  for (int i = 0; i < 200; ++i) named += "line " + std::to_string(i) + (i < 199 ? "\n" : "\u2026");
  enterData({.prepare = notebookFile({{"Big", lines}})});
  const display::RectF screenArea{0, 0, h().runtime().contentWidth(), h().runtime().contentHeight()};
  std::vector<std::string> rows;
  for (const auto& e : display::describeDisplay(h().runtime().stage(), screenArea))
    if (e.role == display::AccessibleRole::Row) rows.push_back(e.name);
  EXPECT_NE(std::find(rows.begin(), rows.end(), named), rows.end()) << "the value's row, named by its beginning";
  EXPECT_NE(std::find(rows.begin(), rows.end(), "sample Key : Sample Value"), rows.end()) << "a short row, whole";
}

TEST_F(DataScreenTest, NativeItemsLiveFromTheEndOfTheFadeToTheStartOfTheHide) {
  launch();
  // A bare tab press, with no wait after it, keeps the test inside the cross-fade, where the items
  // must not exist yet. enter() would not do here, since the other tests use the items directly
  // after it.
  run("tab 5");
  EXPECT_TRUE(engine().input().items().empty()) << "made after the cross-fade";
  advance(kAfterFadeMs);
  EXPECT_NE(engine().input().item("valueBox"), nullptr);
  EXPECT_NE(engine().input().item("keyField"), nullptr);
  bool listed = false;
  // The whole line is compared, so a change in the box's frame, in its prompt text or in the
  // format of the dump fails this test.
  for (auto& line : dump())
    if (line == "field valueBox x=16 y=274 width=224 height=80 text=\"Select row to Edit Value for existing Key...\"")
      listed = true;
  EXPECT_TRUE(listed) << "dump lists the box with its frame and text";
  run("tab 1");
  EXPECT_TRUE(engine().input().items().empty()) << "gone as soon as the screen begins to hide";
}

TEST_F(DataScreenTest, ARowsReleaseMovesTheFocusToTheBoxWhichShowsTheCachedValue) {
  enterData({.prepare = notebookFile({{"Alpha", "one"}})});
  // The touch is split into press and release to look at the state between them. The press already
  // selects the key, sets the status and fills the box, while the keyboard focus has to wait for
  // the release.
  run("press \"Alpha : one\"");
  EXPECT_EQ(status(), "Selected Item : Alpha ... ");
  EXPECT_EQ(box().currentText(), "one");
  EXPECT_EQ(engine().keyboardFocus(), nullptr) << "the focus moves on the release";
  run("release");
  EXPECT_EQ(engine().keyboardFocus(), &box().item());
  // Nothing was changed at this point. The "Modified" status comes from drawing the row, so seeing
  // it is no proof of a save; tests that care about a save compare the file.
  EXPECT_EQ(status(), "Modified Alpha to : one") << "editing began, and the row is drawn";
  EXPECT_EQ(screen().currentKey(), "Alpha");
  EXPECT_EQ(screen().selectedRowIndex(), 1);
}

TEST_F(DataScreenTest, TypingOnlyCachesAndLeavingTheBoxSavesAndClosesTheKeyboard) {
  enterData({.prepare = notebookFile({{"Alpha", "one"}})});
  touchRow("Alpha");
  const std::string before = dataBytes();
  // The script gets a backslash and an n, and its type command turns them into a line break, as
  // the cached value below shows. The typed text takes the place of "one" instead of being added
  // to it.
  run("type \"first\\nsecond\"");
  EXPECT_EQ(dataBytes(), before) << "text changed writes nothing";
  EXPECT_EQ(appState().valueText(appState().userSettings().at("Alpha")), "first\nsecond");
  EXPECT_EQ(shown("Alpha"), "Alpha : one") << "nor does it touch the row";
  run("endedit");
  EXPECT_EQ(dataFile()["Alpha"], "first\nsecond");
  EXPECT_EQ(shown("Alpha"), "Alpha : first\nsecond");
  EXPECT_EQ(status(), "Modified Alpha to : first\nsecond");
  EXPECT_EQ(engine().keyboardFocus(), nullptr);
  EXPECT_EQ(dataFile()["keys"], json::array({"sample Key", "Alpha"})) << "the list is not touched";
}

// data.json as notebookFile leaves it, then made read-only by its own mode (which keeps it for
// root too).
std::function<void(const std::filesystem::path&)> readOnlyNotebookFile(const json& values) {
  return [values](const std::filesystem::path& dir) {
    // The file has to be written before its write permission goes, or there would be nothing to
    // read at the start.
    notebookFile(values)(dir);
    // permissions() replaces the whole mode by default, so naming the three read bits is enough to
    // drop the write bits.
    std::filesystem::permissions(dir / "data.json", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  };
}

struct NotSavedCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores,
  // with no blanks, and must differ from case to case.
  const char* name;
  std::vector<std::string> save;  // after the row was touched and "kept" typed
};
// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const NotSavedCase& c, std::ostream* os) { *os << c.name; }

class DataScreenNotSavedTest : public DataScreenTest, public ::testing::WithParamInterface<NotSavedCase> {};

TEST_P(DataScreenNotSavedTest, AValueTheFileDoesNotTakeIsReportedAndStaysInTheBox) {
  enterData({.prepare = readOnlyNotebookFile({{"Alpha", "one"}})});
  const std::string before = dataBytes();
  touchRow("Alpha");
  run("type \"kept\"");
  mark();
  runAll(GetParam().save);
  EXPECT_EQ(status(), "Could not save Alpha : data.json is read-only");
  const std::vector<std::string> lines = newConsole();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Could not save Alpha in data.json : data.json is read-only"),
            lines.end());
  // The final status alone would not be enough. Redrawing a row normally reports "Modified", and a
  // save that failed must not announce success even for a moment before the error takes its place,
  // so the lines put out are searched as well.
  for (const auto& line : output()) EXPECT_EQ(line.find("Modified Alpha to : kept"), std::string::npos) << line;
  EXPECT_EQ(shown("Alpha"), "Alpha : kept") << "the row shows what the cache holds";
  EXPECT_EQ(dataBytes(), before) << "the file stays whole";
  EXPECT_EQ(box().currentText(), "kept") << "to try again";
  EXPECT_EQ(appState().valueText(appState().userSettings().at("Alpha")), "kept");
}

INSTANTIATE_TEST_SUITE_P(Saves, DataScreenNotSavedTest,
                         ::testing::Values(NotSavedCase{"leaving_the_box", {"endedit"}},
                                           NotSavedCase{"submitting_the_box", {"submit"}},
                                           NotSavedCase{"the_Save_button", {"tap #saveValButton"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataScreenTest, AKeyTheFileDoesNotTakeIsReported) {
  enterData({.prepare = readOnlyNotebookFile({{"Alpha", "one"}})});
  const std::string before = dataBytes();
  // The field is submitted but not left, unlike in addKey(). Ending the edit would run the add
  // once more, and the status of that second run could cover the error this test looks for.
  runAll({"edit keyField", "type \"Beta\"", "submit"});
  EXPECT_EQ(status(), "Could not save Beta : data.json is read-only");
  const std::vector<std::string> lines = newConsole();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Could not save Beta in data.json : data.json is read-only"),
            lines.end());
  EXPECT_EQ(dataBytes(), before);
  EXPECT_EQ(shown("Beta"), "Beta : ") << "the key stays for this run";
}

// A data.json with a byte that is not UTF-8 was read with U+FFFD and kept as it is: the status
// line says so as the screen comes, and no more once a save set the file aside and replaced it.
TEST_F(DataScreenTest, AFileKeptWithBadBytesIsSaidOnTheStatusLineUntilASaveReplacesIt) {
  enterData({.prepare = [](const std::filesystem::path& dir) {
    // The text is written by hand because json::dump() throws on a string that is not valid UTF-8.
    // The byte E9 followed by a quote is no valid sequence, so it is read as one U+FFFD, which the
    // row then shows after "caf".
    test::writeFile(dir / "data.json",
                    "{\"Alpha\":\"caf\xE9\",\"defaults\":{\"keys\":[\"sample Key\"],\"sample Key\":\"Sample Value\"},"
                    "\"keys\":[\"sample Key\",\"Alpha\"]}");
  }});
  EXPECT_EQ(status(), "data.json kept: bad bytes shown as \xEF\xBF\xBD");
  EXPECT_EQ(shown("Alpha"), "Alpha : caf\xEF\xBF\xBD");
  touchRow("Alpha");
  runAll({"edit valueBox", "type \"fine\"", "submit", "endedit", "tap #saveValButton"});
  EXPECT_EQ(dataFile().value("Alpha", ""), "fine");
  // The message is chosen as the screen comes in, so the screen has to be left and entered again
  // before its absence means anything.
  enter(1);
  enter(5);
  EXPECT_EQ(status(), "Veyrol Data") << "the file was replaced: nothing more to say";
}

TEST_F(DataScreenTest, TheKeysRowIsBlankAndNothingThatFollowsStoresUnderKeys) {
  enterData();
  ASSERT_EQ(shown("keys"), "<blank>");
  touchRow("keys");
  EXPECT_EQ(screen().currentKey(), "keys");
  EXPECT_EQ(status(), "Veyrol Data") << "no status";
  EXPECT_EQ(box().currentText(), "Select row to Edit Value for existing Key...");
  // Tries the ways a value can be stored, one after the other: typing, submitting, leaving the box
  // and pressing Save. "keys" is the current key through all of them, so one path without the
  // check would replace the list with a string.
  runAll({"edit valueBox", "type \"not a list\"", "submit", "endedit", "tap #saveValButton"});
  EXPECT_EQ(status(), "Veyrol Data");
  // The file of a fresh start has no key list until a key is added, so a "keys" member at this
  // point would mean that the typed text was stored under that name.
  EXPECT_FALSE(dataFile().contains("keys")) << dataBytes();
  EXPECT_TRUE(std::holds_alternative<store::KeyListLink>(appState().userSettings().at("keys"))) << "the cache still links the list";
  // The list still takes new keys, and the file keeps a readable list.
  addKey("Gamma");
  EXPECT_TRUE(dataFile()["keys"].is_object()) << dataBytes();
  // Gamma takes position 3 because the list already has two entries, "sample Key" under "1" and
  // again under its own name.
  EXPECT_EQ(dataFile()["keys"]["3"], "Gamma");
}

TEST_F(DataScreenTest, AFilePathRowIsDrawnButItsTouchIsSilentAndSaveWritesUnderIt) {
  enterData({.prepare = notebookFile({{"filePath", "/old"}})});
  EXPECT_EQ(shown("filePath"), "filePath : /old");
  run("press \"filePath : /old\"");
  EXPECT_EQ(status(), "Veyrol Data");
  EXPECT_EQ(box().currentText(), "Select row to Edit Value for existing Key...");
  // The key becomes current although the status and the box gave no sign of the touch. That is why
  // the text typed after the release, followed by Save, ends up under "filePath" and not under a
  // key touched earlier.
  EXPECT_EQ(screen().currentKey(), "filePath");
  run("release");
  run("type \"/new\"");
  run("tap #saveValButton");
  EXPECT_EQ(dataFile()["filePath"], "/new");
  EXPECT_EQ(shown("filePath"), "filePath : /new");
}

TEST_F(DataScreenTest, SubmittingTheAddKeyFieldThenLeavingItAddsOnce) {
  enterData();
  run("edit keyField");
  EXPECT_EQ(status(), " Adding new Key... ");
  EXPECT_EQ(keyField().text(), "") << "cleared";
  EXPECT_EQ(keyField().selectionStart(), 0);
  EXPECT_EQ(keyField().selectionEnd(), 0);
  run("type \"Alpha\"");
  run("submit");
  EXPECT_EQ(engine().keyboardFocus(), &keyField().item()) << "the field keeps the keyboard after a submit";
  // The first key after a fresh install takes position 3: the entry of "sample Key" under
  // its own name was gathered when the screen was built.
  EXPECT_EQ(dataFile()["keys"], json({{"1", "sample Key"}, {"3", "Alpha"}, {"sample Key", "sample Key"}}));
  EXPECT_EQ(dataFile()["Alpha"], "");
  EXPECT_EQ(shown("Alpha"), "Alpha : ");
  EXPECT_EQ(status(), "Modified Alpha to : ") << "the new row was drawn at once";
  const std::string afterAdd = dataBytes();
  // Leaving the field runs the same add again. As Alpha exists by now, the run changes neither the
  // file nor the rows; only the status moves, from the drawn row's "Modified" line back to the
  // adding one.
  run("endedit");
  EXPECT_EQ(status(), " Adding new Key : Alpha") << "the second run is refused silently";
  EXPECT_EQ(dataBytes(), afterAdd);
  EXPECT_EQ(screen().table().rowCount(), 3);
  EXPECT_EQ(screen().currentKey(), "Alpha");
}

TEST_F(DataScreenTest, AnAddBeyondTheDrawnRowsLeavesTheAddingStatus) {
  json values = json::object();
  // Ten entries with "keys" and "sample Key" make twelve rows, so the row of "zz" is the
  // thirteenth and lies below those the table draws.
  for (int i = 0; i < 10; ++i) values["k" + std::to_string(i)] = "v";
  enterData({.prepare = notebookFile(values)});
  addKey("zz");
  EXPECT_EQ(status(), " Adding new Key : zz");
  EXPECT_EQ(shown("zz"), "<not drawn>");
  // The row's data exists before the row is drawn, so the empty value can be read here although
  // there is no text on screen yet.
  EXPECT_EQ(rowData("zz").tableRowValue, "");
  run("scroll 1000");
  EXPECT_EQ(shown("zz"), "zz : ") << "drawn once it comes into view";
}

TEST_F(DataScreenTest, AnExistingKeyTypedIntoAddKeyBecomesCurrentWithoutFillingTheBox) {
  enterData({.prepare = notebookFile({{"Alpha", "one"}, {"Beta", "two"}})});
  touchRow("Beta");
  ASSERT_EQ(box().currentText(), "two");
  addKey("Alpha");
  EXPECT_EQ(screen().currentKey(), "Alpha");
  EXPECT_EQ(status(), " Adding new Key : Alpha");
  EXPECT_EQ(box().currentText(), "two") << "the box is not filled";
  EXPECT_EQ(screen().table().rowCount(), 4) << "refused: no new row";
  // The current key and the box's text come from different places now: the key is Alpha, from the
  // field, and the text is "two", from touching Beta. Save pairs the two without asking where they
  // came from, so "one" is overwritten.
  run("tap #saveValButton");
  EXPECT_EQ(dataFile()["Alpha"], "two") << "Save writes the box's text to that key";
  EXPECT_EQ(dataFile()["Beta"], "two");
  EXPECT_EQ(shown("Alpha"), "Alpha : two");
}

TEST_F(DataScreenTest, SaveBeforeAnyRowWasTouchedDoesNothingEvenAfterAnAdd) {
  enterData();
  addKey("Beta");
  ASSERT_EQ(screen().currentKey(), "Beta");
  const std::string before = dataBytes();
  const std::string statusBefore = status();
  // The box still holds its prompt, because an add makes the key current without filling the box.
  // A save that went by the current key alone would store the prompt as Beta's value; the touched
  // row is what Save waits for.
  run("tap #saveValButton");
  EXPECT_EQ(dataBytes(), before);
  EXPECT_EQ(status(), statusBefore);
  EXPECT_EQ(dataFile()["Beta"], "");
}

TEST_F(DataScreenTest, TheEmptyNameIsAKeyWithTheRowColonOnly) {
  enterData();
  addKey("");
  // A row's text is the key, " : " and the value, so with both empty only the separator is left.
  // The empty string has to be treated as a real key here, not as the sign that no key is chosen.
  EXPECT_EQ(shown(""), " : ");
  EXPECT_EQ(dataFile()[""], "");
  EXPECT_EQ(dataFile()["keys"]["3"], "");
  touchRow("");
  run("type \"nameless\"");
  run("submit");
  EXPECT_EQ(dataFile()[""], "nameless");
  EXPECT_EQ(shown(""), " : nameless");
}

TEST_F(DataScreenTest, TheStoresOwnNamesAreRefusedAsNewKeys) {
  for (const char* name : {"keys", "defaults"}) {
    SCOPED_TRACE(name);
    // The two names are tried in separate runs, so the second is not judged on anything the first
    // left in memory.
    relaunch();
    enter(5);
    addKey(name);
    EXPECT_EQ(status(), std::string(" Adding new Key : ") + name);
    EXPECT_EQ(screen().table().rowCount(), 2);
    // Pressing Save after the refusal checks that the refused name is no target for it either. A
    // write under "defaults" would turn the object into a string, which the is_object() check
    // below would catch.
    run("tap #saveValButton");
    json file = dataFile();
    EXPECT_FALSE(file.contains("keys")) << file.dump();
    EXPECT_TRUE(file["defaults"].is_object()) << file.dump();
  }
}

TEST_F(DataScreenTest, ASavedValueComesBackAfterItsRowWasScrolledOutAndDrawnAnew) {
  json values = json::object();
  // Starting at 10 gives the names two digits throughout, so their order as text is also their
  // order as numbers, and k10 is the first row.
  for (int i = 10; i < 40; ++i) values["k" + std::to_string(i)] = "old";
  enterData({.prepare = notebookFile(values)});
  touchRow("k10");
  run("type \"new\"");
  run("tap #saveValButton");
  EXPECT_EQ(shown("k10"), "k10 : new");
  run("scroll 800");
  EXPECT_EQ(shown("k10"), "<not drawn>");
  run("scroll -800");
  EXPECT_EQ(shown("k10"), "k10 : new");
  // Another row is touched first so that the box holds "old". Otherwise the "new" left over from
  // the typing would satisfy the last check even if touching k10 filled nothing in.
  touchRow("k11");
  touchRow("k10");
  EXPECT_EQ(box().currentText(), "new");
}

TEST_F(DataScreenTest, LeadingZerosSurviveARestartAndASecondSave) {
  enterData({.prepare = notebookFile({{"pin", "0"}})});
  touchRow("pin");
  run("type \"007\"");
  run("submit");
  ASSERT_EQ(dataFile()["pin"], "007");
  stop();
  launch();
  enter(5);
  EXPECT_EQ(shown("pin"), "pin : 007");
  touchRow("pin");
  EXPECT_EQ(box().currentText(), "007");
  // This save writes what was read back after the restart, with nothing typed in between. If
  // loading had taken the text for a number, 007 would come out as 7 here.
  run("tap #saveValButton");
  EXPECT_EQ(dataFile()["pin"], "007");
  EXPECT_NE(dataBytes().find("\"pin\":\"007\""), std::string::npos) << dataBytes();
}

// Ways the value box goes while the owner is still typing into it, none of them the owner
// ending the edit.
struct LeaveCase {
  const char* name;
  // A plain function pointer, so the lambdas given for it cannot capture anything; what they need
  // reaches them through the harness.
  void (*leave)(test::AppHarness&);
};

TEST_F(DataScreenTest, WhatIsTypedIntoTheBoxIsSavedWhenTheBoxGoesWithoutTheOwnerEndingTheEdit) {
  const std::vector<LeaveCase> cases = {
      {"a tab", [](test::AppHarness& h) { h.run("tab 2"); }},
      {"the back key, which first closes the keyboard", [](test::AppHarness& h) {
         h.run("back");
         h.run("back");
       }},
      {"the window resized, which builds the screen again", [](test::AppHarness& h) {
         // The engine gets its new size first, because the metrics handed to the runtime on the
         // next line are read from the engine's display.
         h.engine().setContentSize(320, 540);
         h.runtime().setMetrics(h.engine().display().metrics());
       }},
      {"the app ending", [](test::AppHarness& h) { h.endApp(); }},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the run of the case before, so that this one starts from the file that enterData()
    // prepares and not from an app still holding the earlier value. The app may have ended already
    // when stop() and advance() are called in this loop, as the last case does so itself, and both
    // have to cope with that.
    stop();
    enterData({.prepare = notebookFile({{"Alpha", "one"}})});
    touchRow("Alpha");
    run("type \"typed, not ended\"");
    c.leave(h());
    advance(kAfterFadeMs);
    EXPECT_EQ(dataFile()["Alpha"], "typed, not ended") << dataBytes();
    // What the screen showed is what the next start shows.
    stop();
    launch();
    enter(5);
    EXPECT_EQ(shown("Alpha"), "Alpha : typed, not ended");
  }
}

TEST_F(DataScreenTest, LeavingWithoutAnEditSavesNothing) {
  enterData({.prepare = notebookFile({{"Alpha", "one"}})});
  touchRow("Alpha");
  run("endedit");
  // Taken after the edit has ended, since ending it may write by itself. What is compared is the
  // effect of leaving the screen alone.
  const std::string before = dataBytes();
  run("tab 2");
  advance(kAfterFadeMs);
  EXPECT_EQ(dataBytes(), before);
}

// One launch at a given screen height and a run of presses in it. The centres are read by the
// index of the press, so that list must be at least as long as the presses.
struct PullCase {
  const char* name;
  double height;
  std::vector<const char*> presses;
  std::vector<double> centres;  // after each press
};

TEST_F(DataScreenTest, ThePullsMoveThePanelByAStepWithinTheirBounds) {
  // The panel starts at half the screen's height and moves 100 a press, at most one step up and
  // two down from there. At a height of 568 it starts at 284 and stays between 184 and 484; at 480
  // it starts at 240 and stays between 140 and 440. The last press in several cases hits a bound
  // and must change nothing.
  const std::vector<PullCase> cases = {
      {"568 down", 568, {"pullDown", "pullDown", "pullDown"}, {384, 484, 484}},
      {"568 up", 568, {"pullUp", "pullUp"}, {184, 184}},
      {"568 down then up", 568, {"pullDown", "pullDown", "pullUp", "pullUp", "pullUp", "pullUp"},
       {384, 484, 384, 284, 184, 184}},
      {"480 down", 480, {"pullDown", "pullDown", "pullDown"}, {340, 440, 440}},
      {"480 up", 480, {"pullUp", "pullUp"}, {140, 140}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LaunchOptions options;
    options.height = c.height;
    relaunch(options);
    enter(5);
    auto frameOf = [this](const char* id) { return driver().find(std::string("#") + id)->contentBounds(); };
    const double tableTop = frameOf("dataTable").y;
    const double helpTop = driver().find("To add a new key :")->contentBounds().y;
    ASSERT_DOUBLE_EQ(*screen().panelCentreY(), c.height / 2);
    double centre = c.height / 2;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      // How far this press should move the panel: 384 - 284 = 100 on the first pull down, and 484
      // - 484 = 0 on the third, where the parts must stay put. The frames are read before the
      // press, since the expected places are the old ones plus dy.
      const double dy = c.centres[i] - centre;
      const auto save = frameOf("saveValButton"), key = frameOf("keyField"), box = engine().input().item("valueBox")->itemFrame();
      const auto up = frameOf("pullUp"), down = frameOf("pullDown");
      run(std::string("tap #") + c.presses[i]);
      advance(20);  // the Add Key field follows its widget on the next frame
      EXPECT_DOUBLE_EQ(*screen().panelCentreY(), c.centres[i]) << "after press " << i + 1;
      EXPECT_DOUBLE_EQ(frameOf("saveValButton").y, save.y + dy);
      EXPECT_DOUBLE_EQ(frameOf("keyField").y, key.y + dy);
      EXPECT_DOUBLE_EQ(frameOf("pullUp").y, up.y + dy);
      EXPECT_DOUBLE_EQ(frameOf("pullDown").y, down.y + dy);
      EXPECT_DOUBLE_EQ(engine().input().item("valueBox")->itemFrame().y, box.y + dy);
      // The native field lies 2 below the top of the widget that it follows, hence the extra 2 on
      // the widget's old place.
      EXPECT_DOUBLE_EQ(engine().input().item("keyField")->itemFrame().y, key.y + dy + 2);
      centre = c.centres[i];
    }
    EXPECT_DOUBLE_EQ(frameOf("dataTable").y, tableTop) << "the table stays";
    EXPECT_DOUBLE_EQ(driver().find("To add a new key :")->contentBounds().y, helpTop) << "the help texts stay";
  }
}

TEST_F(DataScreenTest, AHundredThousandEntriesOpenWithoutDrawingThemAll) {
  enterData({.prepare = [](const std::filesystem::path& dir) {
    json file = json::object();
    json keys = json::array();
    for (int i = 0; i < 100000; ++i) {
      const std::string name = "key " + std::to_string(i);
      keys.push_back(name);
      file[name] = "value " + std::to_string(i);
    }
    file["keys"] = std::move(keys);
    test::writeFile(dir / "data.json", file.dump());
  }});
  // The entries and the row of "keys". This file is written without "defaults", so there is no
  // "sample Key" row as there is with notebookFile().
  EXPECT_EQ(screen().table().rowCount(), 100001);
  EXPECT_LE(screen().table().drawnRowCount(), 12);
  run("row 50000");
  // Twice the bound from the opening, which leaves room for the rows drawn before the jump as well
  // as those around row 50000.
  EXPECT_LE(screen().table().drawnRowCount(), 24);
  EXPECT_EQ(screen().selectedRowIndex(), 50000);
  // The key is asked for instead of being written out, because the rows are in text order: "key
  // 10" stands before "key 2", so row 50000 is not "key 49999".
  EXPECT_EQ(status(), "Modified " + *screen().currentKey() + " to : " + box().currentText());
}

TEST_F(DataScreenTest, ALongNotebookGetsItsFirstRowsAtOnceAndTheRestAfterTheFirstFrame) {
  json values = json::object();
  for (int i = 10; i < 60; ++i) values["k" + std::to_string(i)] = "v" + std::to_string(i);
  launch({.prepare = notebookFile(values)});
  // A bare tab press stops before the next frame, where only the first part of the rows exists.
  // Waiting for the fade, as enter() does, would let the rest arrive unseen.
  run("tab 5");
  auto* screen = current<Database>();
  ASSERT_NE(screen, nullptr);
  const int first = screen->table().rowCount();
  EXPECT_GE(first * Database::kRowHeight, screen->table().height()) << "the table's box is full";
  // The full count is 52: the 50 values, "keys" and "sample Key".
  EXPECT_LT(first, 52);
  EXPECT_EQ(appState().keys.nameAt(std::string("k10")), nullptr) << "not gathered yet";
  advance(display::kFrameIntervalMs + 1);
  EXPECT_EQ(screen->table().rowCount(), 52);
  EXPECT_NE(appState().keys.nameAt(std::string("k10")), nullptr);
  // The rows follow the cache's order across the two steps.
  std::vector<std::string> keys;
  screen->table().forEachRow([&](display::TableRow& row) { keys.push_back(screen->rowData(row)->tableRowKey); });
  // The two checks belong together: in a sorted list equal keys are neighbours, so comparing
  // adjacent ones is enough to find a row made by both steps.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "no row twice";
}

// Counts the tables in a node and below it by walking down through the groups. A table that is
// itself a group is counted and then searched as well.
int tablesUnder(const display::Node& node) {
  int tables = dynamic_cast<const display::TableView*>(&node) != nullptr ? 1 : 0;
  if (const auto* group = dynamic_cast<const display::Group*>(&node))
    for (const auto& child : group->children()) tables += tablesUnder(*child);
  return tables;
}

TEST_F(DataScreenTest, ALeftScreenLetsGoOfItsRowsBeforeTheNextPress) {
  // The next press drops the left screen; with a long notebook, freeing its rows then would
  // hold up that press's first frame.
  json values = json::object();
  for (int i = 10; i < 60; ++i) values["k" + std::to_string(i)] = "v" + std::to_string(i);
  launch({.prepare = notebookFile(values)});
  enter(5);
  ASSERT_NE(current<Database>(), nullptr);
  // Shows that the walk does find the table while the screen is on display. Without this, the 0
  // expected later could also come from a walk that misses it.
  EXPECT_EQ(tablesUnder(current<Database>()->view()), 1);
  enter(1);
  advance(3 * display::kFrameIntervalMs);
  display::Scene* left = app().scenes().loadedScene("database");
  ASSERT_NE(left, nullptr) << "the left screen is kept until the next press";
  EXPECT_EQ(tablesUnder(left->view()), 0) << "the left screen still holds its table";
  enter(5);
  auto* again = current<Database>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->table().rowCount(), 52) << "the next visit has every row";
  EXPECT_TRUE(onScreen("k10 : v10"));
}

TEST_F(DataScreenTest, TheAddKeyLabelStaysClearOfTheValueBoxInBothLooks) {
  for (const char* build : {"2026.3001", "2012.1100"}) {  // the flat look, the older one
    SCOPED_TRACE(build);
    test::LaunchOptions options;
    options.buildText = build;
    relaunch(options);
    enter(5);
    const display::RectF label = screen().keyField()->labelNode().contentBounds();
    const display::RectF box = engine().input().item("valueBox")->itemFrame();
    EXPECT_LE(label.y + label.height, box.y);
    EXPECT_LE(engine().input().item("keyField")->itemFrame().y + 26, box.y) << "the field sits above the box";
  }
}

// The help texts stand where the editing panel can come down over them, and a lifted screen
// brings them along: the value box and the Add Key field (label and background included) lie
// above them, with what the owner typed.
struct CoverCase {
  const char* name;
  std::vector<std::string> lines;
};

TEST_F(DataScreenTest, HelpTextsNeverShowOverTheValueBoxOrTheAddKeyField) {
  // Run from a fresh start, where row 1 is "keys" and row 2 is "sample Key". Row 2 is therefore
  // one whose touch puts a value in the box, and the typing then goes into the box.
  const std::vector<CoverCase> cases = {
      {"panel at 384", {"tap #pullDown"}},
      {"panel at 484", {"tap #pullDown", "tap #pullDown"}},
      {"Add Key field lifted", {"tap #pullDown", "edit keyField", "type \"Locker\""}},
      {"both edited at 484", {"tap #pullDown", "tap #pullDown", "row 2", "type \"typed\""}},
  };
  // The drawn texts are looked up by these strings, so the blanks at the end and the line breaks
  // must match the screen's. A changed wording ends the test at the null check instead of passing
  // unnoticed.
  const std::vector<std::string> helpTexts = {
      "To add a new key : ", "Type the key word in the single line Edit field \nafter Add Key: and tap Enter/Done. ",
      "To add or update a Value : ",
      "Select the row in the table by touching and update the Value \nin the multi line Edit field. Save the value "
      "by tapping the Save button."};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    enter(5);
    runAll(c.lines);
    advance(600);  // the lift's move, and the frames the field follows
    const display::RectF box = engine().input().item("valueBox")->itemFrame();
    const display::RectF keyField = screen().keyField()->contentBounds();
    test::RecordingCanvas canvas;
    display::render(runtime().stage(), canvas);
    // Counts the pairs that really overlap. If the panel did not reach the help texts, no text
    // could show over the items and the other checks would pass without having tested anything.
    int overlapping = 0;
    for (const auto& help : helpTexts) {
      SCOPED_TRACE(help);
      const auto* drawn = canvas.text(help);
      ASSERT_NE(drawn, nullptr);
      for (const display::RectF& frame : {box, keyField}) {
        if (platform::hasArea(platform::intersect(drawn->box, frame))) ++overlapping;
        EXPECT_FALSE(test::RecordingCanvas::showsIn(*drawn, frame));
      }
    }
    EXPECT_GT(overlapping, 0) << "the panel stands over the help texts";
    // What lies under the items still shows: the box's backdrop, the field's label.
    const auto* backdrop = canvas.node(driver().find("#valueBoxBackground"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(test::RecordingCanvas::showsIn(*backdrop, box));
    const auto* label = canvas.text("Add Key : ");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(test::RecordingCanvas::showsIn(*label, keyField));
  }
}

// A value with line breaks: its row shows its first line, centred as a one-line row is, and
// nothing of it reaches the rows below or the title bar above.
TEST_F(DataScreenTest, ARowOfSeveralLinesShowsWithinItsOwnRow) {
  enterData({.prepare = notebookFile({{"Lines", "first line\nsecond line\nthird line"}, {"Plain", "one"}})});
  test::RecordingCanvas canvas;
  display::render(runtime().stage(), canvas);
  auto rowBox = [&](const std::string& key) {
    const display::TableRow* row = screen().table().row(rowOf(key));
    // Built from the table's top and the row's top alone, with no scroll offset added; this test
    // leaves the table unscrolled.
    return display::RectF{0, screen().table().contentY() + row->top(), screen().table().width(), row->height()};
  };
  const auto* lines = canvas.text("Lines : first line\nsecond line\nthird line");
  const auto* plain = canvas.text("Plain : one");
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(lines->clip);
  EXPECT_EQ(rowOf("Lines"), 1) << "the first row, right under the title bar";
  const double lineHeight = plain->box.height;
  const display::RectF row = rowBox("Lines");
  // Only the first line shows.
  EXPECT_DOUBLE_EQ(lines->clip->y, lines->box.y);
  EXPECT_DOUBLE_EQ(lines->clip->height, lineHeight);
  EXPECT_DOUBLE_EQ(lines->clip->width, row.width);
  EXPECT_GE(lines->clip->y, row.y);
  EXPECT_LE(lines->clip->y + lines->clip->height, row.y + row.height) << "within the row";
  EXPECT_DOUBLE_EQ(lines->box.y + lineHeight / 2, row.y + 15) << "the first line is centred";
  EXPECT_DOUBLE_EQ(plain->box.y + plain->box.height / 2, rowBox("Plain").y + 15) << "a one-line row stays centred";
  EXPECT_GT(lines->box.height, 2 * lineHeight) << "the text keeps its lines";
  // Touching the row puts the whole value in the box.
  touchRow("Lines");
  EXPECT_EQ(box().currentText(), "first line\nsecond line\nthird line");
}

TEST_F(DataScreenTest, ScrollMovesTheTopmostTableByContentUnits) {
  json values = json::object();
  for (int i = 10; i < 30; ++i) values["k" + std::to_string(i)] = "v";
  enterData({.prepare = notebookFile(values)});
  display::TableView& table = screen().table();
  // The steps build on each other, since the table is not reset between them: 45, then 45 + 15.5 =
  // 60.5, then 60.5 - 100, which is below the top and stops at 0. The last one goes far past the
  // end and stops at the largest scroll.
  const std::vector<std::pair<std::string, double>> steps = {
      {"scroll 45", 45}, {"scroll 15.5", 60.5}, {"scroll -100", 0}, {"scroll 100000", table.maxScrollY()}};
  for (const auto& [line, expected] : steps) {
    SCOPED_TRACE(line);
    run(line);
    EXPECT_DOUBLE_EQ(table.scrollY(), expected);
  }
  EXPECT_EQ(shown("sample Key"), "sample Key : Sample Value") << "the last row is in view";
  for (const char* bad : {"scroll", "scroll far", "scroll 1 2"}) {
    SCOPED_TRACE(bad);
    const auto before = output().size();
    driver().runLine(bad);
    // The output must have grown, because back() could otherwise still be the error from the bad
    // line before this one.
    ASSERT_GT(output().size(), before);
    EXPECT_EQ(output().back().rfind("@error", 0), 0u) << output().back();
  }
}

}  // namespace
}  // namespace veyrol
