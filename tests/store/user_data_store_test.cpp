// The owner's notebook: loading it at start-up, the Data screen's gathering of names, adding keys
// and saving values, on a private documents directory. A "start" is a fresh Notebook loaded from
// the file, as after a relaunch.

#include "store/user_data_store.h"
#include "base/console.h"
#include "store/json_values.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veyrol::store {
namespace {

using nlohmann::json;
using test::fileBytes;
using test::TempDir;
using test::writeFile;
using Entry = std::pair<EntryKey, std::string>;

constexpr const char* kData = "data.json";

// Expected lists are built through KeyList itself, so they have the container type and ordering
// that entries() returns and compare directly.
KeyList::Entries entriesOf(const std::vector<Entry>& entries) {
  KeyList list;
  for (const auto& [key, name] : entries) list.setEntry(key, name);
  return list.entries();
}

// Every key becomes a text entry key, so "1" here is not equal to KeyPosition{1}. Lists read from
// a stored JSON object need this form, because their member names come back as text.
KeyList::Entries textEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<Entry> converted;
  for (const auto& [key, name] : entries) converted.emplace_back(key, name);
  return entriesOf(converted);
}

// Gives a readable text for an absent entry, so a failed comparison prints both sides and no null
// pointer is dereferenced.
std::string nameAt(const KeyList& list, const EntryKey& key) {
  const std::string* name = list.nameAt(key);
  return name != nullptr ? *name : "<no entry>";
}

// One run of the app: its notebook and the store working on it.
struct AppRun {
  explicit AppRun(const KeyValueFileStore& files) : data(files, notebook) {}
  // Must stay declared before data, which is constructed from it: members are initialized in
  // declaration order.
  Notebook notebook;
  UserDataStore data;
};

class UserDataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setConsoleSink([this](std::string_view line) { console.emplace_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be replaced before the fixture is destroyed.
    // Diagnostic output is switched back on because ConsoleLines turns it off and the setting
    // outlives the test.
    setConsoleSink({});
    setDiagnosticOutput(true);
  }

  // Destroys the previous run, so references obtained from an earlier start() dangle afterwards.
  // All runs share the same files store and directory, which is how saved data reaches the next
  // run.
  AppRun& start() {
    run = std::make_unique<AppRun>(files);
    run->data.loadNotebook();
    return *run;
  }
  json fileContent() const { return json::parse(fileBytes(dir / kData)); }
  // Looks only at the top-level "keys" member. The list registered under "defaults" does not
  // count, so a fresh install gives nullopt until a key is added.
  std::optional<json> storedList() const {
    const json content = fileContent();
    if (!content.contains("keys")) return std::nullopt;
    return content.at("keys");
  }
  // Needs a run, so start() must have been called before.
  std::set<std::string> cachedNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : run->notebook.userSettings()) names.insert(name);
    return names;
  }

  TempDir dir;
  // Initialized from dir, which therefore has to be declared above it.
  KeyValueFileStore files{dir.path()};
  std::unique_ptr<AppRun> run;
  std::vector<std::string> console;
};

// Before loading, the list already has its one built-in entry while numKeys is still 0; the two
// agree only after a load.
TEST_F(UserDataStoreTest, BeforeLoading) {
  const Notebook notebook;
  EXPECT_TRUE(notebook.userSettings().empty());
  EXPECT_EQ(notebook.keys.entries(), entriesOf({{KeyPosition{1}, "sample Key"}}));
  EXPECT_EQ(notebook.numKeys, 0);
}

TEST_F(UserDataStoreTest, FreshInstall) {
  const Notebook& notebook = start().notebook;
  EXPECT_EQ(notebook.numKeys, 1);
  ASSERT_EQ(cachedNames(), (std::set<std::string>{"keys", "sample Key"}));
  EXPECT_EQ(std::get<json>(notebook.userSettings().at("sample Key")), json("Sample Value"));
  EXPECT_TRUE(std::holds_alternative<KeyListLink>(notebook.userSettings().at("keys")))
      << "the keys entry stands for the list itself";
  // Loading without a file registers the defaults and writes them. Both the list and the sample
  // value sit inside "defaults", with no top-level member yet.
  EXPECT_EQ(fileContent(),
            json({{"defaults", {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}}}}));
  // Read and write for the owner, nothing for group or others.
  EXPECT_EQ(test::permissionBits(dir / kData), 0600u);
}

