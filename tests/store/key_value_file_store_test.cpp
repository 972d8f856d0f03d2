// The key/value file store on a private documents directory: what reads answer, what the file
// holds afterwards, and how a change replaces it.

#include "store/key_value_file_store.h"
#include "store/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veyrol::store {
namespace {

using nlohmann::json;
using test::fileNames;
using test::fileBytes;
using test::TempDir;
using test::writeFile;

// Serves as the path below the test directory and as the file argument of the store. It is also
// part of the temp file names that the tests look for, such as ".settings.json.tmp-<pid>-1".
constexpr const char* kSettings = "settings.json";

class FileStoreTest : public ::testing::Test {
 protected:
  // json::parse throws on bytes that are not JSON, so a missing or torn file fails the calling
  // test instead of comparing as empty.
  json fileContent() const { return json::parse(fileBytes(dir / kSettings)); }
  // A change puts a new file in the old one's place, which shows as a new inode number. The same
  // number before and after therefore means the file was not replaced, something that equal bytes
  // alone could not tell.
  ino_t inode() const {
    struct stat info {};
    ::stat((dir / kSettings).c_str(), &info);
    return info.st_ino;
  }

  // Must stay declared before store, whose initialiser reads dir.path(). Members are destroyed in
  // reverse order, so the store also goes before its directory.
  TempDir dir;
  KeyValueFileStore store{dir.path()};
};

TEST_F(FileStoreTest, FreshInstallHoldsOnlyTheRegisteredDefaults) {
  SettingsStore settings(store);
  for (const auto& [key, value] : settingsDefaults()) settings.registerDefault(key, value);

  json expectedDefaults = json::object();
  for (const auto& [key, value] : settingsDefaults()) expectedDefaults[key] = value;
  // Comparing the whole content shows that registering puts nothing at the top level except the
  // defaults record. The values read further down thus come from that record.
  EXPECT_EQ(fileContent(), json({{"defaults", expectedDefaults}}));
  // FirstLaunchRegistersTheSettingsDefaultsInOneReplacement counts on the same number: registered
  // one by one, these defaults cost 12 replacements.
  EXPECT_EQ(expectedDefaults.size(), 12u);

  EXPECT_EQ(settings.readValue("iotSimNo"), json(""));
  EXPECT_EQ(settings.readValue("parkingLevel"), json(1));
  EXPECT_TRUE(settings.readValue("parkingLevel").is_number());
  EXPECT_EQ(settings.readValue("r1"), json("false"));
  EXPECT_EQ(settings.readValue("debugMode"), json("true"));
  EXPECT_TRUE(settings.readValue("neverRegistered").is_null());
}

TEST_F(FileStoreTest, FileIsCompactJson) {
  store.registerDefault(kSettings, "iotSimNo", "");
  store.writeValue(kSettings, "note", "two  spaces\nand a line");
  store.writeValue(kSettings, "list", json::array({1, "a", json::object({{"b", true}})}));
  const std::string bytes = fileBytes(dir / kSettings);
  // dump() without an indent gives the compact form, so equal bytes mean there is no whitespace
  // between tokens. The double space in "note" lies inside a text and has to survive, and its line
  // break is written as an escape.
  EXPECT_EQ(bytes, json::parse(bytes).dump());
}

TEST_F(FileStoreTest, MissingFileReadsAsNothing) {
  // The two reads answer a missing file differently: readValue gives a JSON null, loadRecord gives
  // no value at all.
  EXPECT_TRUE(store.readValue(kSettings, "iotSimNo").is_null());
  EXPECT_FALSE(store.loadRecord(kSettings).has_value());
  EXPECT_TRUE(fileNames(dir.path()).empty()) << "reads must not create the file";
}

TEST_F(FileStoreTest, ValuesComeBackAsStored) {
  // Several values would change if text were turned into a number or a boolean on the way: "007"
  // would lose its zeros, "+123" its sign, and "false" would become the boolean false.
  const std::vector<std::pair<std::string, json>> cases = {
      {"plus sign", "+123"},
      {"leading zeros", "007"},
      {"sixteen digits", "1234567890123456"},
      {"empty text", ""},
      {"unicode", "Zürich ✓ 東京"},
      {"text false", "false"},
      {"whole number", 6},
      {"negative", -2},
      {"fraction", 2.5},
      {"true", true},
      {"false", false},
      {"list", json::array({"sample Key", 3, json::array()})},
      {"record", json::object({{"a", json::object({{"b", json::array({1, 2})}})}})},
  };
  for (const auto& [key, value] : cases) store.writeValue(kSettings, key, value);

  const auto record = store.loadRecord(kSettings);
  ASSERT_TRUE(record.has_value());
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(key);
    const json read = store.readValue(kSettings, key);
    // nlohmann compares an integer and a float by value, so equality here does not show how a
    // number was written. WholeNumbersAreWrittenWithoutFraction checks that on the bytes.
    EXPECT_EQ(read, value);
    EXPECT_EQ(read.is_string(), value.is_string());
    EXPECT_EQ(read.is_boolean(), value.is_boolean());
    EXPECT_EQ(record->at(key), value);
    EXPECT_EQ(record->at(key).is_string(), value.is_string());
  }
}

