// The notebook's key list: reading it from data.json, writing it back, and where a new entry goes.

#include "store/key_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veyrol::store {
namespace {

using nlohmann::json;
using Entry = std::pair<EntryKey, std::string>;

// Entries go in one by one through setEntry, so where a key comes twice the later name stays.
// Expected lists are built here too, which lets a test compare entries() with entries() without
// spelling out their form.
KeyList listOf(const std::vector<Entry>& entries) {
  KeyList list;
  for (const auto& [key, name] : entries) list.setEntry(key, name);
  return list;
}

// A set drops order and repeats, so two entries with the same name count once here. The write test
// compares entryCount as well for that reason.
std::set<std::string> namesOf(const KeyList& list) {
  const auto names = list.names();
  return {names.begin(), names.end()};
}

TEST(KeyListTest, StartsWithTheSampleKey) {
  EXPECT_EQ(KeyList::withSampleKey().entries(), listOf({{KeyPosition{1}, "sample Key"}}).entries());
}

// An expected nullopt means fromJson refuses the value as a whole, which differs from an empty
// list: json::array() reads as a list with no entries, while null, text, numbers and booleans read
// as no list. Inside an array or object, a value that isn't text is skipped alone. In ["a", 5,
// "c"] the 5 still uses up its place, so "c" stays at position 3.
TEST(KeyListTest, Reading) {
  struct Case {
    const char* name;
    json stored;
    std::optional<std::vector<Entry>> expected;
  };
  const std::vector<Case> cases = {
      {"default list", json::array({"sample Key"}), std::vector<Entry>{{KeyPosition{1}, "sample Key"}}},
      {"empty array", json::array(), std::vector<Entry>{}},
      {"array places are positions", json::array({"a", "b", "c"}),
       std::vector<Entry>{{KeyPosition{1}, "a"}, {KeyPosition{2}, "b"}, {KeyPosition{3}, "c"}}},
      {"array element that is no name", json::array({"a", 5, "c"}),
       std::vector<Entry>{{KeyPosition{1}, "a"}, {KeyPosition{3}, "c"}}},
      {"object members are text entry keys, digits too",
       json({{"1", "sample Key"}, {"3", "Alpha"}, {"sample Key", "sample Key"}}),
       std::vector<Entry>{{std::string("1"), "sample Key"},
                          {std::string("3"), "Alpha"},
                          {std::string("sample Key"), "sample Key"}}},
      {"object member that is no name", json({{"x", 3}, {"y", "y"}}), std::vector<Entry>{{std::string("y"), "y"}}},
      {"text", json("sample Key"), std::nullopt},
      {"number", json(5), std::nullopt},
      {"boolean", json(true), std::nullopt},
      {"nothing", json(nullptr), std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto read = KeyList::fromJson(testCase.stored);
    // Once both sides agree on holding a value, the dereference of testCase.expected below is
    // valid whenever read holds one.
    ASSERT_EQ(read.has_value(), testCase.expected.has_value());
    if (read) {
      EXPECT_EQ(read->entries(), listOf(*testCase.expected).entries());
    }
  }
}

// The written form is an array only when the keys are exactly positions 1 to n, the empty list
// included. Any other list becomes an object, with each position written as its digits. A position
// and a text key can then claim the same member; the text key keeps it and the position's name
// moves to a free number.
TEST(KeyListTest, WritingKeepsEveryNameAndNeverRepeatsAMember) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    json expected;
  };
  // In the case with two digit names, B at position 4 finds "4" and "5" held by text keys and
  // lands on "6", while Alpha keeps "3". Nothing lies above the highest position, so there the
  // free number is found from the bottom: 1 is taken by "a", and "Last" goes to "2".
  const std::vector<Case> cases = {
      {"empty", {}, json::array()},
      {"positions 1 to n", {{KeyPosition{1}, "a"}, {KeyPosition{2}, "b"}}, json::array({"a", "b"})},
      {"does not start at 1", {{KeyPosition{2}, "a"}}, json({{"2", "a"}})},
      {"gap", {{KeyPosition{1}, "a"}, {KeyPosition{3}, "b"}}, json({{"1", "a"}, {"3", "b"}})},
      {"positions and names",
       {{KeyPosition{1}, "sample Key"}, {std::string("sample Key"), "sample Key"}, {KeyPosition{3}, "Alpha"}},
       json({{"1", "sample Key"}, {"3", "Alpha"}, {"sample Key", "sample Key"}})},
      {"digit text entry key alone", {{std::string("1"), "a"}}, json({{"1", "a"}})},
      {"position whose digits are a text entry key",
       {{KeyPosition{1}, "a"}, {KeyPosition{3}, "Ghost"}, {std::string("3"), "3"}},
       json({{"1", "a"}, {"3", "3"}, {"4", "Ghost"}})},
      {"displaced past another digit name",
       {{KeyPosition{3}, "Alpha"}, {KeyPosition{4}, "B"}, {std::string("4"), "4"}, {std::string("5"), "5"}},
       json({{"3", "Alpha"}, {"4", "4"}, {"5", "5"}, {"6", "B"}})},
      {"displaced from the highest position there is",
       {{KeyPosition{1}, "a"}, {std::numeric_limits<KeyPosition>::max(), "Last"},
        {std::string("9223372036854775807"), "x"}},
       json({{"1", "a"}, {"2", "Last"}, {"9223372036854775807", "x"}})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const KeyList list = listOf(testCase.entries);
    const json written = list.toJson();
    EXPECT_EQ(written, testCase.expected);
    // Keys may change on the way through: position 2 alone is written as {"2": "a"} and reads back
    // as the text key "2". So the round trip is checked by count and names, not by entries(). The
    // count catches a lost entry whose name another one shares, as "sample Key" does above.
    const auto readBack = KeyList::fromJson(written);
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(readBack->entryCount(), list.entryCount());
    EXPECT_EQ(namesOf(*readBack), namesOf(list));
  }
}

// Position 1 changes from "sample Key" to "Beta", and the second "Alpha" replaces an equal entry,
// so two entries remain.
TEST(KeyListTest, SettingAnEntryReplacesTheOneWithItsEntryKey) {
  KeyList list = KeyList::withSampleKey();
  list.setEntry(std::string("Alpha"), "Alpha");
  list.setEntry(KeyPosition{1}, "Beta");
  list.setEntry(std::string("Alpha"), "Alpha");
  EXPECT_EQ(list.entries(), listOf({{KeyPosition{1}, "Beta"}, {std::string("Alpha"), "Alpha"}}).entries());
  EXPECT_EQ(*list.nameAt(KeyPosition{1}), "Beta");
  // nameAt answers with a pointer, null when no entry has the key.
  EXPECT_EQ(list.nameAt(std::string("1")), nullptr) << "position 1 and the text 1 are different entry keys";
}

// Case and trailing spaces count, and the empty text is a name like others. The text key "x" holds
// an empty name, so a search by name must not find "x".
TEST(KeyListTest, NamesAreComparedExactly) {
  const KeyList list = listOf({{KeyPosition{1}, "sample Key"}, {std::string("x"), ""}});
  EXPECT_TRUE(list.containsName("sample Key"));
  EXPECT_TRUE(list.containsName(""));
  EXPECT_FALSE(list.containsName("sample key"));
  EXPECT_FALSE(list.containsName("sample Key "));
  EXPECT_FALSE(list.containsName("x")) << "an entry key is not a name";
}

// The search starts at the given number and steps up past positions and past text keys with the
// same digits, since both would be written as the same member. From 2, with text "2" and position
// 3 present, it stops at 4. Text "03" doesn't block 3, and a start of 0 is raised to 1.
TEST(KeyListTest, FirstFreePosition) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    KeyPosition from;
    KeyPosition expected;
  };
  const std::vector<Case> cases = {
      {"free", {{KeyPosition{1}, "a"}}, 2, 2},
      {"taken as a position", {{KeyPosition{1}, "a"}, {KeyPosition{2}, "b"}}, 2, 3},
      {"taken as digits", {{KeyPosition{1}, "a"}, {std::string("3"), "3"}}, 3, 4},
      {"both, in a row", {{std::string("2"), "x"}, {KeyPosition{3}, "y"}}, 2, 4},
      {"leading zeros are another text", {{std::string("03"), "x"}}, 3, 3},
      {"positions start at 1", {}, 0, 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(listOf(testCase.entries).firstFreePosition(testCase.from), testCase.expected);
  }
}