// Follows one notebook through adds and restarts, each step working on what the one before left. A
// new key goes one past the number of entries, and numKeys becomes the entry count from before the
// add: with 2 entries, Alpha gets position 3 and numKeys 2. Gathering adds entries but leaves
// numKeys alone, and a start sets it to the number of entries read.
TEST_F(UserDataStoreTest, WorkedExample) {
  // The list after the first gathering: the sample name appears twice, under position 1 and under
  // its own name as a text key. That second entry is why Alpha lands on 3 and not on 2.
  const auto positionsAndSample = [](std::vector<Entry> more) {
    std::vector<Entry> entries = {{KeyPosition{1}, "sample Key"}, {std::string("sample Key"), "sample Key"}};
    entries.insert(entries.end(), more.begin(), more.end());
    return entriesOf(entries);
  };
  // In the file, positions and text keys are both plain member names, so the difference between
  // them is lost on writing.
  const json listAfterBeta = {{"1", "sample Key"}, {"3", "Alpha"}, {"4", "Beta"}, {"sample Key", "sample Key"}};
  const json listAfterGamma = {{"1", "sample Key"}, {"3", "Alpha"}, {"4", "Beta"}, {"7", "Gamma"},
                               {"sample Key", "sample Key"}, {"Alpha", "Alpha"}, {"Beta", "Beta"}};
  // Same members as listAfterBeta, but as they look in memory after a restart, where even "1" and
  // "3" are text keys.
  const KeyList::Entries readAfterBeta = textEntries(
      {{"1", "sample Key"}, {"3", "Alpha"}, {"4", "Beta"}, {"sample Key", "sample Key"}});

  // What must hold after the action: the list in memory, its count, and the list in the file,
  // which may lag behind the one in memory.
  struct Step {
    const char* name;
    std::function<void()> action;
    KeyList::Entries entries;
    int numKeys;
    std::optional<json> storedList;
  };
  // The steps depend on their order. The expected lists are computed while this vector is built,
  // before any action runs; the actions look up run only when called, so they reach the run that
  // is current then.
  const std::vector<Step> steps = {
      {"first start", [&] { start(); }, entriesOf({{KeyPosition{1}, "sample Key"}}), 1, std::nullopt},
      {"Data screen built", [&] { run->data.gatherNames(); }, positionsAndSample({}), 1, std::nullopt},
      {"Alpha added", [&] { run->data.addSettingsRow("Alpha"); }, positionsAndSample({{KeyPosition{3}, "Alpha"}}),
       2, json({{"1", "sample Key"}, {"3", "Alpha"}, {"sample Key", "sample Key"}})},
      {"Beta added", [&] { run->data.addSettingsRow("Beta"); },
       positionsAndSample({{KeyPosition{3}, "Alpha"}, {KeyPosition{4}, "Beta"}}), 3, listAfterBeta},
      {"restart", [&] { start(); }, readAfterBeta, 4, listAfterBeta},
      {"Data screen built", [&] { run->data.gatherNames(); },
       [&] {
         // Gathering adds a text entry for Alpha and Beta, going from 4 entries to 6. numKeys
         // stays at 4 and the file is not written, so its list is still the one after Beta.
         KeyList::Entries entries = readAfterBeta;
         entries.emplace(std::string("Alpha"), "Alpha");
         entries.emplace(std::string("Beta"), "Beta");
         return entries;
       }(),
       4, listAfterBeta},
      {"Gamma added", [&] { run->data.addSettingsRow("Gamma"); },
       [&] {
         KeyList::Entries entries = readAfterBeta;
         entries.emplace(std::string("Alpha"), "Alpha");
         entries.emplace(std::string("Beta"), "Beta");
         // Six entries put the new key at position 7 and set numKeys to 6. This add also writes
         // out the entries gathered before it, so listAfterGamma has seven members.
         entries.emplace(KeyPosition{7}, "Gamma");
         return entries;
       }(),
       6, listAfterGamma},
      {"next start", [&] { start(); },
       textEntries({{"1", "sample Key"}, {"3", "Alpha"}, {"4", "Beta"}, {"7", "Gamma"},
                    {"sample Key", "sample Key"}, {"Alpha", "Alpha"}, {"Beta", "Beta"}}),
       7, listAfterGamma},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    EXPECT_EQ(run->notebook.keys.entries(), step.entries);
    EXPECT_EQ(run->notebook.numKeys, step.numKeys);
    EXPECT_EQ(storedList(), step.storedList);
  }

  EXPECT_EQ(cachedNames(), (std::set<std::string>{"keys", "sample Key", "Alpha", "Beta", "Gamma"}));
  const json content = fileContent();
  // An added key gets an empty text as its own top-level member right away, without any saveValue.
  for (const char* added : {"Alpha", "Beta", "Gamma"}) EXPECT_EQ(content.at(added), json("")) << added;
  EXPECT_FALSE(content.contains("sample Key")) << "its value was never saved";
}

