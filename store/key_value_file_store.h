#pragma once
// Key/value access to named JSON files in the app's documents directory.
//
// Nothing is cached: every call reads its file afresh, and every change rewrites the file whole
// (compact JSON) before it returns, so the file is the only copy of the truth. Registered
// defaults live in the file's own "defaults" record; a read falls back on them when a key has no
// stored value.
//
// No operation throws. A change answers whether the file now holds it and, when not, why, so the
// screen can tell the owner that a value was not kept. The owner's data is never lost: files are
// replaced atomically, content that does not decode is set aside beside the file before it is
// replaced, a read-only file is never replaced, and files are private (0600). A record past a
// bound (kMaxStoreFileBytes, kMaxValues) is read as far as it goes and never replaced, and no
// change is written that would make one; bytes that are not UTF-8 read as U+FFFD, and such a
// file is set aside before it is replaced. The console hears of either once per file.

#include <nlohmann/json.hpp>

#include <filesystem>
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

// The most a store file may hold; lower ones are for tests.
struct StoreBounds {
  std::size_t values;
  std::size_t bytes;
};

class KeyValueFileStore {
 public:
  explicit KeyValueFileStore(std::filesystem::path documentsDirectory);
  KeyValueFileStore(std::filesystem::path documentsDirectory, StoreBounds bounds);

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
  Loaded load(std::string_view file) const;
  template <typename Edit>
  std::optional<nlohmann::json> change(std::string_view file, Edit edit, SaveResult* result = nullptr) noexcept;

  std::filesystem::path directory_;
  StoreBounds bounds_;
  // The files whose stale temp files this store has swept, shared by its copies (the screens
  // pass it around by value). Only a process that died mid-write leaves one, so one sweep per
  // file keeps a directory listing out of every write.
  using FileNames = std::set<std::string, std::less<>>;
  std::shared_ptr<FileNames> swept_ = std::make_shared<FileNames>();
  // The files whose damage (past a bound, bad bytes) the console was told of.
  std::shared_ptr<FileNames> said_ = std::make_shared<FileNames>();
};

}  // namespace veyrol::store