TEST_F(FileStoreTest, WholeNumbersAreWrittenWithoutFraction) {
  // A double with no fraction that fits a 64-bit integer is written as an integer, so 6.0 becomes
  // 6 and -0.0 becomes 0. 2.5 keeps its fraction, and 1e20 lies above the largest int64, about
  // 9.22e18.
  const std::vector<std::pair<double, std::string>> cases = {
      {-2.0, "-2"}, {6.0, "6"}, {0.0, "0"}, {-0.0, "0"}, {1e15, "1000000000000000"},
      {2.5, "2.5"}, {1e20, "1e+20"},  // beyond int64: stays a float
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(text);
    store.writeValue(kSettings, "parkingLevel", number);
    // The closing brace makes the match exact: without it, a search for 6 would also accept 6.0.
    // It works because object members are written in sorted order and "defaults" comes before
    // "parkingLevel", which leaves the number last in the file.
    EXPECT_NE(fileBytes(dir / kSettings).find("\"parkingLevel\":" + text + "}"), std::string::npos)
        << fileBytes(dir / kSettings);
    EXPECT_DOUBLE_EQ(store.readValue(kSettings, "parkingLevel").get<double>(), number);
  }
  // Numbers are normalised inside lists too, and for defaults as well as for stored values.
  store.registerDefault(kSettings, "level", json::array({3.0}));
  EXPECT_NE(fileBytes(dir / kSettings).find("\"level\":[3]"), std::string::npos);
}

TEST_F(FileStoreTest, DefaultStep) {
  // This default is the text "false", not the boolean, so it is taken. Only the boolean false in
  // the next line reads as null; 0 and the empty text are taken like other defaults.
  store.registerDefault(kSettings, "r1", "false");
  store.registerDefault(kSettings, "off", false);
  store.registerDefault(kSettings, "zero", 0);
  store.registerDefault(kSettings, "empty", "");
  store.writeValue(kSettings, "r2", false);

  EXPECT_EQ(store.readValue(kSettings, "r1"), json("false")) << "default taken when nothing stored";
  EXPECT_TRUE(store.readValue(kSettings, "off").is_null()) << "a default of false is not taken";
  EXPECT_EQ(store.readValue(kSettings, "zero"), json(0));
  EXPECT_EQ(store.readValue(kSettings, "empty"), json(""));

  // A stored false counts as a value, unlike a default of false, so the read must stop at it and
  // not go on to the default "false".
  store.writeValue(kSettings, "r1", false);
  EXPECT_EQ(store.readValue(kSettings, "r1"), json(false)) << "stored false is not replaced by the default";
  const auto record = store.loadRecord(kSettings);
  EXPECT_EQ(record->at("defaults").at("r1"), json("false")) << "loadRecord applies no default";
}