TEST_F(UserDataStoreTest, AddedKeyIsListedBeforeTheRowAndStoredAfterIt) {
  AppRun& app = start();
  app.data.gatherNames();
  int rowsAdded = 0;
  // The callback runs between the two halves of an add: the name is already in the list, but
  // neither the cache nor the file has a value for it.
  app.data.addSettingsRow("Alpha", [&] {
    ++rowsAdded;
    EXPECT_TRUE(app.notebook.keys.containsName("Alpha"));
    EXPECT_FALSE(app.notebook.userSettings().contains("Alpha"));
    EXPECT_FALSE(fileContent().contains("Alpha"));
  });
  EXPECT_EQ(rowsAdded, 1);
  EXPECT_EQ(std::get<json>(app.notebook.userSettings().at("Alpha")), json(""));
}

// A name is refused when it is already listed or is one of the store's own two names. The
// comparison is exact, so a different case or a trailing space makes a new key, and even the empty
// name is accepted.
TEST_F(UserDataStoreTest, RefusedAndAcceptedNames) {
  struct Case {
    const char* name;
    // Without gathering, "sample Key" is listed only under position 1; with it, also under its own
    // name. It has to be refused in both states.
    bool gatherFirst;
    std::string key;
    bool added;
  };
  const std::vector<Case> cases = {
      {"listed under a position", false, "sample Key", false},
      {"listed under its own name too", true, "sample Key", false},
      {"the key list's name", true, "keys", false},
      {"the defaults record's name", true, "defaults", false},
      {"other case", true, "sample key", true},
      {"trailing space", true, "sample Key ", true},
      {"empty name", true, "", true},
      {"digits", true, "2", true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A directory for each case, so every one begins as a fresh install and no added key leaks
    // into the next.
    TempDir caseDir;
    AppRun app(KeyValueFileStore{caseDir.path()});
    app.data.loadNotebook();
    if (testCase.gatherFirst) app.data.gatherNames();
    // A copy, not a reference, since the add changes the list in place.
    const KeyList before = app.notebook.keys;
    const int numKeysBefore = app.notebook.numKeys;
    const std::string bytesBefore = fileBytes(caseDir / kData);

    int rowsAdded = 0;
    app.data.addSettingsRow(testCase.key, [&] { ++rowsAdded; });

    EXPECT_EQ(rowsAdded, testCase.added ? 1 : 0);
    if (testCase.added) {
      // An accepted key adds exactly one entry, under a position; its own-name entry comes only
      // with a later gathering.
      EXPECT_EQ(app.notebook.keys.entryCount(), before.entryCount() + 1);
      const json content = json::parse(fileBytes(caseDir / kData));
      EXPECT_EQ(content.at(testCase.key), json(""));
      EXPECT_EQ(KeyList::fromJson(content.at("keys"))->names(), app.notebook.keys.names());
    } else {
      // A refusal must leave no trace: the same list, count and file bytes, and the "keys" entry
      // still linking to the list.
      EXPECT_EQ(app.notebook.keys, before);
      EXPECT_EQ(app.notebook.numKeys, numKeysBefore);
      EXPECT_EQ(fileBytes(caseDir / kData), bytesBefore);
      EXPECT_TRUE(std::holds_alternative<KeyListLink>(app.notebook.userSettings().at("keys")));
    }
  }
}

TEST_F(UserDataStoreTest, SavedValuesComeBackAsTypedAtTheNextStart) {
  // Texts that a detour through numbers would change: "007" would lose its zeros, "+123" its sign,
  // and the 24-digit value does not fit a 64-bit integer. The others check empty, multi-line and
  // non-ASCII text.
  const std::vector<std::string> values = {"007", "+123", "1234567890123456", "123456789012345678901234",
                                           "", "two\nlines", "Zürich ✓"};
  AppRun& app = start();
  app.data.gatherNames();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string key = "k" + std::to_string(i);
    app.data.addSettingsRow(key);
    app.data.saveValue(key, values[i]);
    EXPECT_EQ(std::get<json>(app.notebook.userSettings().at(key)), json(values[i]));
  }
  // Until now this key had only its registered default; the saved value has to win over it at the
  // next start.
  app.data.saveValue("sample Key", "edited");

  // This start destroys the run behind app, so only next may be used from here on.
  const Notebook& next = start().notebook;
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(std::get<json>(next.userSettings().at("k" + std::to_string(i))), json(values[i])) << values[i];
  }
  EXPECT_EQ(std::get<json>(next.userSettings().at("sample Key")), json("edited"));
}

