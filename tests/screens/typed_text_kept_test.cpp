// What the owner types into the Settings, Data and Map fields is never lost and never filed
// under another key: leaving a screen in the middle of an edit, a new display size, a Tab that
// only passes through a field, and a row touched while the Add Key field still reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/database.h"
#include "screens/my_settings.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

using nlohmann::json;

class TypedTextKeptTest : public test::ScreenFixture {
 protected:
  json dataFile() { return test::fileJson(documents() / "data.json"); }
  std::string dataBytes() { return test::fileBytes(documents() / "data.json"); }
  platform::NativeItem* focus() { return engine().keyboardFocus(); }
  headless::HeadlessTextField* field(const std::string& id) { return engine().textField(id); }
  std::string fieldText(const std::string& id) { return field(id) ? field(id)->text() : "<no field " + id + ">"; }
  // The window takes a new size (a phone turning): the screen on display is built again.
  void resize(double w, double h) {
    engine().setContentSize(w, h);
    runtime().setMetrics(engine().display().metrics());
  }
  // The recipient of the last SMS request; "<none>" before any.
  std::string lastRecipient() {
    const auto& all = h().sms();
    if (all.empty() || all.back().message.recipients.empty()) return "<none>";
    return all.back().message.recipients.front();
  }
  // The texts of the address searches asked for.
  std::vector<std::string> searches() {
    std::vector<std::string> texts;
    for (auto& r : engine().geocoder().requests())
      if (r.kind == "search") texts.push_back(r.text);
    return texts;
  }
  // The row (from 1) of a notebook key on the Data screen, 0 when it has none.
  int dataRow(const std::string& key) {
    auto* screen = current<screens::Database>();
    int found = 0;
    if (screen)
      screen->table().forEachRow([&](display::TableRow& row) {
        auto* data = screen->rowData(row);
        if (!found && data && data->tableRowKey == key) found = row.index();
      });
    return found;
  }
  // Tab through the whole screen: the keyboard's focus goes round once and a little more.
  // Answers whether the field with that id had the keyboard on the way.
  bool tabThrough(const std::string& fieldId, int presses = 16) {
    bool reached = false;
    for (int i = 0; i < presses; ++i) {
      run("key tab");
      advance(50);
      if (field(fieldId) && focus() == field(fieldId)) reached = true;
    }
    return reached;
  }
};

// Alpha and Beta added through Add Key, then Alpha's row touched: the value the owner types
// and saves is Alpha's, whatever the Add Key field reports after the touch.
struct AddThenEditCase {
  const char* name;
  std::vector<std::string> adds;
};

TEST_F(TypedTextKeptTest, AnEditAfterAddingKeysLandsOnTheTouchedRow) {
  const std::vector<AddThenEditCase> cases = {
      {"each name ended with Return", {"edit keyField", "type \"Alpha\"", "submit", "type \"Beta\"", "submit"}},
      {"the second name left unsubmitted", {"edit keyField", "type \"Alpha\"", "submit", "type \"Beta\""}},
      {"each name ended and left", {"edit keyField", "type \"Alpha\"", "submit", "endedit", "edit keyField",
                                    "type \"Beta\"", "submit", "endedit"}},
  };
  for (const AddThenEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    stop();
    launch();
    enter(5);
    runAll(c.adds);
    run("row " + std::to_string(dataRow("Alpha")));
    EXPECT_EQ(current<screens::Database>()->currentKey(), std::optional<std::string>("Alpha"));
    runAll({"type \"first value\"", "tap #saveValButton"});
    EXPECT_EQ(dataFile().value("Alpha", json()), "first value") << dataBytes();
    EXPECT_EQ(dataFile().value("Beta", json()), "") << dataBytes();
  }
}

// A field that gets the keyboard and loses it again without a change stores nothing, adds
// nothing and searches nothing.
struct TabPassCase {
  const char* name;
  int tab;
  const char* fieldId;
};

TEST_F(TypedTextKeptTest, ATabPassThroughAFieldChangesNoStoredData) {
  const std::vector<TabPassCase> cases = {
      {"Settings' number field", 3, "numberField"},
      {"Data's Add Key field", 5, "keyField"},
      {"the Map's address field", 4, "addressField"},
  };
  for (const TabPassCase& c : cases) {
    SCOPED_TRACE(c.name);
    stop();
    launch({.stored = {{"locationSosNo", "+44 7700 900003"}, {"iotSimNo", "+44 7700 900001"}}});
    enter(c.tab);
    const std::string settingsBefore = settingsBytes(), dataBefore = dataBytes();
    EXPECT_TRUE(tabThrough(c.fieldId)) << "the Tab never reached the field";
    advance(kAfterFadeMs);
    EXPECT_EQ(settingsBytes(), settingsBefore);
    EXPECT_EQ(dataBytes(), dataBefore);
    EXPECT_FALSE(dataFile().contains("")) << dataBytes();
    EXPECT_TRUE(searches().empty()) << "a search started";
  }
}