TEST_F(FileStoreTest, StoredNullCountsAsNothing) {
  // Written by hand because writeValue with null removes the member, so the store's own writes
  // would not leave a null here.
  writeFile(dir / kSettings, R"({"defaults":{"iotSimNo":"+1"},"iotSimNo":null})");
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+1"));
}

TEST_F(FileStoreTest, WritingNothingRemovesTheMember) {
  store.registerDefault(kSettings, "parkingLevel", 1);
  store.writeValue(kSettings, "parkingLevel", -2);
  store.writeValue(kSettings, "parkingLevel", nullptr);
  EXPECT_FALSE(store.loadRecord(kSettings)->contains("parkingLevel"));
  // With the stored -2 gone, the read falls back to the registered 1.
  EXPECT_EQ(store.readValue(kSettings, "parkingLevel"), json(1));
}

TEST_F(FileStoreTest, RegistrationLeavesStoredValuesAlone) {
  SettingsStore settings(store);
  for (const auto& [key, value] : settingsDefaults()) settings.registerDefault(key, value);
  settings.writeValue("iotSimNo", "+4912345");
  settings.writeValue("r2", true);
  for (const auto& [key, value] : settingsDefaults()) settings.registerDefault(key, value);  // restart

  EXPECT_EQ(settings.readValue("r2"), json(true));
  EXPECT_EQ(settings.readValue("iotSimNo"), json("+4912345"));
  // The stored r2 is the boolean true while its default is still the text "false". The three
  // members are defaults, iotSimNo and r2, so registering again added nothing at the top level.
  const json content = fileContent();
  EXPECT_EQ(content.at("defaults").at("r2"), json("false"));
  EXPECT_EQ(content.size(), 3u) << content.dump();
}

TEST_F(FileStoreTest, ChangedDefaultReplacesTheOldAndUnregisteredOnesStay) {
  store.registerDefault(kSettings, "email", "old@example.com");
  store.registerDefault(kSettings, "retired", "kept");
  store.registerDefault(kSettings, "email", "new@example.com");
  // Registering merges into the defaults record: a key that comes again gets the new value, and a
  // key that is no longer registered keeps its old one.
  EXPECT_EQ(fileContent().at("defaults"), json({{"email", "new@example.com"}, {"retired", "kept"}}));
}

TEST_F(FileStoreTest, RegisteringSeveralDefaultsAtOnce) {
  const json defaults = {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}, {"level", 3.0}};
  // A second directory holds the reference file, built with one registerDefault call per key. The
  // batch call must produce the same bytes, also when a value such as "sample Key" has been stored
  // beforehand.
  TempDir oneByOneDir;
  KeyValueFileStore oneByOne(oneByOneDir.path());
  for (const auto& [key, value] : defaults.items()) oneByOne.registerDefault(kSettings, key, value);

  store.writeValue(kSettings, "sample Key", "mine");
  oneByOne.writeValue(kSettings, "sample Key", "mine");
  const auto answered = store.registerDefaults(kSettings, defaults);
  for (const auto& [key, value] : defaults.items()) oneByOne.registerDefault(kSettings, key, value);

  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(*answered, fileContent()) << "answers what the file now holds";
  EXPECT_EQ(fileBytes(dir / kSettings), fileBytes(oneByOneDir / kSettings));
  EXPECT_EQ(store.registerDefaults(kSettings, defaults), answered) << "unchanged, still answered";

  std::filesystem::remove(dir / kSettings);
  // A file cannot be renamed over a directory, so the change cannot be saved and the call must
  // answer no value. Unlike taking away write permission, this also holds when the tests run as
  // root.
  std::filesystem::create_directory(dir / kSettings);
  EXPECT_FALSE(store.registerDefaults(kSettings, defaults).has_value()) << "nothing could be written";
  // Nothing stands in the way of data.json, so this refusal comes from the argument: the defaults
  // must be an object, not a list.
  EXPECT_FALSE(store.registerDefaults("data.json", json::array({"not", "a record"})).has_value());
}