TEST_F(UserDataStoreTest, SavingUnderReservedNamesDoesNothing) {
  AppRun& app = start();
  app.data.gatherNames();
  // Adding a key puts a top-level "keys" list in the file, so there is something a save under that
  // name could overwrite.
  app.data.addSettingsRow("Alpha");
  const std::string bytes = fileBytes(dir / kData);
  app.data.saveValue("keys", "typed over the list");
  app.data.saveValue("defaults", "typed over the defaults");
  EXPECT_EQ(fileBytes(dir / kData), bytes);
  EXPECT_TRUE(std::holds_alternative<KeyListLink>(app.notebook.userSettings().at("keys")));
  EXPECT_FALSE(app.notebook.userSettings().contains("defaults"));

  // A second look through a fresh load: had the list been replaced by text, Alpha would no longer
  // be listed.
  start();
  EXPECT_EQ(cachedNames(), (std::set<std::string>{"keys", "sample Key", "Alpha"}));
}

// The cache depends on the listed names and not on the entry keys they stand under. Both forms
// list a twice and b once, giving 3 entries but only two names.
TEST_F(UserDataStoreTest, ArrayAndObjectListsGiveTheSameCache) {
  const std::vector<std::pair<const char*, json>> lists = {
      {"array", json::array({"a", "b", "a"})},
      {"object", json({{"1", "a"}, {"x", "b"}, {"a", "a"}})},
  };
  std::optional<NotebookCache> first;
  for (const auto& [form, list] : lists) {
    SCOPED_TRACE(form);
    json content = {{"defaults", json::object()}, {"keys", list}, {"a", "A"}, {"b", "007"}};
    // Written anew for each form, since the file still holds the previous form's list.
    writeFile(dir / kData, content.dump());
    const Notebook& notebook = start().notebook;
    EXPECT_EQ(notebook.numKeys, 3) << "every entry counts, repeated names too";
    EXPECT_EQ(cachedNames(), (std::set<std::string>{"keys", "a", "b"}));
    if (first) {
      EXPECT_EQ(notebook.userSettings(), *first);
    }
    first = notebook.userSettings();
  }
}

