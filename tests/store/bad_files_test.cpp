// Files the store did not write the way it writes them: damaged, hostile, huge, or not files at
// all. Every operation must return normally, and nothing the file held may be lost.

#include "store/key_value_file_store.h"
#include "base/console.h"
#include "store/json_values.h"
#include "store/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veyrol::store {
namespace {

using nlohmann::json;
using test::fileNames;
using test::fileBytes;
using test::fileJson;
using test::TempDir;
using test::writeFile;

// Puts a damaged, oversized or unusual file into a temporary directory, sends reads and changes
// through a KeyValueFileStore, and compares what comes back with the names, bytes, modes and
// inodes left on disk. Two outcomes run through the tests. Content that is no record, or a record
// with bad bytes, is set aside by the first change and then replaced, while a file that is too
// large, read-only, unreadable or a valid record past a bound stays in place and the change does
// not land. Later tests also capture the console, count values in the decoder directly, and follow
// the status notice, which appears only once the file has been read.
constexpr const char* kSettings = "settings.json";
constexpr const char* kSetAsidePrefix = "settings.json.corrupt-";

// Reserves the exact final size first, so that a piece repeated 100 000 times is appended without
// the text being reallocated on the way.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Matches only the prefix for settings.json. A test that damages another file, such as data.json,
// has to collect the set-aside names itself.
std::vector<std::string> setAsideFiles(const std::filesystem::path& directory) {
  std::vector<std::string> found;
  for (const auto& name : fileNames(directory)) {
    if (name.starts_with(kSetAsidePrefix)) found.push_back(name);
  }
  return found;
}

// Whether the current user is stopped by permission bits (root is not).
bool permissionsApply(const std::filesystem::path& readOnlyDirectory) {
  // The answer comes from trying to create a file rather than from the mode bits, because root
  // passes those. Any failure to create counts as being stopped, so the directory must exist and
  // hold no file named "probe".
  const std::filesystem::path probe = readOnlyDirectory / "probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return true;
  ::close(fd);
  ::unlink(probe.c_str());
  // The probe was removed just above, so the listings that a test checks afterwards do not contain
  // it.
  return false;
}

// The change that follows the damage: a write, or (as at start-up) a registration.
enum class Change { Write, Register };

// The content is a function, not a string, so that a 50 MB or 100 000 level text exists only while
// its own case runs.
struct UndecodableCase {
  const char* name;
  std::function<std::string()> bytes;
  Change change;
};

// The depth limit is met from both sides. "One level too deep" is the record plus 512 lists, 513
// levels, and must fail here; "nested to the limit" in OddButDecodableContentIsKept is the record
// plus 511 lists, 512 levels, and must decode.
const std::vector<UndecodableCase>& undecodableCases() {
  static const std::vector<UndecodableCase> cases = {
      {"not JSON", [] { return std::string("iotSimNo = +49 {"); }, Change::Write},
      {"not JSON, then a registration", [] { return std::string("iotSimNo = +49 {"); }, Change::Register},
      {"truncated", [] { return std::string(R"({"defaults":{"r1":"fal)"); }, Change::Register},
      {"top-level array", [] { return std::string(R"([{"iotSimNo":"+49"}])"); }, Change::Write},
      {"top-level text", [] { return std::string(R"("iotSimNo")"); }, Change::Write},
      {"invalid UTF-8 and truncated", [] { return std::string("{\"iotSimNo\":\"+49\xff\xfe\""); }, Change::Write},
      {"NUL tail", [] { return std::string(R"({"iotSimNo":"+49"})") + std::string(64, '\0'); }, Change::Write},
      {"number out of range", [] { return std::string(R"({"parkingLevel":1e1000})"); }, Change::Write},
      {"arrays 100 000 deep",
       [] { return "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"; }, Change::Write},
      {"objects 100 000 deep",
       [] { return repeated("{\"a\":", 100000) + "1" + std::string(100000, '}'); }, Change::Register},
      {"unclosed 100 000 deep", [] { return std::string(100000, '['); }, Change::Write},
      {"one level too deep",
       [] { return "{\"a\":" + std::string(512, '[') + std::string(512, ']') + "}"; }, Change::Write},
      {"50 MB, unterminated", [] { return "{\"note\":\"" + std::string(50u << 20, 'x'); }, Change::Write},
  };
  return cases;
}

// The order of the two fields matters: the store is built from the directory's path, so dir has to
// be constructed before it, and it is also destroyed after it.
class BadFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  KeyValueFileStore store{dir.path()};
};

TEST_F(BadFileTest, UndecodableContentReadsAsEmptyAndIsSetAsideBeforeReplacement) {
  for (const auto& testCase : undecodableCases()) {
    SCOPED_TRACE(testCase.name);
    // Each case has a directory and a store of its own, so the counts of files below cover this
    // case alone and nothing the store remembers carries over.
    TempDir caseDir;
    KeyValueFileStore caseStore(caseDir.path());
    const std::string bytes = testCase.bytes();
    writeFile(caseDir / kSettings, bytes);

    EXPECT_TRUE(caseStore.readValue(kSettings, "iotSimNo").is_null());
    EXPECT_FALSE(caseStore.loadRecord(kSettings).has_value());
    // Checked before the change is made, to show that it is the change and not the reading that
    // moves the damaged file away.
    EXPECT_TRUE(setAsideFiles(caseDir.path()).empty()) << "reads change nothing";

    // The new file holds only what the call stored, and the defaults record.
    json expected;
    // Both kinds of change start from an empty record, since nothing could be decoded. A write
    // puts the value at the top level beside an empty "defaults"; a registration puts it inside
    // "defaults" and leaves the top level without it.
    if (testCase.change == Change::Write) {
      caseStore.writeValue(kSettings, "iotSimNo", "+1");
      expected = {{"defaults", json::object()}, {"iotSimNo", "+1"}};
    } else {
      caseStore.registerDefault(kSettings, "iotSimNo", "+1");
      expected = {{"defaults", {{"iotSimNo", "+1"}}}};
    }
    EXPECT_EQ(caseStore.loadRecord(kSettings), expected);
    const auto aside = setAsideFiles(caseDir.path());
    // front() below needs one entry, so this has to be an ASSERT. It leaves the whole test, and
    // the cases after a failing one do not run.
    ASSERT_EQ(aside.size(), 1u);
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both operands on a
    // failure, and one case is 50 MB long.
    EXPECT_TRUE(fileBytes(caseDir / aside.front()) == bytes) << "the set-aside copy keeps every byte";
    EXPECT_EQ(fileNames(caseDir.path()).size(), 2u) << "no temp file left behind";
  }
}

TEST_F(BadFileTest, EarlierSetAsideFilesAreNeverOverwritten) {
  std::vector<std::string> contents = {"first damage", "second damage", "third damage"};
  for (const auto& content : contents) {
    // Damages the file again after the previous round has replaced it with a sound one, so each of
    // the three rounds has to produce a set-aside file of its own.
    writeFile(dir / kSettings, content);
    store.writeValue(kSettings, "a", content);
  }
  std::set<std::string> kept;
  for (const auto& name : setAsideFiles(dir.path())) kept.insert(fileBytes(dir / name));
  // The three contents differ, so a set-aside name used twice would lose one of them and leave the
  // set short.
  EXPECT_EQ(kept, std::set<std::string>(contents.begin(), contents.end()));
}

// A file of zero bytes reads like an absent value and holds nothing that could be lost, so a
// change replaces it without making a copy.
TEST_F(BadFileTest, EmptyFileIsReplacedWithoutSetAside) {
  writeFile(dir / kSettings, "");
  EXPECT_TRUE(store.readValue(kSettings, "a").is_null());
  store.writeValue(kSettings, "a", 1);
  EXPECT_EQ(store.readValue(kSettings, "a"), json(1));
  EXPECT_TRUE(setAsideFiles(dir.path()).empty());
}

TEST_F(BadFileTest, OddButDecodableContentIsKept) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(const json& record)> check;
  };
  // Must outlive the cases, because the check of the 50 MB case refers to this string for its
  // expected size.
  const std::string bigNote(50u << 20, 'x');
  const std::vector<Case> cases = {
      {"20-digit numbers",
       R"({"big":12345678901234567890,"bigger":123456789012345678901,"negative":-12345678901234567890})",
       [](const json& record) {
         // 12345678901234567890 is above the signed 64-bit maximum of 9223372036854775807 but
         // within the unsigned one, so it stays an exact integer. The 21-digit number and the
         // negative one fit neither type and are compared as doubles.
         EXPECT_EQ(record.at("big").get<std::uint64_t>(), 12345678901234567890u);
         EXPECT_DOUBLE_EQ(record.at("bigger").get<double>(), 123456789012345678901.0);
         EXPECT_DOUBLE_EQ(record.at("negative").get<double>(), -12345678901234567890.0);
       }},
      {"nested to the limit", "{\"a\":" + std::string(511, '[') + std::string(511, ']') + "}",
       [](const json& record) { EXPECT_TRUE(record.at("a").is_array()); }},
      {"50 MB", "{\"note\":\"" + bigNote + "\"}",
       [&](const json& record) { EXPECT_EQ(record.at("note").get_ref<const std::string&>().size(), bigNote.size()); }},
      {"white space and no defaults", "{ \"iotSimNo\" : \"+49\" }\n",
       [](const json& record) { EXPECT_EQ(record.at("iotSimNo"), json("+49")); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TempDir caseDir;
    KeyValueFileStore caseStore(caseDir.path());
    writeFile(caseDir / kSettings, testCase.bytes);

    const auto before = caseStore.loadRecord(kSettings);
    ASSERT_TRUE(before.has_value());
    testCase.check(*before);

    // Writing an unrelated key makes the store write the whole record out again. Running the same
    // check on the second load shows that the odd values survive that round trip.
    caseStore.writeValue(kSettings, "r1", true);
    const auto after = caseStore.loadRecord(kSettings);
    ASSERT_TRUE(after.has_value());
    testCase.check(*after);
    EXPECT_EQ(after->at("r1"), json(true));
    EXPECT_TRUE(setAsideFiles(caseDir.path()).empty());
  }
}

TEST_F(BadFileTest, FileTooLargeToReadIsKeptAsItIs) {
  // Sparse, so the test does not write the bytes.
  constexpr off_t kSize = off_t{300} << 20;
  {
    // ftruncate extends the new file to 300 MB, which is over the 256 MB named in the expected
    // reason, while hardly any disk space is used.
    const int fd = ::open((dir / kSettings).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    ::close(fd);
  }
  struct stat original {};
  ::stat((dir / kSettings).c_str(), &original);

  EXPECT_TRUE(store.readValue(kSettings, "a").is_null());
  const auto result = store.writeValue(kSettings, "a", 1);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.reason, "settings.json is larger than 256 MB, more than the app opens; kept as it is, and nothing "
                           "is saved to it");
  EXPECT_TRUE(setAsideFiles(dir.path()).empty());
  struct stat kept {};
  ::stat((dir / kSettings).c_str(), &kept);
  EXPECT_EQ(kept.st_size, kSize);
  // Size alone would not show a swap. A file replaced through a rename has another inode number,
  // so an equal one means that the original file is still there.
  EXPECT_EQ(kept.st_ino, original.st_ino);
}

TEST_F(BadFileTest, DirectoryWhereTheFileShouldBe) {
  std::filesystem::create_directory(dir / kSettings);
  // An entry inside the directory gives the test something to lose: it would be gone if the store
  // removed or renamed the directory to make room for its file.
  writeFile(dir / kSettings / "inside", "owner's");

  EXPECT_TRUE(store.readValue(kSettings, "a").is_null());
  EXPECT_FALSE(store.loadRecord(kSettings).has_value());
  // The results are not looked at here. What counts is that both calls return and that the checks
  // below find the directory untouched.
  store.writeValue(kSettings, "a", 1);
  store.registerDefault(kSettings, "a", 1);

  EXPECT_TRUE(std::filesystem::is_directory(dir / kSettings));
  EXPECT_EQ(fileBytes(dir / kSettings / "inside"), "owner's");
  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{kSettings}) << "no temp, no set-aside";
}

TEST_F(BadFileTest, FifoWhereTheFileShouldBeDoesNotHang) {
  ASSERT_EQ(::mkfifo((dir / kSettings).c_str(), 0600), 0);
  // Nobody holds the other end of the FIFO, and a plain blocking open for reading would wait for a
  // writer for ever. Reaching the next line is therefore part of the test.
  EXPECT_TRUE(store.readValue(kSettings, "a").is_null());
  store.writeValue(kSettings, "a", 1);
  struct stat info {};
  ::stat((dir / kSettings).c_str(), &info);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "what cannot be read is not replaced";
}

TEST_F(BadFileTest, UnreadableFileIsNotReplaced) {
  const std::string bytes = R"({"defaults":{},"iotSimNo":"+49"})";
  writeFile(dir / kSettings, bytes);
  ::chmod((dir / kSettings).c_str(), 0);
  // Root can read a file of mode 0, and then the store would decode it and save normally. The test
  // has a meaning only for a user whom the mode stops.
  if (::access((dir / kSettings).c_str(), R_OK) == 0) GTEST_SKIP() << "permission bits do not stop this user";

  EXPECT_TRUE(store.readValue(kSettings, "iotSimNo").is_null());
  store.writeValue(kSettings, "r1", true);
  ::chmod((dir / kSettings).c_str(), 0600);
  // The mode was put back to 0600 just above so that the test itself can read the bytes. They must
  // lack r1, which the store could not add without knowing what else the file held.
  EXPECT_EQ(fileBytes(dir / kSettings), bytes);
}

TEST_F(BadFileTest, ReadOnlyDirectory) {
  // The sound file has to be written while the directory still accepts new files; mode 0500 below
  // allows listing and reading but no creating or renaming.
  store.writeValue(kSettings, "iotSimNo", "+49");
  const std::string bytes = fileBytes(dir / kSettings);
  ::chmod(dir.path().c_str(), 0500);
  if (!permissionsApply(dir.path())) GTEST_SKIP() << "permission bits do not stop this user";

  store.writeValue(kSettings, "iotSimNo", "+1");
  store.registerDefault(kSettings, "r1", "false");
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+49")) << "nothing stored, nothing lost";
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(fileBytes(dir / kSettings), bytes);
  // A temp file from either failed change would show up here as a second name.
  EXPECT_EQ(fileNames(dir.path()), std::set<std::string>{kSettings});
}

}  // namespace
}  // namespace veyrol::store