TEST_F(FileStoreTest, EveryCallSeesTheFileAsItIsNow) {
  // Two stores share one directory. The second has to read the file before adding "b", or it would
  // drop the "a" written by the first. The first must then answer "b" from the file, not from
  // anything it remembered.
  KeyValueFileStore other(dir.path());
  store.writeValue(kSettings, "a", 1);
  other.writeValue(kSettings, "b", 2);
  EXPECT_EQ(store.readValue(kSettings, "b"), json(2));
  EXPECT_EQ(store.readValue(kSettings, "a"), json(1)) << "a later write must not undo an earlier one";

  // An edit made outside any store must be seen by the very next read as well.
  writeFile(dir / kSettings, R"({"defaults":{},"a":"edited"})");
  EXPECT_EQ(store.readValue(kSettings, "a"), json("edited"));
}

TEST_F(FileStoreTest, FilesAreKeptApart) {
  store.writeValue("settings.json", "k", "settings");
  store.writeValue("data.json", "k", "data");
  EXPECT_EQ(store.readValue("settings.json", "k"), json("settings"));
  EXPECT_EQ(store.readValue("data.json", "k"), json("data"));
}

TEST_F(FileStoreTest, FileWithoutUsableDefaultsRecord) {
  // A defaults member that is not a record does not hinder reads of other keys. The next
  // registration puts a proper record in its place, and the text "broken" is gone, while iotSimNo
  // stays.
  writeFile(dir / kSettings, R"({"defaults":"broken","iotSimNo":"+1"})");
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+1"));
  EXPECT_TRUE(store.readValue(kSettings, "defaults").is_string()) << "answered as stored";
  store.registerDefault(kSettings, "r1", "false");
  EXPECT_EQ(fileContent(), json({{"defaults", {{"r1", "false"}}}, {"iotSimNo", "+1"}}));

  writeFile(dir / kSettings, R"({"iotSimNo":"+2"})");
  // A plain write adds the missing defaults record too, empty in this case.
  store.writeValue(kSettings, "r1", true);
  EXPECT_EQ(fileContent(), json({{"defaults", json::object()}, {"iotSimNo", "+2"}, {"r1", true}}))
      << "every file the store writes has a defaults record";
}

TEST_F(FileStoreTest, WritesUnderDefaultsKeepItARecord) {
  store.registerDefault(kSettings, "r1", "false");
  const std::string before = fileBytes(dir / kSettings);
  // Under "defaults" anything but a record is refused. That includes null, which removes the
  // member under other keys but must not remove this one.
  for (const json& refused : {json("text"), json(nullptr), json(3), json::array({"a"})}) {
    store.writeValue(kSettings, "defaults", refused);
    EXPECT_EQ(fileBytes(dir / kSettings), before) << refused.dump();
  }
  // An accepted record replaces the old one whole and is not merged into it, so the default for r1
  // is gone until it is registered again.
  store.writeValue(kSettings, "defaults", json({{"iotSimNo", "+9"}}));
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+9"));
  EXPECT_TRUE(store.readValue(kSettings, "r1").is_null());
  store.registerDefault(kSettings, "r1", "false");
  EXPECT_EQ(store.readValue(kSettings, "r1"), json("false"));
}

TEST_F(FileStoreTest, WriteOfWhatTheFileHoldsIsSkipped) {
  for (const auto& [key, value] : settingsDefaults()) store.registerDefault(kSettings, key, value);
  store.writeValue(kSettings, "r2", true);
  // Taken once everything is in place. Registering the same defaults, writing the same value and
  // removing an absent member must each leave this inode alone.
  const ino_t before = inode();
  for (const auto& [key, value] : settingsDefaults()) store.registerDefault(kSettings, key, value);
  store.writeValue(kSettings, "r2", true);
  store.writeValue(kSettings, "absent", nullptr);
  EXPECT_EQ(inode(), before) << "an unchanged file must not be rewritten";

  // Shows that the inode check can fail at all. The new file is created while the old one still
  // exists, so it cannot be given the same number.
  store.writeValue(kSettings, "r2", false);
  EXPECT_NE(inode(), before);
}