// Touching the iotSimNo row and typing a number, then leaving without Return: the number is
// stored as Return stores it, and the next relay command goes to it.
struct LeaveCase {
  const char* name;
  void (*leave)(test::AppHarness&);
};

TEST_F(TypedTextKeptTest, ANumberTypedAndLeftIsStoredAndTheRelayCommandGoesToIt) {
  const std::vector<LeaveCase> cases = {
      {"the Control tab", [](test::AppHarness& h) { h.run("tab 2"); }},
      {"the Home tab", [](test::AppHarness& h) { h.run("tab 1"); }},
      {"the back key", [](test::AppHarness& h) { h.run("back"); }},
      {"the back key twice", [](test::AppHarness& h) { h.runAll({"back", "back"}); }},
      {"a tap on the Data tab", [](test::AppHarness& h) { h.run("tab 5"); }},
      {"the app ending", [](test::AppHarness& h) { h.endApp(); }},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    stop();
    // The folder outlives the cases: each starts with no number and R1 off.
    launch({.stored = {{"iotSimNo", ""}, {"r1", false}}});
    enter(3);
    runAll({"row 1", "edit numberField", "type \"+44 7700 900001\""});
    c.leave(h());
    advance(kAfterFadeMs);
    EXPECT_EQ(settingsFile().value("iotSimNo", json()), "+44 7700 900001") << settingsBytes();
    // The Control screen entered next sends R1's command there (in the next start, once the
    // app has ended).
    if (!h().appRunning()) {
      stop();
      launch();
    }
    enter(2);
    run("switch r1 on");
    EXPECT_EQ(lastRecipient(), "+44 7700 900001");
  }
}

// A new display size builds the screen again: the field comes back with its text and the
// keyboard, the status and the selection stay, and the edit goes on to the same key.
TEST_F(TypedTextKeptTest, ANewDisplaySizeKeepsTheSettingsEdit) {
  launch();
  enter(3);
  runAll({"row 1", "edit numberField", "type \"0711 555\""});
  const std::string status = h().shownTitle();
  EXPECT_EQ(status, "Updating iotSimNo ... ");
  resize(568, 320);
  advance(600);
  EXPECT_EQ(fieldText("numberField"), "0711 555");
  EXPECT_EQ(focus(), field("numberField")) << "the keyboard went";
  EXPECT_EQ(h().shownTitle(), status);
  EXPECT_TRUE(onScreen(screens::settingsHelpText("iotSimNo")));
  // Turned back, and the owner goes on typing and ends with Return: the whole number, under iotSimNo.
  resize(320, 568);
  advance(600);
  runAll({"type \"0711 5550\"", "submit"});
  EXPECT_EQ(settingsFile().value("iotSimNo", json()), "0711 5550") << settingsBytes();
  EXPECT_FALSE(settingsFile().contains("locationSosNo")) << settingsBytes();
}

TEST_F(TypedTextKeptTest, ANewDisplaySizeKeepsTheDataEdits) {
  launch();
  enter(5);
  // The value box, in the middle of an edit.
  run("row " + std::to_string(dataRow("sample Key")));
  run("type \"half typed\"");
  resize(568, 320);
  advance(600);
  auto* box = engine().input().item("valueBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText(), "half typed");
  EXPECT_EQ(focus(), &box->item()) << "the keyboard went";
  EXPECT_EQ(current<screens::Database>()->currentKey(), std::optional<std::string>("sample Key"));
  run("tap #saveValButton");
  EXPECT_EQ(dataFile().value("sample Key", json()), "half typed") << dataBytes();
  // The Add Key field, in the middle of a name.
  runAll({"edit keyField", "type \"Gam\""});
  resize(320, 568);
  advance(600);
  EXPECT_EQ(fieldText("keyField"), "Gam");
  EXPECT_EQ(focus(), field("keyField"));
  EXPECT_EQ(h().shownTitle(), " Adding new Key... ");
  runAll({"type \"Gamma\"", "submit"});
  EXPECT_TRUE(dataFile().contains("Gamma")) << dataBytes();
}

TEST_F(TypedTextKeptTest, ANewDisplaySizeKeepsTheAddressAndStartsNoSearch) {
  launch();
  enter(4);
  runAll({"edit addressField", "type \"Alexanderpl\""});
  resize(568, 320);
  advance(600);
  EXPECT_EQ(fieldText("addressField"), "Alexanderpl");
  EXPECT_EQ(focus(), field("addressField"));
  EXPECT_TRUE(searches().empty());
  runAll({"type \"Alexanderplatz\"", "submit"});
  // Return searches, and so does the end of the edit that follows it.
  EXPECT_EQ(searches(), (std::vector<std::string>{"Alexanderplatz", "Alexanderplatz"}));

}

}  // namespace
}  // namespace veyrol