// The highest member name plays no part: three members put the next key at 4, although "9" is in
// use.
TEST_F(UserDataStoreTest, ObjectListCountsItsMembersAndTheNextKeyGoesOnePastThem) {
  writeFile(dir / kData, R"({"defaults":{},"keys":{"1":"a","9":"b","a":"a"},"a":"A","b":"B"})");
  AppRun& app = start();
  EXPECT_EQ(app.notebook.numKeys, 3);
  app.data.addSettingsRow("c");
  EXPECT_EQ(nameAt(app.notebook.keys, KeyPosition{4}), "c");
}

TEST_F(UserDataStoreTest, LoadingAnswersWhatReadValueWouldForEveryName) {
  // Stored values, registered defaults, a false default, a stored null and a stored false; names
  // listed twice, and the store's own two names, whose reads answer the key list and the
  // defaults record ("n" sorts after "defaults" and still takes its default).
  writeFile(dir / kData, json({{"defaults", {{"d", "from default"}, {"off", false}, {"n", "default of n"}}},
                                {"keys", json::array({"s", "d", "off", "n", "f", "ghost", "list", "defaults",
                                                      "s", "keys", "n"})},
                                {"s", "stored"},
                                {"n", nullptr},
                                {"f", false},
                                {"list", json::array({1, 2})}})
                              .dump());
  const Notebook& notebook = start().notebook;

  // The expected cache is put together by reading each listed name from the file on its own, after
  // the load, so the bulk load is checked against single reads.
  NotebookCache expected;
  for (const auto& [entryKey, name] : notebook.keys.entries()) {
    const json value = files.readValue(kData, name);
    // A null answer means there is neither a usable stored value nor a default, and such a name
    // must be absent from the cache, not present as null.
    if (!value.is_null()) expected[name] = value;
  }
  // Reading "keys" from the file answers the list itself, while the cache holds a link in its
  // place.
  expected["keys"] = KeyListLink{};
  EXPECT_EQ(notebook.userSettings(), expected);
  EXPECT_FALSE(notebook.userSettings().contains("ghost")) << "neither member nor default";
  EXPECT_FALSE(notebook.userSettings().contains("off")) << "a false default is not taken";
  EXPECT_EQ(std::get<json>(notebook.userSettings().at("f")), json(false));
  EXPECT_EQ(std::get<json>(notebook.userSettings().at("n")), json("default of n"));
  EXPECT_EQ(std::get<json>(notebook.userSettings().at("s")), json("stored"));
  // All eleven array elements become entries, the repeated s and n included.
  EXPECT_EQ(notebook.keys.entryCount(), 11u);
}

TEST_F(UserDataStoreTest, DamagedKeyListFallsBackOnTheRegisteredDefaultList) {
  // A string, a number and a boolean: valid JSON, but neither of the two forms a list can have.
  for (const json& damaged : {json("sample Key"), json(42), json(true)}) {
    SCOPED_TRACE(damaged.dump());
    writeFile(dir / kData, json({{"defaults", json::object()}, {"keys", damaged}, {"Alpha", "kept"}}).dump());
    AppRun& app = start();
    EXPECT_EQ(app.notebook.keys.entries(), entriesOf({{KeyPosition{1}, "sample Key"}}));
    EXPECT_EQ(app.notebook.numKeys, 1);
    EXPECT_EQ(cachedNames(), (std::set<std::string>{"keys", "sample Key"}));
    // With the list lost, Alpha is no longer listed or cached, yet its value must stay in the
    // file.
    EXPECT_EQ(fileContent().at("Alpha"), json("kept"));
  }
}