TEST_F(FileStoreTest, FilesAreOwnerOnly) {
  // With an empty umask nothing is masked off, so the 0600 must come from the store itself. The
  // old mask is put back before the check, because it applies to the whole process.
  const mode_t oldMask = ::umask(0);
  store.writeValue(kSettings, "a", 1);
  ::umask(oldMask);
  EXPECT_EQ(test::permissionBits(dir / kSettings), 0600u);

  ::chmod((dir / kSettings).c_str(), 0644);
  // The replacement must carry the store's own mode and not take over the 0644 just set on the old
  // file.
  store.writeValue(kSettings, "a", 2);
  EXPECT_EQ(test::permissionBits(dir / kSettings), 0600u);
}

TEST_F(FileStoreTest, StaleTempFilesAreRemovedByTheNextWrite) {
  // Gives the process id of a process that has ended. The wait is needed because a child that has
  // not been collected still counts as existing. _exit keeps the child from running the test
  // program's exit handlers and flushing its buffers a second time.
  const pid_t exited = ::fork();
  if (exited == 0) ::_exit(0);
  ::waitpid(exited, nullptr, 0);
  const std::string dead = std::to_string(exited);
  const std::string own = std::to_string(::getpid());
  // The parent of this process is still running, which makes its id that of a live writer.
  const std::string alive = std::to_string(::getppid());

  const std::vector<std::string> stale = {".settings.json.tmp-" + dead + "-1",
                                          ".settings.json.tmp-" + own + "-77"};
  const std::vector<std::string> kept = {".settings.json.tmp-" + alive + "-1",  // its writer runs
                                         ".data.json.tmp-" + dead + "-1",       // another file's
                                         ".settings.json.tmp-notapid"};
  for (const auto& name : stale) writeFile(dir / name, "{\"torn\":");
  for (const auto& name : kept) writeFile(dir / name, "{\"torn\":");

  store.writeValue(kSettings, "a", 1);

  // The write itself adds just settings.json. A temp file of its own left behind would show up
  // here as an extra name.
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert(kSettings);
  EXPECT_EQ(fileNames(dir.path()), expected);
}

// Each store sweeps once on its own: one made after another store of this process had already
// written the file still clears what a dead writer left since.
TEST_F(FileStoreTest, ANewStoreSweepsAgain) {
  // The first write of this store does its one sweep, before the leftover below exists, so `store`
  // would not clear that file later.
  store.writeValue(kSettings, "a", 1);
  const pid_t exited = ::fork();
  if (exited == 0) ::_exit(0);
  ::waitpid(exited, nullptr, 0);
  writeFile(dir / (".settings.json.tmp-" + std::to_string(exited) + "-1"), "{\"torn\":");

  // Writes 2 where the file holds 1, so the write is a real change and is not skipped as already
  // held.
  KeyValueFileStore(dir.path()).writeValue(kSettings, "a", 2);

  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{kSettings});
}

TEST_F(FileStoreTest, OnlyPlainFileNames) {
  // The store works one level below the test directory, so a name like "../escaped.json" that got
  // through would land in dir, where the last checks would see it.
  const std::filesystem::path inner = dir / "inner";
  std::filesystem::create_directory(inner);
  KeyValueFileStore innerStore(inner);
  // Each name holds a separator, is a directory reference or is empty. Writes and registrations
  // must do nothing for it, and reads must answer as for a missing file.
  for (const std::string name : {"../escaped.json", "sub/settings.json", "..", ".", ""}) {
    innerStore.writeValue(name, "a", 1);
    innerStore.registerDefault(name, "a", 1);
    EXPECT_TRUE(innerStore.readValue(name, "a").is_null()) << name;
    EXPECT_FALSE(innerStore.loadRecord(name).has_value()) << name;
  }
  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{"inner"});
  EXPECT_TRUE(fileNames(inner).empty());
}

