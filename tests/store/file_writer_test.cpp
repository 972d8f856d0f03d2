// The writer behind the store: what is written, in which order, which writes a newer one
// supersedes, that nothing waits after a drain, and what the store does with a write that fails
// after its change was answered. The writer's thread is real; a test holds each write in flight
// until it lets it go, so the order is decided by the test alone.

#include "store/file_writer.h"
#include "store/json_values.h"
#include "store/key_value_file_store.h"
#include "store/record_bytes.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace veyrol::store {
namespace {

using nlohmann::json;
using test::fileBytes;
using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(5);

// Holds every write in flight until the test lets it go, and stands in for the engine's event
// loop: outcomes posted back wait until the test runs them.
class HeldDisk {
 public:
  FileWriter::Replace replace() {
    return [this](const std::filesystem::path& directory, const WriteRequest& request) {
      std::unique_lock<std::mutex> hold(lock_);
      // A write made at once, on the test's own thread, is not held.
      if (std::this_thread::get_id() != testThread_) {
        inFlight_ = describe(request);
        changed_.notify_all();
        changed_.wait(hold, [&] { return permits_ > 0; });
        --permits_;
        written_.push_back(inFlight_);
        inFlight_.clear();
      } else {
        written_.push_back(describe(request));
      }
      const bool fail = failNext_;
      failNext_ = false;
      hold.unlock();
      if (fail) return WriteOutcome{Replacement{false, "No space left on device"}, {}, std::nullopt};
      return FileWriter::replaceNow(directory, request);
    };
  }
  FileWriter::Post post() {
    return [this](std::function<void()> fn) {
      std::lock_guard<std::mutex> hold(lock_);
      posted_.push_back(std::move(fn));
      changed_.notify_all();
    };
  }
  static std::string describe(const WriteRequest& request) {
    return request.name + "=" + *request.bytes + (request.setAsideOld ? " (set aside)" : "");
  }

  // Waits until `what` is in flight; false after the deadline.
  bool inFlight(const std::string& what) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, kDeadline, [&] { return inFlight_ == what; });
  }
  void release() {
    std::lock_guard<std::mutex> hold(lock_);
    ++permits_;
    changed_.notify_all();
  }
  void releaseAll() {
    std::lock_guard<std::mutex> hold(lock_);
    permits_ = 1 << 20;
    changed_.notify_all();
  }
  void failNext() {
    std::lock_guard<std::mutex> hold(lock_);
    failNext_ = true;
  }
  // Runs what was posted back, once something is; false after the deadline.
  bool runPosted() {
    std::unique_lock<std::mutex> hold(lock_);
    if (!changed_.wait_for(hold, kDeadline, [&] { return !posted_.empty(); })) return false;
    std::deque<std::function<void()>> calls;
    calls.swap(posted_);
    hold.unlock();
    for (auto& call : calls) call();
    return true;
  }
  std::vector<std::string> written() {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
  }

 private:
  const std::thread::id testThread_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable changed_;
  std::string inFlight_;
  int permits_ = 0;
  bool failNext_ = false;
  std::vector<std::string> written_;
  std::deque<std::function<void()>> posted_;
};

std::string joined(const std::vector<std::string>& parts) {
  std::ostringstream out;
  for (const auto& part : parts) out << part << "; ";
  return out.str();
}

// A case: steps, then what reached the disk and which outcomes came back, in order.
//   "write NAME BYTES" / "write! NAME BYTES" (the old file to be set aside)
//   "flight NAME=BYTES"  waits until that write is in flight
//   "release"            lets the write in flight land
//   "deliver"            runs the outcomes posted back so far (waiting for one)
struct OrderCase {
  std::string name;
  std::vector<std::string> steps;
  std::vector<std::string> written;
  std::vector<std::string> landed;
  std::vector<std::string> atOnce;  // writes answered at once (small, nothing of their file waiting)
};

class WriterOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WriterOrderTest, WritesLandInOrderAndOnlyTheNewestOfAFileWaits) {
  const OrderCase& c = GetParam();
  TempDir dir;
  HeldDisk disk;
  std::vector<std::string> landed, atOnce;
  {
    FileWriter writer(dir.path(), disk.replace());
    writer.runBehind(disk.post(), 4);  // "big" and longer go behind
    for (const std::string& step : c.steps) {
      SCOPED_TRACE(step);
      std::istringstream words(step);
      std::string verb, name, bytes;
      words >> verb >> name >> bytes;
      if (verb == "write" || verb == "write!") {
        WriteRequest request{name, std::make_shared<const std::string>(bytes), verb == "write!", Flush::Never};
        const std::string what = HeldDisk::describe(request);
        auto now = writer.write(request, [&landed, what](const WriteOutcome& outcome) {
          landed.push_back(what + (outcome.replaced.done ? "" : " failed"));
        });
        if (now) atOnce.push_back(what);
      } else if (verb == "flight") {
        const std::string what = step.substr(step.find(' ') + 1);
        EXPECT_TRUE(disk.inFlight(what)) << "not in flight: " << what;
      } else if (verb == "release") {
        disk.release();
      } else if (verb == "deliver") {
        EXPECT_TRUE(disk.runPosted()) << "nothing came back";
      }
    }
    disk.releaseAll();
    writer.drain();
    EXPECT_FALSE(writer.unsettled("a"));
    EXPECT_FALSE(writer.unsettled("b"));
  }
  EXPECT_EQ(joined(disk.written()), joined(c.written));
  EXPECT_EQ(joined(landed), joined(c.landed));
  EXPECT_EQ(joined(atOnce), joined(c.atOnce));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterOrderTest,
    ::testing::Values(
        OrderCase{"OneWriteBehind", {"write a big1", "flight a=big1", "release", "deliver"}, {"a=big1"}, {"a=big1"}, {}},
        OrderCase{"WritesDuringOneInFlightComeDownToTheNewest",
                  {"write a big1", "flight a=big1", "write a big2", "write a big3", "write a big4", "release",
                   "flight a=big4", "release"},
                  {"a=big1", "a=big4"},
                  {"a=big1", "a=big4"},
                  {}},
        OrderCase{"TwoFilesKeepTheOrderTheirWritesCameIn",
                  {"write a big1", "flight a=big1", "write b big1", "write a big2", "release", "flight b=big1",
                   "release", "flight a=big2", "release"},
                  {"a=big1", "b=big1", "a=big2"},
                  {"a=big1", "b=big1", "a=big2"},
                  {}},
        OrderCase{"ASmallWriteGoesAtOnceUnlessItsFileHasOneOnTheWay",
                  {"write a big1", "flight a=big1", "write b x", "write a y", "release", "flight a=y", "release"},
                  {"b=x", "a=big1", "a=y"},
                  {"a=big1", "a=y"},
                  {"b=x"}},
        OrderCase{"ASupersededWriteStillSetsTheOldFileAside",
                  {"write a big1", "flight a=big1", "write! a big2", "write a big3", "release",
                   "flight a=big3 (set aside)", "release"},
                  {"a=big1", "a=big3 (set aside)"},
                  {"a=big1", "a=big3"},
                  {}},
        OrderCase{"AnOutcomeDeliveredLateStillCounts",
                  {"write a big1", "flight a=big1", "release", "write a big2", "flight a=big2", "deliver", "release",
                   "deliver"},
                  {"a=big1", "a=big2"},
                  {"a=big1", "a=big2"},
                  {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(FileWriterTest, DrainWritesWhatWaitsAndDeliversEveryOutcome) {
  TempDir dir;
  HeldDisk disk;
  FileWriter writer(dir.path(), disk.replace());
  writer.runBehind(disk.post(), 0);
  int landed = 0;
  auto count = [&landed](const WriteOutcome& outcome) { landed += outcome.replaced.done ? 1 : 0; };
  writer.write({"a.json", std::make_shared<const std::string>("{\"n\":1}"), false, Flush::Always}, count);
  ASSERT_TRUE(disk.inFlight("a.json={\"n\":1}"));
  writer.write({"a.json", std::make_shared<const std::string>("{\"n\":2}"), false, Flush::Always}, count);
  writer.write({"b.json", std::make_shared<const std::string>("{\"n\":3}"), false, Flush::Always}, count);
  disk.releaseAll();
  writer.drain();  // as the app does before it ends: no event loop runs any more
  EXPECT_EQ(landed, 3);
  EXPECT_FALSE(writer.unsettled("a.json"));
  EXPECT_EQ(fileBytes(dir / "a.json"), "{\"n\":2}");
  EXPECT_EQ(fileBytes(dir / "b.json"), "{\"n\":3}");
  // After a drain a write is made at once.
  auto now = writer.write({"a.json", std::make_shared<const std::string>("{\"n\":4}"), false, Flush::Always}, {});
  ASSERT_TRUE(now.has_value());
  EXPECT_TRUE(now->replaced.done);
  EXPECT_EQ(fileBytes(dir / "a.json"), "{\"n\":4}");
}

// A notebook past the size from which the store keeps its bytes.
json bigNotebook() {
  json record = {{"defaults", {{"keys", json::array({"sample Key"})}, {"sample Key", "Sample Value"}}},
                 {"keys", json::array({"sample Key", "m", "big"})},
                 {"big", std::string(kLargeFileBytes, 'v')},
                 {"m", "middle"}};
  return record;
}

TEST(StoreWriteBehindTest, AFailedWriteIsToldAndTheChangeStaysUntilALaterOneLands) {
  TempDir dir;
  HeldDisk disk;
  auto writer = std::make_shared<FileWriter>(dir.path(), disk.replace());
  writer->runBehind(disk.post(), kLargeFileBytes);
  KeyValueFileStore store(dir.path(), writer);
  std::vector<std::string> failures;
  store.setLateFailureListener(
      [&failures](const std::string& file, const std::string& reason) { failures.push_back(file + ": " + reason); });
  disk.releaseAll();
  ASSERT_TRUE(store.registerDefaults("data.json", json::object({{"sample Key", "Sample Value"}})).has_value());
  ASSERT_TRUE(store.writeValue("data.json", "big", std::string(kLargeFileBytes, 'v')));
  ASSERT_TRUE(disk.runPosted());
  const std::string before = fileBytes(dir / "data.json");

  disk.failNext();
  const SaveResult answered = store.writeValue("data.json", "m", "kept in memory");
  EXPECT_TRUE(answered.saved) << "a write behind is answered before it lands";
  ASSERT_TRUE(disk.runPosted());
  EXPECT_EQ(failures, std::vector<std::string>{"data.json: No space left on device"});
  EXPECT_EQ(fileBytes(dir / "data.json"), before) << "the file keeps what it held";
  EXPECT_EQ(store.readValue("data.json", "m"), "kept in memory") << "memory holds the change";

  ASSERT_TRUE(store.writeValue("data.json", "n", "next"));
  ASSERT_TRUE(disk.runPosted());
  const auto record = decodeRecord(fileBytes(dir / "data.json"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->value("m", ""), "kept in memory") << "the next write took the failed change along";
  EXPECT_EQ(record->value("n", ""), "next");
  EXPECT_EQ(failures.size(), 1u);
  writer->drain();
}

// A change of a large file, made on its kept bytes, writes what a change of the decoded record
// writes, byte for byte.
struct SpliceCase {
  std::string name;
  std::string key;
  json value;  // null: the key is removed
  bool asDefault = false;
};

class KeptBytesTest : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(KeptBytesTest, AChangeOfKeptBytesWritesWhatTheWholeRecordWould) {
  const SpliceCase& c = GetParam();
  TempDir dir;
  KeyValueFileStore store(dir.path());
  json expected = bigNotebook();
  ASSERT_TRUE(store.registerDefaults("data.json", expected["defaults"]).has_value());
  for (const auto& [key, value] : expected.items()) {
    if (key == "defaults") continue;
    ASSERT_TRUE(store.writeValue("data.json", key, value));
  }
  ASSERT_EQ(fileBytes(dir / "data.json"), encodeRecord(expected));

  const SaveResult saved = c.asDefault ? store.registerDefault("data.json", c.key, c.value)
                                       : store.writeValue("data.json", c.key, c.value);
  ASSERT_TRUE(saved.saved) << saved.reason;
  if (c.asDefault) {
    expected["defaults"][c.key] = c.value;
  } else if (c.value.is_null()) {
    expected.erase(c.key);
  } else {
    expected[c.key] = c.value;
  }
  EXPECT_EQ(fileBytes(dir / "data.json"), encodeRecord(expected));
  EXPECT_EQ(store.readValue("data.json", c.key), valueWithDefault(expected, c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptBytesTest,
    ::testing::Values(SpliceCase{"ReplacesAValue", "m", "changed"},
                      SpliceCase{"ReplacesTheLargeValue", "big", "small now"},
                      SpliceCase{"AddsAKeyFirst", "a", "first"},
                      SpliceCase{"AddsAKeyBetween", "l", "between"},
                      SpliceCase{"AddsAKeyLast", "zz", json::array({1, 2.5, "three"})},
                      SpliceCase{"AddsAKeyThatNeedsEscapes", "quote \" and \\ and \n", "odd"},
                      SpliceCase{"RemovesTheFirstKey", "big", nullptr},
                      SpliceCase{"RemovesAMiddleKey", "keys", nullptr},
                      SpliceCase{"RemovesTheLastKey", "m", nullptr},
                      SpliceCase{"SetsADefault", "new default", "d", true},
                      SpliceCase{"ChangesADefault", "sample Key", "other", true}),
    [](const ::testing::TestParamInfo<SpliceCase>& info) { return info.param.name; });

TEST(KeptBytesTest, AFileChangedFromOutsideIsReadAgain) {
  TempDir dir;
  KeyValueFileStore store(dir.path());
  json record = bigNotebook();
  ASSERT_TRUE(store.registerDefaults("data.json", record["defaults"]).has_value());
  ASSERT_TRUE(store.writeValue("data.json", "big", record["big"]));
  // Another editor writes the file (a new file renamed over it, as editors do).
  record["m"] = "from outside";
  test::writeFile(dir / "data.json.new", encodeRecord(record));
  std::filesystem::rename(dir / "data.json.new", dir / "data.json");
  EXPECT_EQ(store.readValue("data.json", "m"), "from outside");
  ASSERT_TRUE(store.writeValue("data.json", "n", "ours"));
  const auto onDisk = decodeRecord(fileBytes(dir / "data.json"));
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->value("m", ""), "from outside");
  EXPECT_EQ(onDisk->value("n", ""), "ours");
}

// The scan follows any spacing and escapes the decoder takes, and declines what it cannot place.
struct ScanCase {
  std::string name;
  std::string bytes;
  std::string key;
  bool scanned;
  bool found;
  std::size_t totalValues;
};

class MemberScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MemberScanTest, FindsTheMemberOrDeclines) {
  const ScanCase& c = GetParam();
  const auto member = findMember(c.bytes, c.key);
  ASSERT_EQ(member.has_value(), c.scanned);
  if (!member) return;
  EXPECT_EQ(member->found, c.found);
  EXPECT_EQ(member->totalValues, c.totalValues);
  const json value = "new";
  const auto record = json::parse(withMember(c.bytes, *member, c.key, &value));
  json expected = json::parse(c.bytes);
  expected[c.key] = value;
  EXPECT_EQ(record, expected);
  const auto removed = json::parse(withMember(c.bytes, *member, c.key, nullptr));
  expected.erase(c.key);
  EXPECT_EQ(removed, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemberScanTest,
    ::testing::Values(ScanCase{"Empty", "{}", "k", true, false, 1},
                      ScanCase{"EmptyWithSpace", " { \n } ", "k", true, false, 1},
                      ScanCase{"Spaced", "{ \"a\" : [1, {\"k\": 2}] ,\n \"k\" : \"v\" }", "k", true, true, 6},
                      ScanCase{"EscapedKey", R"({"\u006b":1,"z":"\"}\\"})", "k", true, true, 3},
                      ScanCase{"QuoteInAValue", R"({"a":"x\"k\":1","k":true})", "k", true, true, 3},
                      ScanCase{"OnlyMember", R"({"k":null})", "k", true, true, 2},
                      ScanCase{"DuplicateKey", R"({"k":1,"k":2})", "k", false, false, 0},
                      ScanCase{"NotAnObject", "[1]", "k", false, false, 0},
                      ScanCase{"TrailingText", "{} x", "k", false, false, 0}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

}  // namespace
}  // namespace veyrol::store