// setSelfEntries stores each given name under itself as a text key. Its result must match separate
// setEntry calls whatever the order of the names and however often they repeat.
TEST(KeyListTest, SelfEntriesInOnePassEqualOneSetEntryPerName) {
  // "Alpha" starts out named "old", so a pass that only added missing keys would fail. "Beta" is
  // here only as the name at position 3, so giving it adds a text key beside that position.
  const std::vector<Entry> start = {{KeyPosition{1}, "sample Key"}, {KeyPosition{3}, "Beta"},
                                    {std::string("Alpha"), "old"},  {std::string("b"), "b"},
                                    {std::string("Zed"), "Zed"}};
  struct Case {
    const char* name;
    std::vector<std::string_view> names;
  };
  const std::vector<Case> cases = {
      {"ascending, some there already", {"", "Alpha", "Beta", "b", "sample Key"}},
      {"out of order", {"sample Key", "Alpha", "zz", "", "Beta"}},
      {"none", {}},
      {"digits beside positions", {"1", "3", "Alpha"}},
      {"repeated, new and old, in and out of order", {"c", "c", "Alpha", "a", "c", "Zed", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyList expected = listOf(start);
    for (auto name : c.names) expected.setEntry(std::string(name), std::string(name));
    KeyList list = listOf(start);
    list.setSelfEntries(c.names);
    EXPECT_EQ(list.entries(), expected.entries());
  }
}

// A renamed entry leaves its old name's text behind until such texts are most of the list's
// block, and then they are dropped: the entries read the same all the while.
TEST(KeyListTest, RenamedEntriesReadTheSameOnceTheirOldNamesAreDropped) {
  const std::vector<Entry> start = {{KeyPosition{1}, "sample Key"}, {KeyPosition{2}, "two"},
                                    {std::string("Alpha"), "Alpha"}, {std::string("b"), "bee"},
                                    {std::string(""), ""}};
  struct Case {
    const char* name;
    EntryKey key;
    std::string lastName;
    // Goes into both lists, so they still start equal; cases that leave it out skip the step.
    std::optional<Entry> before = {};  // set first
  };
  const std::vector<Case> cases = {
      {"a position", KeyPosition{2}, "two again"},
      {"a text key, last named as itself", std::string("Alpha"), "Alpha"},
      {"a text key, last named otherwise", std::string("b"), "bee again"},
      {"the empty text key, last named otherwise", std::string(""), "not empty"},
      // Its new name's text starts where its own empty text does.
      {"a position, after the empty text key was named", KeyPosition{2}, "two again", Entry{std::string(""), "abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyList list = listOf(start);
    KeyList expected = listOf(start);
    for (KeyList* each : {&list, &expected})
      if (c.before) each->setEntry(c.before->first, c.before->second);
    // Null for a position, whose renames below then all use the numbered names.
    const auto* text = std::get_if<std::string>(&c.key);
    // A text key takes its own text as name at every third step: "Alpha" at 0, "name number 1",
    // "name number 2", "Alpha" again at 3. At a position, the 2000 names come to about 31,000
    // characters, far more than the five entries hold, so old texts come to outweigh the live
    // ones.
    for (int i = 0; i < 2000; ++i)
      list.setEntry(c.key, text && i % 3 == 0 ? *text : "name number " + std::to_string(i));
    // The loop ends at 1999, which 3 doesn't divide, so the name before this call is "name number
    // 1999" in each case and the call is a real change. The expected list gets just this last name
    // and skips the long run.
    list.setEntry(c.key, c.lastName);
    expected.setEntry(c.key, c.lastName);
    EXPECT_EQ(list.entries(), expected.entries());
    EXPECT_EQ(list.toJson(), expected.toJson());
  }
}

}  // namespace
}  // namespace veyrol::store
