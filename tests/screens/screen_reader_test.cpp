// What a screen reader is told of each screen, from the display list's description: switches by
// the text above them, the clock as one text, the arrow buttons by what they do, no blank rows,
// and the native fields by their labels, their prompts as hints rather than as their text.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "runtime/accessibility.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

using display::AccessibleElement;
using display::AccessibleRole;

class ScreenReaderTest : public test::ScreenFixture {
 protected:
  std::vector<AccessibleElement> described() {
    return display::describeDisplay(runtime().stage(), {0, 0, runtime().contentWidth(), runtime().contentHeight()});
  }
  std::vector<std::string> names(AccessibleRole role) {
    std::vector<std::string> out;
    for (auto& e : described())
      if (e.role == role) out.push_back(e.name);
    return out;
  }
  // The field standing for the native item, or a blank one with the id "<none>".
  AccessibleElement field(const std::string& id) {
    for (auto& e : described())
      if (e.role == AccessibleRole::Field && e.fieldId == id) return e;
    AccessibleElement none;
    none.fieldId = "<none>";
    return none;
  }
};

TEST_F(ScreenReaderTest, ControlSwitchesAreNamedByTheirLabelsAndTheClockIsOneText) {
  launch();
  enter(2);
  EXPECT_EQ(names(AccessibleRole::CheckBox), (std::vector<std::string>{"R1", "R2", "R3", "R4", "Start"}));
  // Launched at 12:00:00; the first tick on Control comes after the splash and the fade.
  std::vector<std::string> clock;
  for (auto& name : names(AccessibleRole::Text))
    if (name.find(':') != std::string::npos) clock.push_back(name);
  EXPECT_EQ(clock, (std::vector<std::string>{"12:00:01 hrs"}));
  advance(1000);
  std::vector<std::string> texts = names(AccessibleRole::Text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "12:00:02 hrs"), texts.end()) << "the name follows the ticks";
}

TEST_F(ScreenReaderTest, DataArrowsSayWhatTheyDoAndBlankRowsAreLeftOut) {
  launch();
  enter(5);
  std::vector<std::string> buttons = names(AccessibleRole::Button);
  for (const char* name : {"Move the editing panel down", "Move the editing panel up", "Save"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), name), buttons.end());
  }
  for (const char* id : {"pullUp", "pullDown"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(std::find(buttons.begin(), buttons.end(), id), buttons.end());
  }
  // A fresh notebook: the store's blank key-list row, then the sample.
  EXPECT_EQ(names(AccessibleRole::Row), (std::vector<std::string>{"sample Key : Sample Value"}));
}

struct FieldCase {
  std::string name;
  int tab;
  std::string fieldId;
  std::string accessibleName, hint, value;
  bool multiline;
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

class ScreenReaderFieldTest : public ScreenReaderTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ScreenReaderFieldTest, AFieldIsNamedByItsLabelWithItsPromptAsTheHint) {
  const FieldCase& c = GetParam();
  launch();
  enter(c.tab);
  AccessibleElement f = field(c.fieldId);
  EXPECT_EQ(f.fieldId, c.fieldId);
  EXPECT_EQ(f.name, c.accessibleName);
  EXPECT_EQ(f.hint, c.hint);
  EXPECT_EQ(f.value, c.value);
  EXPECT_EQ(f.multiline, c.multiline);
  EXPECT_FALSE(display::isPressable(f.role)) << "the native item takes the keyboard, not the stage";
  std::vector<std::string> texts = names(AccessibleRole::Text);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), c.accessibleName), texts.end()) << "the label is the field's name";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ScreenReaderFieldTest,
    ::testing::Values(
        // Before a row is touched the field edits the last row drawn.
        FieldCase{"settings_number", 3, "numberField", "locationSosNo", "", "", false},
        FieldCase{"map_address", 4, "addressField", "Address", "Address", "", false},
        FieldCase{"data_add_key", 5, "keyField", "Add Key : ", "Type here...", "", false},
        FieldCase{"data_value_box", 5, "valueBox", "Value", "Select row to Edit Value for existing Key...", "",
                  true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScreenReaderTest, TypedTextIsTheFieldsTextOnceThePromptIsGone) {
  launch();
  enter(5);
  // A row touched: the box holds its value and is named by its key.
  run("row 2");
  AccessibleElement box = field("valueBox");
  EXPECT_EQ(box.name, "Value of sample Key");
  EXPECT_EQ(box.value, "Sample Value");
  EXPECT_EQ(box.hint, "Select row to Edit Value for existing Key...");
  run("edit keyField");
  EXPECT_EQ(field("keyField").value, "") << "the prompt is cleared as the editing begins";
  run("type \"Locker\"");
  EXPECT_EQ(field("keyField").value, "Locker");
  EXPECT_EQ(field("keyField").hint, "Type here...");
}

TEST_F(ScreenReaderTest, TheSettingsFieldIsNamedByTheRowItEditsAndThatRowIsMarked) {
  launch();
  enter(3);
  run("row 1");
  EXPECT_EQ(field("numberField").name, "iotSimNo");
  std::vector<std::string> selected;
  for (auto& e : described())
    if (e.role == AccessibleRole::Row && e.selected) selected.push_back(e.name);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].substr(0, 8), "iotSimNo");
  run("row 2");
  EXPECT_EQ(field("numberField").name, "parkingUpdateNo");
}

}  // namespace
}  // namespace veyrol