TEST_F(FileStoreTest, MissingDocumentsDirectory) {
  // The store must not create its directory: the calls return without an error, and dir is still
  // empty afterwards.
  KeyValueFileStore nowhere(dir / "not-there");
  nowhere.writeValue(kSettings, "a", 1);
  nowhere.registerDefault(kSettings, "a", 1);
  EXPECT_TRUE(nowhere.readValue(kSettings, "a").is_null());
  EXPECT_TRUE(fileNames(dir.path()).empty());
}

TEST_F(FileStoreTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  store.writeValue(kSettings, "kept", "+123");
  // The bytes ff and fe cannot occur in UTF-8. Each is replaced on its own by U+FFFD, whose bytes
  // are ef bf bd, so two bad bytes give two replacement characters. nlohmann's dump throws on such
  // text by default.
  store.writeValue(kSettings, "bad", std::string("ok\xff\xfe"));
  const auto record = store.loadRecord(kSettings);
  ASSERT_TRUE(record.has_value()) << "the file must stay decodable";
  EXPECT_EQ(record->at("kept"), json("+123"));
  EXPECT_EQ(record->at("bad"), json("ok\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST_F(FileStoreTest, RegistrationAnswersTextThatIsNotUtf8AsTheFileHoldsIt) {
  const auto answered = store.registerDefaults(kSettings, DefaultList{{"bad", std::string("ok\xff")}});
  ASSERT_TRUE(answered.has_value());
  // The answer must hold the replaced text, as the file does, and not the raw bytes passed in.
  // Otherwise a caller would work with a value that changes at the next load.
  EXPECT_EQ(*answered, store.loadRecord(kSettings));
  EXPECT_EQ(answered->at("defaults").at("bad"), json("ok\xEF\xBF\xBD"));
  const std::string bytes = fileBytes(dir / kSettings);
  store.writeValue(kSettings, "alsoBad", std::string("\xfe"));
  store.writeValue(kSettings, "alsoBad", std::string("\xfe"));
  EXPECT_EQ(store.readValue(kSettings, "alsoBad"), json("\xEF\xBF\xBD"));
  // The new text must be compared after its bad bytes are replaced. Compared raw, fe would differ
  // from the stored U+FFFD each time, and every repeat would rewrite the file.
  const ino_t before = inode();
  store.writeValue(kSettings, "alsoBad", std::string("\xfe"));
  EXPECT_EQ(inode(), before) << "the same text again is what the file already holds";
}

// Built by moves: an initializer list would copy, and copying recurses.
json nested(int depth) {
  // The depth counts the arrays around the text, and the text itself is no level: nested(2) is
  // [["leaf"]].
  json value = "leaf";
  for (int i = 0; i < depth; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

TEST_F(FileStoreTest, ValuesTooDeepToReadBackAreNotWritten) {
  // The top-level object is one level, the defaults record another.
  store.writeValue(kSettings, "deep", nested(511));
  // The deepest that fits: 511 arrays and the top-level object make 512 levels. A default sits one
  // level lower, inside the defaults record, so 510 arrays reach the same 512.
  EXPECT_EQ(store.readValue(kSettings, "deep"), nested(511));
  store.registerDefault(kSettings, "deepDefault", nested(510));
  EXPECT_EQ(store.readValue(kSettings, "deepDefault"), nested(510));

  const std::string before = fileBytes(dir / kSettings);
  // One array more than above in each place makes 513 levels, so both calls must leave the file
  // untouched.
  store.writeValue(kSettings, "tooDeep", nested(512));
  store.registerDefault(kSettings, "tooDeep", nested(511));
  // So deep that serialising it, which nlohmann does recursively, could exhaust the stack. The
  // value has to be refused before that point.
  store.writeValue(kSettings, "wayTooDeep", nested(100000));
  EXPECT_EQ(fileBytes(dir / kSettings), before);
}

// Counts the replacements of a file in a directory while it lives, by the temp files each one
// creates. (Renames would not do: the kernel may merge like events on one name into one.)
class ReplacementCounter {
 public:
  // Counting starts here, so a counter must be made before the first write it should see. The
  // descriptor is non-blocking, which lets takeTempNames stop once the queue is empty instead of
  // waiting for another event.
  explicit ReplacementCounter(const std::filesystem::path& directory)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // If the watch cannot be added, the descriptor is closed and set to -1, so works() answers
    // false and the destructor does not close it again.
    if (fd_ >= 0 && ::inotify_add_watch(fd_, directory.c_str(), IN_CREATE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ReplacementCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The tests skip themselves when this is false, since reads from -1 would fail and look like
  // zero replacements.
  bool works() const { return fd_ >= 0; }
  // Replacements of `name` since the last call.
  int take(const std::string& name) { return static_cast<int>(takeTempNames(name).size()); }

  // The temp files of `name` created since the last call, in order.
  std::vector<std::string> takeTempNames(const std::string& name) {
    // Must match the names the store gives its temp files, or every count would be zero. Events
    // for other names are read and dropped, so a later call for another file does not find them.
    const std::string tempPrefix = "." + name + ".tmp-";
    std::vector<std::string> names;
    // The kernel fills this with inotify_event records that are read in place through a cast, so
    // the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      // An empty queue makes the non-blocking read fail with EAGAIN, which is the normal way out.
      // Any other error ends the loop here too, with the names found so far.
      if (got <= 0) return names;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string_view(event->name).starts_with(tempPrefix)) names.emplace_back(event->name);
        // Events vary in size: a fixed header, then len bytes of name including its zero padding.
        // Stepping by the header size alone would land inside a name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

TEST_F(FileStoreTest, ListOfDefaultsGivesTheFileThatOneByOneGives) {
  // What the file holds before the registration.
  struct Case {
    const char* name;
    std::string before;  // empty: no file
  };
  const std::vector<Case> cases = {
      {"first launch", ""},
      {"after some use", R"({"defaults":{"email":"old@example.com","retired":"kept"},"iotSimNo":"+49","r2":true})"},
      {"no defaults record", R"({"iotSimNo":"+49"})"},
      {"all registered already", json({{"defaults", {{"email", "hello@veyrol.app"}}}}).dump()},
      {"undecodable", "iotSimNo = +49 {"},
  };
  // A copy, so that the awkward entries below can be added. Both directories get the same list in
  // the same order, which matters where a key occurs twice.
  DefaultList defaults = settingsDefaults();
  defaults.emplace_back("email", "hello@veyrol.app");   // a later entry of a key wins
  defaults.emplace_back("tooDeep", nested(511));       // left out, as registerDefault leaves it
  defaults.emplace_back("level", json::array({3.0}));  // numbers normalised
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TempDir listDir;
    TempDir oneByOneDir;
    // Both directories start from the same bytes, or from no file at all for the first launch, so
    // a difference at the end can only come from the way of registering.
    if (!testCase.before.empty()) {
      writeFile(listDir / kSettings, testCase.before);
      writeFile(oneByOneDir / kSettings, testCase.before);
    }
    KeyValueFileStore oneByOne(oneByOneDir.path());
    for (const auto& [key, value] : defaults) oneByOne.registerDefault(kSettings, key, value);

    const auto answered = KeyValueFileStore(listDir.path()).registerDefaults(kSettings, defaults);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(fileBytes(listDir / kSettings), fileBytes(oneByOneDir / kSettings));
    EXPECT_EQ(*answered, json::parse(fileBytes(listDir / kSettings))) << "answers what the file now holds";
    // The undecodable file is kept under another name, so the directory then holds more than
    // settings.json. Only the number of files is compared, not their names.
    EXPECT_EQ(fileNames(listDir.path()).size(), fileNames(oneByOneDir.path()).size()) << "set aside alike";
  }
}

TEST_F(FileStoreTest, FirstLaunchRegistersTheSettingsDefaultsInOneReplacement) {
  // Made before the store writes anything, so the temp file of the first registration is counted.
  ReplacementCounter replacements(dir.path());
  if (!replacements.works()) GTEST_SKIP() << "no inotify here";
  SettingsStore settings(store);
  EXPECT_TRUE(settings.registerDefaults(settingsDefaults()).has_value());
  EXPECT_EQ(replacements.take(kSettings), 1);
  settings.registerDefaults(settingsDefaults());
  EXPECT_EQ(replacements.take(kSettings), 0) << "the next start changes nothing";

  std::filesystem::remove(dir / kSettings);
  // The result is dropped on purpose: the call empties the queue, so that the count below covers
  // only the single registrations.
  replacements.take(kSettings);
  for (const auto& [key, value] : settingsDefaults()) settings.registerDefault(key, value);
  EXPECT_EQ(replacements.take(kSettings), 12) << "one by one, for comparison";
}

TEST_F(FileStoreTest, TakenTempNamesAreSkipped) {
  ReplacementCounter replacements(dir.path());
  if (!replacements.works()) GTEST_SKIP() << "no inotify here";
  // The temp name of a first write tells which names this process tries next.
  store.writeValue(kSettings, "a", 0);
  const std::vector<std::string> first = replacements.takeTempNames(kSettings);
  ASSERT_EQ(first.size(), 1u);
  // Cuts after the last dash, since the process id has a dash before it too. From
  // ".settings.json.tmp-4321-5" this gives the prefix ".settings.json.tmp-4321-" and used = 5, and
  // the directories below then take 6 to 45.
  const std::string prefix = first.front().substr(0, first.front().rfind('-') + 1);
  const int used = std::stoi(first.front().substr(prefix.size()));

  // Directories under the next names: a stale-file sweep could not remove them, and an exclusive
  // create finds each name taken.
  std::set<std::string> expected = {kSettings};
  for (int n = used + 1; n <= used + 40; ++n) {
    std::filesystem::create_directory(dir / (prefix + std::to_string(n)));
    expected.insert(prefix + std::to_string(n));
  }
  // Creating the 40 directories raised create events with matching names. They are discarded here,
  // or the count below would be 43 instead of 3.
  replacements.takeTempNames(kSettings);
  // Each value differs from the one in the file, which starts at 0, so no write is skipped as
  // unchanged.
  for (int value = 1; value <= 3; ++value) {
    store.writeValue(kSettings, "a", value);
    EXPECT_EQ(store.readValue(kSettings, "a"), json(value));
  }
  // A create that fails because the name is taken raises no event, so only the temp files really
  // made are counted.
  EXPECT_EQ(replacements.take(kSettings), 3) << "each write got a fresh name past the taken ones";
  EXPECT_EQ(fileNames(dir.path()), expected);
}

TEST_F(FileStoreTest, WriteThatFailsPartWayLeavesTheOldFile) {
  store.writeValue(kSettings, "iotSimNo", "+49");
  const std::string before = fileBytes(dir / kSettings);
  const ino_t inodeBefore = inode();

  // In a child: files may grow to 4 KiB only, and the signal that would stop it is ignored, so
  // the write of the temp file stops part-way with an error.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on each path. A normal return would run the fixture's cleanup
  // in the child as well, on the directory the parent still needs.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. Limits belong to the process, so the parent can still write
    // files of full size afterwards.
    limit.rlim_cur = 4096;
    // Status 2 tells the parent that the limit could not be set, in which case the write would
    // have proved nothing.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    KeyValueFileStore(dir.path()).writeValue(kSettings, "note", std::string(64 * 1024, 'n'));
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 0 says that the child got through the call without crashing, not that its change was
  // saved. What became of the file is checked below.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  EXPECT_TRUE(fileBytes(dir / kSettings) == before) << "the old file, byte for byte";
  // The same inode shows that the old file was left in place, not removed and written again with
  // equal bytes.
  EXPECT_EQ(inode(), inodeBefore);
  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{kSettings}) << "no temp file left";

  // The same write without the limit goes through, so it was the limit and not the value that
  // stopped it in the child. The earlier iotSimNo has to survive this change too.
  store.writeValue(kSettings, "note", std::string(64 * 1024, 'n'));
  EXPECT_EQ(store.readValue(kSettings, "note").get_ref<const std::string&>().size(), 64u * 1024);
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+49"));
  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{kSettings});
}

}  // namespace
}  // namespace veyrol::store