// The cache takes the loaded values at its first use; whatever comes first, a change made then
// must win over the value loaded for the same name, and a key added then must not be taken for
// a loaded one.
TEST_F(UserDataStoreTest, TheFirstUseOfTheCacheKeepsTheLoadedValuesBeneathItsChange) {
  // "orphan" has a value but is not listed, so it must not show up in the cache unless a case adds
  // it.
  const json content = {{"defaults", {{"d", "from default"}}},
                        {"keys", json::array({"s", "d"})},
                        {"s", "stored"},
                        {"orphan", "not listed"}};
  struct Case {
    const char* name;
    std::function<void(AppRun&)> firstUse;
    // The cache contents expected afterwards, without the "keys" link, which is added for every
    // case below.
    std::map<std::string, json> values;
  };
  const std::vector<Case> cases = {
      {"a listed value saved", [](AppRun& app) { app.data.saveValue("s", "edited"); },
       {{"s", "edited"}, {"d", "from default"}}},
      {"a key added that the file holds unlisted", [](AppRun& app) { app.data.addSettingsRow("orphan"); },
       {{"s", "stored"}, {"d", "from default"}, {"orphan", ""}}},
      {"the names gathered", [](AppRun& app) { app.data.gatherNames(); },
       {{"s", "stored"}, {"d", "from default"}}},
      {"the values taken, then one saved",
       [](AppRun& app) {
         // Taking the values explicitly leaves the remainder of the parsed record with the caller;
         // the save that follows then works on a cache already filled.
         EXPECT_TRUE(app.notebook.fillCache().is_object()) << "the rest of the record";
         app.data.saveValue("d", "edited");
       },
       {{"s", "stored"}, {"d", "edited"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / kData, content.dump());
    AppRun& app = start();
    c.firstUse(app);
    NotebookCache expected;
    for (const auto& [name, value] : c.values) expected[name] = value;
    expected["keys"] = KeyListLink{};
    EXPECT_EQ(app.notebook.userSettings(), expected);
    // Filling again must not bring loaded values back over the change made by firstUse.
    app.notebook.fillCache();  // the rest of the record dropped, as after the first frame
    EXPECT_EQ(app.notebook.userSettings(), expected);
    EXPECT_TRUE(app.notebook.fillCache().is_null()) << "the rest is handed back once";
  }
}

TEST_F(UserDataStoreTest, NoUsableFileStillGivesANotebook) {
  TempDir caseDir;
  // The directory does not exist, so there is no file to load from.
  AppRun app(KeyValueFileStore{caseDir / "missing"});
  app.data.loadNotebook();
  EXPECT_EQ(app.notebook.keys.entries(), entriesOf({{KeyPosition{1}, "sample Key"}}));
  EXPECT_EQ(app.notebook.numKeys, 1);
  // A fresh install has two entries here; without a file "sample Key" is listed but has no value.
  EXPECT_EQ(app.notebook.userSettings().size(), 1u);
  app.data.gatherNames();
  app.data.addSettingsRow("Alpha");
  // Adding and saving still have to work on the cache when nothing can be kept on disk.
  app.data.saveValue("Alpha", "only in memory");
  EXPECT_EQ(std::get<json>(app.notebook.userSettings().at("Alpha")), json("only in memory"));
}

TEST_F(UserDataStoreTest, NotebookOfAHundredThousandKeysOpensWellWithinTheValueBound) {
  // As the app leaves it after 100 000 adds and a visit of the Data screen: every name listed
  // under its position and under its own name, and a value for each.
  constexpr int kKeys = 100000;
  json list = json::object();
  // Both defaults are already present, so loading has nothing to register and no reason to rewrite
  // the file.
  json content = {{"defaults", {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}}}};
  for (int i = 1; i <= kKeys; ++i) {
    const std::string name = "key " + std::to_string(i);
    // Two entries for each name, for example "1" and "key 1", both naming "key 1". That makes
    // 200000 entries for 100000 names.
    list[std::to_string(i)] = name;
    list[name] = name;
    content[name] = "value number " + std::to_string(i);
  }
  content["keys"] = std::move(list);
  const std::string bytes = content.dump();
  writeFile(dir / kData, bytes);

  const Notebook& notebook = start().notebook;
  EXPECT_EQ(notebook.numKeys, 2 * kKeys);
  // One value for each name plus the link under "keys": 100001.
  EXPECT_EQ(notebook.userSettings().size(), kKeys + 1u);
  EXPECT_EQ(std::get<json>(notebook.userSettings().at("key 100000")), json("value number 100000"));
  EXPECT_EQ(fileBytes(dir / kData), bytes) << "the defaults were all registered: nothing rewritten";
  EXPECT_EQ(test::fileNames(dir.path()), std::set<std::string>{kData}) << "nothing set aside";
  EXPECT_EQ(console.size(), 2u) << "only the two loading lines";
}

TEST_F(UserDataStoreTest, DigitNamesNeverShareAMemberWithAPosition) {
  // "5" gets position 3; after a restart it is also the text entry key "5", so the next key,
  // due at position 5, must go elsewhere.
  AppRun* app = &start();
  app->data.gatherNames();
  app->data.addSettingsRow("5");
  app = &start();
  app->data.gatherNames();
  // The entries are "1" and "sample Key" for the sample, and "3" and "5" for the name 5. Four
  // entries make 5 the next position.
  ASSERT_EQ(app->notebook.keys.entryCount(), 4u);
  app->data.addSettingsRow("Z");
  // A position 5 would be written as member "5", the same as the text key, and one of the two
  // would be lost; the new key moves on to 6.
  EXPECT_EQ(nameAt(app->notebook.keys, KeyPosition{5}), "<no entry>");
  EXPECT_EQ(nameAt(app->notebook.keys, KeyPosition{6}), "Z");
  EXPECT_EQ(nameAt(app->notebook.keys, std::string("5")), "5");

  app = &start();
  EXPECT_EQ(app->notebook.keys.names(), (std::vector<std::string>{"5", "Z", "sample Key"}));
  // Five entries but three names, since 5 and the sample are each listed twice.
  EXPECT_EQ(app->notebook.numKeys, 5);
}

TEST_F(UserDataStoreTest, GatheredDigitNameDoesNotPushAListedNameOut) {
  // Position 3 holds Ghost, which has no value (so it is never gathered), while the name "3" is
  // gathered as the text entry key "3": both must survive the next write.
  writeFile(dir / kData, R"({"defaults":{},"keys":["a","3","Ghost"],"a":"A","3":"three"})");
  AppRun& app = start();
  app.data.gatherNames();
  app.data.addSettingsRow("Z");
  // Read back from the file, because the clash shows only there: position 3 and text key "3" would
  // both become member "3", leaving the written list an entry short.
  const auto written = KeyList::fromJson(fileContent().at("keys"));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->names(), (std::vector<std::string>{"3", "Ghost", "Z", "a"}));
  EXPECT_EQ(written->entryCount(), app.notebook.keys.entryCount());
}