namespace veyrol::store {
namespace {

// A list of `count` empty lists, as `[[],[],...]`: two bytes of text per value, many times that
// decoded.
std::string emptyLists(std::size_t count) {
  std::string text = "[";
  // For nine lists the text takes 18 bytes of brackets, 8 commas and the outer pair, 28 in all,
  // and 29 are reserved. A count of 0 gives "[]".
  text.reserve(3 * count + 2);
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "[]" : ",[]";
  return text + "]";
}

TEST_F(BadFileTest, ReadOnlyFileIsNotReplaced) {
  // The file's own mode decides, for every user: root, who could write it anyway, keeps it too.
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
  };
  // The undecodable and the empty file are here because a change would replace them if they were
  // writable. Being read-only comes first: they are neither set aside nor overwritten.
  const std::vector<Case> cases = {
      {"decodable, 0400", R"({"defaults":{},"iotSimNo":"+49"})", 0400},
      {"decodable, 0444", R"({"defaults":{},"iotSimNo":"+49"})", 0444},
      {"decodable, 0466 (writable by others, not by its owner)", R"({"defaults":{},"iotSimNo":"+49"})", 0466},
      {"undecodable, 0400", "iotSimNo = +49 {", 0400},
      {"empty, 0444", "", 0444},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TempDir caseDir;
    KeyValueFileStore caseStore(caseDir.path());
    writeFile(caseDir / kSettings, testCase.bytes);
    ::chmod((caseDir / kSettings).c_str(), testCase.mode);
    struct stat before {};
    ::stat((caseDir / kSettings).c_str(), &before);

    std::string reason;
    // The refusal can be asked for in advance, and it gives the same reason that a failed write
    // gives below.
    EXPECT_TRUE(caseStore.isReadOnly(kSettings, &reason));
    EXPECT_EQ(reason, "settings.json is read-only");
    const SaveResult written = caseStore.writeValue(kSettings, "iotSimNo", "+1");
    EXPECT_FALSE(written.saved);
    EXPECT_EQ(written.reason, "settings.json is read-only");
    EXPECT_FALSE(caseStore.registerDefault(kSettings, "r1", "false").saved);
    // The call that registers a whole set answers with an optional, and an empty one stands for
    // nothing written.
    EXPECT_FALSE(caseStore.registerDefaults(kSettings, settingsDefaults()).has_value()) << "nothing written";

    struct stat after {};
    ::stat((caseDir / kSettings).c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself is still there";
    EXPECT_EQ(test::permissionBits(caseDir / kSettings), testCase.mode);
    EXPECT_EQ(fileBytes(caseDir / kSettings), testCase.bytes);
    EXPECT_EQ(fileNames(caseDir.path()), std::set<std::string>{kSettings}) << "no temp, no set-aside";
  }
  // Still read as it is.
  writeFile(dir / kSettings, R"({"defaults":{},"iotSimNo":"+49"})");
  ::chmod((dir / kSettings).c_str(), 0400);
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+49"));
}

TEST_F(BadFileTest, SetAsideCopyIsTheOwnersAlone) {
  // It holds what the damaged file held (the phone numbers), whatever that file's mode was.
  struct Case {
    const char* name;
    const char* file;
    mode_t mode;
  };
  const std::vector<Case> cases = {
      {"settings.json written 0644 by hand", "settings.json", 0644},
      {"data.json 0664", "data.json", 0664},
      {"settings.json 0600", "settings.json", 0600},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TempDir caseDir;
    KeyValueFileStore caseStore(caseDir.path());
    // The trailing comma and the absent closing brace make this undecodable, which is what sends
    // it down the set-aside path.
    const std::string damaged = "{\"iotSimNo\":\"+49 170 1234\",";
    writeFile(caseDir / testCase.file, damaged);
    ::chmod((caseDir / testCase.file).c_str(), testCase.mode);

    EXPECT_TRUE(caseStore.writeValue(testCase.file, "a", 1).saved);
    std::vector<std::string> aside;
    for (const auto& name : fileNames(caseDir.path()))
      if (name.starts_with(std::string(testCase.file) + ".corrupt-")) aside.push_back(name);
    EXPECT_EQ(aside.size(), 1u);
    if (aside.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(test::permissionBits(caseDir / aside.front()), 0600u);
    EXPECT_EQ(fileBytes(caseDir / aside.front()), damaged);
    // The replacement is 0600 as well, so a file that was 0644 or 0664 does not pass its wider
    // mode on to the new one.
    EXPECT_EQ(test::permissionBits(caseDir / testCase.file), 0600u);
  }
}

// Adds a record of the console lines to BadFileTest, for the tests that check what is said, how
// often, or that nothing is said.
class TooManyValuesTest : public BadFileTest {
 protected:
  void SetUp() override {
    // Each line is copied into a string, because a string_view does not keep the text it points to
    // alive.
    setConsoleSink([this](std::string_view line) { console.emplace_back(line); });
  }
  // The sink holds a pointer to this fixture and is set outside it, so it has to be cleared before
  // the fixture is destroyed.
  void TearDown() override { setConsoleSink({}); }

  std::vector<std::string> console;
};

// A valid file past a bound was written by someone else or by an older app: it is read as far
// as it goes and kept, and no change replaces it with less than it holds.
TEST_F(TooManyValuesTest, FileOfTooManyValuesIsReadAsFarAsItGoesAndKept) {
  // Counted in file order against a bound of 8: the record is 1, "defaults" 2, its "false" 3,
  // "+49" 4, the list 5, and its elements 1, 2 and 3 are 6 to 8. The element 4 would be the ninth,
  // so the list ends at [1,2,3] and r2 is not reached.
  const std::string bytes = R"({"defaults":{"r1":"false"},"iotSimNo":"+49","list":[1,2,3,4,5,6,7,8,9],"r2":true})";
  writeFile(dir / kSettings, bytes);
  // The bounds are the number of values first and the size in bytes second. One megabyte is far
  // more than this file needs, so only the first can be passed.
  KeyValueFileStore bounded(dir.path(), {8, 1 << 20});
  EXPECT_EQ(bounded.readValue(kSettings, "iotSimNo"), json("+49"));
  EXPECT_EQ(bounded.readValue(kSettings, "r1"), json("false")) << "the defaults came first";
  EXPECT_TRUE(bounded.readValue(kSettings, "r2").is_null()) << "past the bound";
  EXPECT_EQ(bounded.loadRecord(kSettings).value_or(json())["list"], json({1, 2, 3})) << "read as far as it goes";
  const std::string line = "settings.json holds more than 8 values; read as far as they go, kept as it is, and "
                           "nothing is saved to it";
  EXPECT_EQ(console, std::vector<std::string>{line}) << "said once";

  const auto result = bounded.writeValue(kSettings, "iotSimNo", "+1");
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.reason, line);
  EXPECT_FALSE(bounded.registerDefault(kSettings, "r3", "false").saved);
  EXPECT_EQ(fileBytes(dir / kSettings), bytes);
  EXPECT_TRUE(setAsideFiles(dir.path()).empty());
  // The refused changes report through their results and do not repeat the line on the console.
  EXPECT_EQ(console.size(), 1u);
}

TEST_F(TooManyValuesTest, AChangeThatWouldPassABoundIsRefusedAndTheFileKept) {
  KeyValueFileStore bounded(dir.path(), {8, 60});
  // Leaves 5 values: the record, an empty "defaults", the list and its two numbers. Adding "b"
  // would bring 5 more and make 10, over the bound of 8; "d" brings one and makes 6.
  ASSERT_TRUE(bounded.writeValue(kSettings, "a", json::array({1, 2})).saved);
  const std::string before = fileBytes(dir / kSettings);
  const struct {
    const char* name;
    const char* key;
    json value;
    std::string reason;
  } cases[] = {
      {"too many values", "b", json::array({1, 2, 3, 4}), "settings.json would hold more than 8 values, more than the "
                                                            "app opens"},
      {"too many bytes", "c", std::string(60, 'x'), "settings.json would be larger than 60 bytes, more than the app "
                                                     "opens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = bounded.writeValue(kSettings, c.key, c.value);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, c.reason);
    // Checked after each refusal, so that a rejected value cannot stay behind and be saved along
    // with the next change.
    EXPECT_EQ(fileBytes(dir / kSettings), before);
  }
  EXPECT_TRUE(bounded.writeValue(kSettings, "d", 1).saved) << "a change within the bounds still lands";
}

// One bad byte in one value costs nothing else: the file reads with U+FFFD in its place, the
// console says so once, and the first change sets the file aside as it was before replacing it.
TEST_F(TooManyValuesTest, ABadByteReadsAsAReplacementCharacterAndTheFileIsSetAsideBeforeAChange) {
  const std::string bytes = "{\"defaults\":{},\"iotSimNo\":\"+49 170\",\"note\":\"caf\xE9 \xFF\"}";
  writeFile(dir / kSettings, bytes);
  // The two bad bytes, E9 and FF, each become one U+FFFD, which is EF BF BD in UTF-8. The space
  // between them and the letters before them stay as they were.
  EXPECT_EQ(store.readValue(kSettings, "note"), json("caf\xEF\xBF\xBD \xEF\xBF\xBD"));
  EXPECT_EQ(store.readValue(kSettings, "iotSimNo"), json("+49 170"));
  EXPECT_EQ(fileBytes(dir / kSettings), bytes) << "reads change nothing";
  const std::string line = "settings.json holds bytes that are not UTF-8, shown as \xEF\xBF\xBD; the file is set "
                           "aside as it is when a change is saved";
  EXPECT_EQ(console, std::vector<std::string>{line});

  ASSERT_TRUE(store.writeValue(kSettings, "r1", true).saved);
  const auto aside = setAsideFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fileBytes(dir / aside.front()) == bytes) << "the set-aside copy keeps every byte";
  // The replacement characters are now really stored, so the set-aside copy is the only place
  // where the two original bytes remain.
  EXPECT_EQ(fileJson(dir / kSettings), json({{"defaults", json::object()},
                                             {"iotSimNo", "+49 170"},
                                             {"note", "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
                                             {"r1", true}}));
  EXPECT_EQ(console.back(), "Set aside settings.json as " + aside.front() + ": it held bytes that are not UTF-8");
}

TEST_F(TooManyValuesTest, AListPastTheBoundIsNoRecordAndIsSetAsideLikeOtherDamage) {
  // Nine empty lists and the list around them are 10 values, over the bound of 8. The bound alone
  // does not protect a file: a record past it is kept, but this top level is a list, so the change
  // goes through and the file is set aside.
  writeFile(dir / kSettings, emptyLists(9));
  KeyValueFileStore bounded(dir.path(), {8, 1 << 20});
  EXPECT_FALSE(bounded.loadRecord(kSettings).has_value());
  EXPECT_TRUE(bounded.writeValue(kSettings, "a", 1).saved);
  EXPECT_EQ(setAsideFiles(dir.path()).size(), 1u);
  EXPECT_TRUE(console.empty());
}

TEST_F(TooManyValuesTest, OtherDamageIsSetAsideQuietly) {
  writeFile(dir / kSettings, "iotSimNo = +49 {");
  store.writeValue(kSettings, "iotSimNo", "+1");
  EXPECT_EQ(setAsideFiles(dir.path()).size(), 1u);
  EXPECT_TRUE(console.empty());
}

// A key list and its values as a notebook holds them when its file was written in the order the
// entries were added ("key 10" after "key 9", each position beside its name), then `tail`.
std::string entriesInAddedOrder(int entries, const std::string& tail) {
  std::string keys, values;
  for (int i = 1; i <= entries; ++i) {
    // For i = 1 the list gets "3":"key 1" and "key 1":"key 1", and the values get "key 1":"value
    // 1". Positions are the odd numbers from 3 up; 1 is added last. Every piece ends in a comma
    // because something always follows it.
    const std::string name = "\"key " + std::to_string(i) + "\"";
    keys += "\"" + std::to_string(2 * i + 1) + "\":" + name + "," + name + ":" + name + ",";
    values += name + ":\"value " + std::to_string(i) + "\",";
  }
  // The tail lands at the top level, behind the closed "keys" record, so a tail that is not empty
  // has to begin with its own comma.
  return "{" + values + "\"keys\":{" + keys + "\"1\":\"x\"}" + tail + "}";
}

TEST(DecodeBoundTest, ValuesAreCountedUpToTheBound) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t values;  // scalars, lists and records, the top-level one included
  };
  // The nested case counts to 8 like this: the record, the list a, its empty list, its inner
  // record, the list b, the numbers 1 and 2, and the empty record c. Names are not counted, and a
  // value that a later repeat of its name replaces still is.
  const std::vector<Case> cases = {
      {"empty record", "{}", 1},
      {"scalars of every kind", R"({"a":1,"b":-2,"c":2.5,"d":true,"e":null,"f":"x","g":18446744073709551615})", 8},
      {"nested", R"({"a":[[],{"b":[1,2]}],"c":{}})", 8},
      {"repeated name counts each value", R"({"a":[1,2,3],"a":4})", 6},
      {"names out of order, one repeated after a later one", R"({"b":1,"a":{"d":1,"c":2},"b":3,"a0":4})", 7},
      {"names in the order they were added", entriesInAddedOrder(120, ""), 1 + 120 + 1 + 2 * 120 + 1},
      {"names in added order, then repeats of the last ones placed and of earlier ones",
       entriesInAddedOrder(30, R"(,"key 30":1,"key 29":2,"key 3":3,"key 30":4,"key 100":5,"key 0":6)"),
       1 + 30 + 1 + 2 * 30 + 1 + 6},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto atBound = store::decodeRecordBounded(testCase.text, testCase.values);
    EXPECT_EQ(atBound.outcome, store::DecodedRecord::Outcome::Decoded);
    // With a repeated name the last value wins in both, so {"a":[1,2,3],"a":4} must come out as
    // {"a":4} although 6 values were counted.
    EXPECT_EQ(atBound.record, json::parse(testCase.text)) << "the same tree as the library's own parse";
    // One value less must fail. Together with the success above this fixes the count exactly; for
    // "{}" the bound becomes 0, which even the record itself passes.
    EXPECT_EQ(store::decodeRecordBounded(testCase.text, testCase.values - 1).outcome,
              store::DecodedRecord::Outcome::TooManyValues);
  }
  // A text that breaks off within the bound is malformed, not too large: only 4 of the 100 allowed
  // values were seen.
  EXPECT_EQ(store::decodeRecordBounded("{\"a\":[1,2", 100).outcome, store::DecodedRecord::Outcome::Malformed);
  EXPECT_EQ(store::decodeRecordBounded("[1,2]", 100).outcome, store::DecodedRecord::Outcome::Malformed)
      << "a list is no record";
  EXPECT_EQ(store::decodeRecordBounded("[1,2,3,4]", 2).outcome, store::DecodedRecord::Outcome::TooManyValues)
      << "stops before it knows the kind";
  // Something after a complete record makes the whole text malformed, even when it is a second
  // valid record.
  EXPECT_EQ(store::decodeRecordBounded("{} {}", 100).outcome, store::DecodedRecord::Outcome::Malformed);
}


// What the status line says of a file kept as it is, until a replacement of it lands.
struct NoticeCase {
  const char* name;
  std::string bytes;
  // Set per case, so that a short text can pass a bound: 23 values against 8, or a text of over
  // 100 bytes against 64.
  StoreBounds bounds;
  std::string notice;
  bool replacedByAChange;  // a change lands (and the line goes), or is refused (and it stays)
};
// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// NoticeCase. Failures then show the case name instead of the object's raw content.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class StoreNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StoreNoticeTest, AFileKeptAsItIsIsSaidShortlyUntilItIsReplaced) {
  const NoticeCase& c = GetParam();
  TempDir dir;
  writeFile(dir / "settings.json", c.bytes);
  KeyValueFileStore store(dir.path(), c.bounds);
  EXPECT_EQ(store.notice("settings.json"), "") << "nothing is said before the file is read";
  // Called for its effect, not its result: the notice is set while the file is being read.
  store.loadRecord("settings.json");
  EXPECT_EQ(store.notice("settings.json"), c.notice);
  // size() counts bytes, not characters, so the replacement character in the first notice takes up
  // 3 of the 45.
  EXPECT_LE(c.notice.size(), 45u) << "the status line has one line";
  EXPECT_EQ(store.writeValue("settings.json", "r1", true).saved, c.replacedByAChange);
  // A refused change must leave the notice standing, since the file is still the one that it
  // speaks of.
  EXPECT_EQ(store.notice("settings.json"), c.replacedByAChange ? "" : c.notice);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreNoticeTest,
    ::testing::Values(
        NoticeCase{"BadBytes", "{\"defaults\":{},\"note\":\"caf\xE9\"}", {kMaxValues, kMaxStoreFileBytes},
                   "settings.json kept: bad bytes shown as \xEF\xBF\xBD", true},
        NoticeCase{"TooManyValues", "{\"defaults\":{},\"a\":" + emptyLists(20) + "}", {8, 1 << 20},
                   "settings.json kept as it is, read in part", false},
        NoticeCase{"TooLarge", "{\"defaults\":{},\"a\":\"" + std::string(100, 'x') + "\"}", {kMaxValues, 64},
                   "settings.json kept, too large to read", false},
        NoticeCase{"Sound", "{\"defaults\":{}}", {kMaxValues, kMaxStoreFileBytes}, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veyrol::store
