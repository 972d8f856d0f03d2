#pragma once
// Key/value access to named JSON files in the app's documents directory.
//
// A small file is read afresh by every call, and every change rewrites it whole (compact JSON)
// before it returns, so the file is the only copy of the truth. A large file (kLargeFileBytes and
// more) is kept as its bytes once read or written: a change replaces its member in them and hands
// the new bytes to the FileWriter, which may write them behind (the window goes on meanwhile).
// The kept bytes are the truth while a write of them is on its way, and after one failed (the
// next change writes them again); otherwise only while the file is the one last read or written
// (FileIdentity), so an edit from outside is read again. Registered defaults live in the file's
// own "defaults" record; a read falls back on them when a key has no stored value.
//
// No operation throws. A change answers whether the file now holds it (or, written behind, will)
// and, when not, why, so the screen can tell the owner that a value was not kept; a write behind
// that fails later is told to the console and to the late-failure listener. The owner's data is never lost: files are
// replaced atomically, content that does not decode is set aside beside the file before it is
// replaced, a read-only file is never replaced, and files are private (0600). A record past a
// bound (kMaxStoreFileBytes, kMaxValues) is read as far as it goes and never replaced, and no
// change is written that would make one; bytes that are not UTF-8 read as U+FFFD, and such a
// file is set aside before it is replaced. The console hears of either once per file.

#include "store/file_writer.h"
#include "store/json_values.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veyrol::store {

// What became of a change: in the file (or there already), or not, with the reason in the
// system's words ("No space left on device", "data.json is read-only").
struct SaveResult {
  bool saved = true;
  std::string reason;
  explicit operator bool() const noexcept { return saved; }
};

// The console's line for a change of `key` in `file` that did not land.
std::string notSavedLine(std::string_view file, std::string_view key, const SaveResult& result);

// Defaults in registration order, as a list of key and value.
using DefaultList = std::vector<std::pair<std::string, nlohmann::json>>;

// From this size on a file's bytes are kept in memory and may be written behind.
inline constexpr std::size_t kLargeFileBytes = std::size_t{1} << 20;

// The most a store file may hold; lower ones are for tests.
struct StoreBounds {
  std::size_t values;
  std::size_t bytes;
};

class KeyValueFileStore {
 public:
  explicit KeyValueFileStore(std::filesystem::path documentsDirectory);
  KeyValueFileStore(std::filesystem::path documentsDirectory, StoreBounds bounds);
  // Writes through `writer` (shared by the stores of one folder); without one, at once.
  KeyValueFileStore(std::filesystem::path documentsDirectory, std::shared_ptr<FileWriter> writer,
                    StoreBounds bounds = {kMaxValues, kMaxStoreFileBytes});

  // A write behind that failed after its change was answered: the file and the reason. On the
  // owner's thread; the kept bytes still hold the change.
  using LateFailure = std::function<void(const std::string& file, const std::string& reason)>;
  void setLateFailureListener(LateFailure listener);

  FileWriter& writer() const noexcept { return *writer_; }

  // A line for the status line (one line of some 40 characters) on the file's damage found when
  // it was read (bytes that are not UTF-8, past a bound): that the file was kept as it is, and
  // what was replaced or not read; the console's line at the first read says the rest. Empty once
  // a replacement landed, or when there is nothing to say.
  std::string notice(std::string_view file) const;

  const std::filesystem::path& documentsDirectory() const noexcept { return directory_; }

  // The key's stored value, else its registered default unless that is the boolean false, else
  // null (nothing). Texts, numbers, booleans, lists and records come back as stored.
  nlohmann::json readValue(std::string_view file, std::string_view key) const noexcept;

  // Stores `value` under `key`; null removes the key's member. Under "defaults" only a record is
  // accepted (it replaces the defaults record); anything else is refused, as is a value nested
  // too deep to store.
  SaveResult writeValue(std::string_view file, std::string_view key, const nlohmann::json& value) noexcept;

  // Sets the key's entry in the "defaults" record; a stored value of the key is left alone.
  SaveResult registerDefault(std::string_view file, std::string_view key, const nlohmann::json& value) noexcept;

  // Whether the file is there and kept as it is (its own mode, or this process may not write
  // it); `reason` then says so as a failed change would.
  bool isReadOnly(std::string_view file, std::string* reason = nullptr) const noexcept;

  // Registers each member of `defaults` as registerDefault would, in one read and at most one
  // write, and answers the record the file then holds; nothing when the file cannot be read or
  // decoded afterwards, or the write failed. Lets start-up register and then read a large file
  // without decoding it once per call.
  std::optional<nlohmann::json> registerDefaults(std::string_view file, const nlohmann::json& defaults) noexcept;

  // The same for a list: the file that results is the one that registerDefault for each entry in
  // turn would leave (a later entry of a key wins; a value too deep to store is left out), written
  // in one replacement instead of one per entry.
  std::optional<nlohmann::json> registerDefaults(std::string_view file, const DefaultList& defaults) noexcept;

  // The whole top-level object as the file holds it, "defaults" included, no default applied;
  // nothing when the file is missing or does not decode.
  std::optional<nlohmann::json> loadRecord(std::string_view file) const noexcept;

 private:
  struct Loaded;
  struct Kept;
  struct Shared;
  Loaded load(std::string_view file) const;
  const Kept* keptBytes(const std::string& name) const;
  void keep(const std::string& name, std::shared_ptr<const std::string> bytes, std::optional<FileIdentity> identity,
            bool keepAside) const;
  template <typename Edit>
  std::optional<nlohmann::json> change(std::string_view file, std::string_view touched, bool wantRecord, Edit edit,
                                       SaveResult* result = nullptr) noexcept;
  template <typename Edit>
  std::optional<SaveResult> changeKept(const std::string& name, std::string_view touched, Edit& edit);
  SaveResult submit(const std::string& name, std::shared_ptr<const std::string> bytes, bool setAsideOld,
                    Flush flush, bool repaired);

  std::filesystem::path directory_;
  StoreBounds bounds_;
  // The files whose stale temp files this store has swept, shared by its copies (the screens
  // pass it around by value). Only a process that died mid-write leaves one, so one sweep per
  // file keeps a directory listing out of every write.
  using FileNames = std::set<std::string, std::less<>>;
  std::shared_ptr<FileNames> swept_ = std::make_shared<FileNames>();
  // The files whose damage (past a bound, bad bytes) the console was told of.
  std::shared_ptr<FileNames> said_ = std::make_shared<FileNames>();
  std::shared_ptr<FileWriter> writer_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace veyrol::store