TEST_F(UserDataStoreTest, ConsoleLines) {
  setDiagnosticOutput(false);
  AppRun& app = start();
  ASSERT_FALSE(console.empty()) << "the loading step always writes";
  EXPECT_EQ(console.front(), "Loading user data from data.json");
  // Drops the loading lines, so the next check sees only what the add writes.
  console.clear();
  app.data.addSettingsRow("quiet");
  EXPECT_TRUE(console.empty()) << "adding writes only diagnostic lines";

  setDiagnosticOutput(true);
  app.data.addSettingsRow("Alpha");
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.front(), "In addSettingsRow : Checking duplicate key...");
}

TEST_F(UserDataStoreTest, ValueText) {
  AppRun& app = start();
  const Notebook& notebook = app.notebook;
  EXPECT_EQ(notebook.valueText(json("007")), "007");
  EXPECT_EQ(notebook.valueText(json(-2)), "-2");
  EXPECT_EQ(notebook.valueText(json(12.5)), "12.5");
  EXPECT_EQ(notebook.valueText(json(true)), "true");
  EXPECT_EQ(notebook.valueText(json(nullptr)), "");
  // The link is shown as the text of the key list; the other values show strings without quotes
  // and null as empty text.
  EXPECT_EQ(notebook.valueText(notebook.userSettings().at("keys")), R"(["sample Key"])");
}

}  // namespace
}  // namespace veyrol::store
