#include "store/key_value_file_store.h"

#include "store/file_replacement.h"
#include "store/json_values.h"
#include "store/record_bytes.h"

#include "base/console.h"
#include "base/line_text.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <utility>

namespace veyrol::store {

using store::FileContent;

namespace {

// Callers pass plain names ("settings.json"); anything that could reach outside the documents
// directory is refused.
// The least a disk writes at once.
constexpr std::size_t kDiskSectorBytes = 512;

std::string bytesText(std::size_t bytes) {
  if (bytes < (std::size_t{1} << 20)) return numberText(static_cast<double>(bytes)) + " bytes";
  return numberText(static_cast<double>(bytes >> 20)) + " MB";
}

bool isPlainFileName(std::string_view file) {
  return !file.empty() && file != "." && file != ".." && file.find('/') == std::string_view::npos &&
         file.find('\0') == std::string_view::npos;
}

}  // namespace

struct KeyValueFileStore::Loaded {
  enum class State {
    Missing,      // never written: starts from the empty record
    Decoded,      // `record` is the file's object, `bytes` what the file holds
    Undecodable,  // something is there but it is not a store record: kept aside on the next change
    Unreadable,   // something is there that cannot be read: never replaced
    OverBound,    // a record past a bound (too large, too many values): `record` holds what could
                  // be read, and the file is never replaced, as that would drop the rest
  };
  State state = State::Missing;
  nlohmann::json record;
  std::string bytes;
  bool worthKeeping = false;  // content to set aside before it is replaced
  bool repaired = false;      // decoded, with bytes that are not UTF-8 read as U+FFFD
  std::optional<FileIdentity> identity;  // with Decoded: the file `bytes` came from
  int error = 0;              // with Unreadable: the system's error number, when known
  std::string problem;        // with OverBound or repaired: what is wrong, for the console
  std::string notice;         // the same for the status line, short enough for its one line
};

std::string notSavedLine(std::string_view file, std::string_view key, const SaveResult& result) {
  return "Could not save " + plainText(key) + " in " + std::string(file) + " : " + result.reason;
}

// A large file's bytes as this store last read or wrote them.
struct KeyValueFileStore::Kept {
  std::shared_ptr<const std::string> bytes;
  std::optional<FileIdentity> identity;  // of the file they came from or went to (none: missing)
  bool keepAside = false;                // the file there is to be set aside before it is replaced
};

// What the copies of a store share.
struct KeyValueFileStore::Shared {
  std::map<std::string, Kept, std::less<>> kept;
  std::map<std::string, std::string, std::less<>> notices;
  LateFailure lateFailure;
};

KeyValueFileStore::KeyValueFileStore(std::filesystem::path documentsDirectory)
    : KeyValueFileStore(std::move(documentsDirectory), {store::kMaxValues, store::kMaxStoreFileBytes}) {}

KeyValueFileStore::KeyValueFileStore(std::filesystem::path documentsDirectory, StoreBounds bounds)
    : KeyValueFileStore(documentsDirectory, std::make_shared<FileWriter>(documentsDirectory), bounds) {}

KeyValueFileStore::KeyValueFileStore(std::filesystem::path documentsDirectory, std::shared_ptr<FileWriter> writer,
                                     StoreBounds bounds)
    : directory_(std::move(documentsDirectory)),
      bounds_(bounds),
      writer_(writer ? std::move(writer) : std::make_shared<FileWriter>(directory_)),
      shared_(std::make_shared<Shared>()) {}

void KeyValueFileStore::setLateFailureListener(LateFailure listener) { shared_->lateFailure = std::move(listener); }

std::string KeyValueFileStore::notice(std::string_view file) const {
  const auto found = shared_->notices.find(file);
  return found != shared_->notices.end() ? found->second : std::string();
}

const KeyValueFileStore::Kept* KeyValueFileStore::keptBytes(const std::string& name) const {
  const auto found = shared_->kept.find(name);
  if (found == shared_->kept.end()) return nullptr;
  // Bytes on their way to the file, or left by a write that failed, are newer than the file.
  if (writer_->unsettled(name) || identityOf(directory_ / name) == found->second.identity) return &found->second;
  shared_->kept.erase(found);  // changed from outside: read again
  return nullptr;
}

void KeyValueFileStore::keep(const std::string& name, std::shared_ptr<const std::string> bytes,
                             std::optional<FileIdentity> identity, bool keepAside) const {
  if (bytes->size() < kLargeFileBytes && !writer_->unsettled(name)) {
    shared_->kept.erase(name);
    return;
  }
  shared_->kept.insert_or_assign(name, Kept{std::move(bytes), identity, keepAside});
}

KeyValueFileStore::Loaded KeyValueFileStore::load(std::string_view file) const {
  Loaded loaded;
  const std::string name(file);
  FileContent content;
  bool keptAside = false;
  if (const Kept* kept = keptBytes(name)) {
    content.outcome = FileContent::Outcome::Read;
    content.bytes = *kept->bytes;
    content.identity = kept->identity;
    keptAside = kept->keepAside;
  } else {
    content = store::readWholeFile(directory_ / file, bounds_.bytes);
  }
  switch (content.outcome) {
    case FileContent::Outcome::Missing:
      loaded.state = Loaded::State::Missing;
      break;
    case FileContent::Outcome::Unreadable:
      loaded.state = Loaded::State::Unreadable;
      loaded.error = content.error;
      break;
    case FileContent::Outcome::TooLarge:
      loaded.state = Loaded::State::OverBound;
      loaded.problem = name + " is larger than " + bytesText(bounds_.bytes) +
                       ", more than the app opens; kept as it is, and nothing is saved to it";
      loaded.notice = name + " kept, too large to read";
      break;
    case FileContent::Outcome::Read: {
      store::DecodedRecord decoded = store::decodeRecordBounded(content.bytes, bounds_.values);
      if (decoded.outcome == store::DecodedRecord::Outcome::Decoded) {
        loaded.state = Loaded::State::Decoded;
        loaded.record = std::move(decoded.record);
        loaded.bytes = std::move(content.bytes);
        loaded.identity = content.identity;
        if (decoded.repaired) {
          // The record holds all of it; only the bad bytes differ. Saved again, the file holds
          // U+FFFD in their place, so the original is set aside first.
          loaded.repaired = loaded.worthKeeping = true;
          loaded.problem = name + " holds bytes that are not UTF-8, shown as \xEF\xBF\xBD; the file is set aside "
                                  "as it is when a change is saved";
          loaded.notice = name + " kept: bad bytes shown as \xEF\xBF\xBD";
        }
      } else if (decoded.outcome == store::DecodedRecord::Outcome::TooManyValues && decoded.record.is_object()) {
        loaded.state = Loaded::State::OverBound;
        loaded.record = std::move(decoded.record);
        loaded.problem = name + " holds more than " + numberText(static_cast<double>(bounds_.values)) +
                         " values; read as far as they go, kept as it is, and nothing is saved to it";
        loaded.notice = name + " kept as it is, read in part";
      } else {
        loaded.state = Loaded::State::Undecodable;
        loaded.worthKeeping = !content.bytes.empty();
      }
      break;
    }
  }
  if (loaded.state != Loaded::State::Decoded && loaded.state != Loaded::State::OverBound)
    loaded.record = store::emptyRecord();
  if (!loaded.record.is_object()) loaded.record = store::emptyRecord();
  if (keptAside) loaded.worthKeeping = true;
  // Said once per file and run, on the first read that finds it; a change refused for it says
  // so again on the screen that asked.
  if (!loaded.problem.empty() && said_->insert(name).second) reallyPrint(loaded.problem);
  if (!loaded.notice.empty()) shared_->notices.insert_or_assign(name, loaded.notice);
  return loaded;
}

// Hands the bytes to the writer; kept, they stand for the file from now on when they are large
// or written behind.
SaveResult KeyValueFileStore::submit(const std::string& name, std::shared_ptr<const std::string> bytes,
                                     bool setAsideOld, Flush flush, bool repaired) {
  const std::weak_ptr<Shared> shared = shared_;
  const std::filesystem::path directory = directory_;
  auto sayAside = [name, repaired](const WriteOutcome& outcome) {
    if (repaired && !outcome.asideName.empty())
      reallyPrint("Set aside " + name + " as " + outcome.asideName + ": it held bytes that are not UTF-8");
  };
  auto landed = [shared, name, sayAside, writer = std::weak_ptr<FileWriter>(writer_)](const WriteOutcome& outcome) {
    const auto state = shared.lock();
    if (!state) return;
    const auto kept = state->kept.find(name);
    if (outcome.replaced.done) {
      sayAside(outcome);
      state->notices.erase(name);
      if (kept != state->kept.end()) {
        kept->second.identity = outcome.identity;
        kept->second.keepAside = false;
        const auto live = writer.lock();
        if (kept->second.bytes->size() < kLargeFileBytes && live && !live->unsettled(name)) state->kept.erase(kept);
      }
      return;
    }
    // The change stays in memory: the kept bytes hold it, and the next change writes them again.
    reallyPrint("Could not save " + name + " : " + outcome.replaced.reason +
                "; the changes are kept in memory and written again with the next change");
    if (state->lateFailure) state->lateFailure(name, outcome.replaced.reason);
  };
  std::optional<WriteOutcome> now = writer_->write(WriteRequest{name, bytes, setAsideOld, flush}, landed);
  if (!now) {
    keep(name, std::move(bytes), identityOf(directory_ / name), setAsideOld);
    return {};
  }
  if (!now->replaced.done) return {false, std::move(now->replaced.reason)};
  sayAside(*now);
  shared_->notices.erase(name);
  keep(name, std::move(bytes), now->identity, false);
  return {};
}

// A change of one member of a file whose bytes are kept: `edit` sees a record of that member
// alone (when the file has it). Nothing when the bytes are not of the form the scan follows; the
// caller then decodes the file.
template <typename Edit>
std::optional<SaveResult> KeyValueFileStore::changeKept(const std::string& name, std::string_view touched, Edit& edit) {
  const Kept* kept = keptBytes(name);
  if (kept == nullptr) return std::nullopt;
  const std::shared_ptr<const std::string> bytes = kept->bytes;
  const bool keepAside = kept->keepAside;
  const std::optional<MemberLookup> member = findMember(*bytes, touched);
  if (!member) return std::nullopt;
  nlohmann::json partial = nlohmann::json::object();
  if (member->found) partial[std::string(touched)] = memberValue(*bytes, *member);
  if (touched == kDefaultsMember && !(member->found && partial[std::string(touched)].is_object())) return std::nullopt;
  if (!edit(partial)) return SaveResult{};
  const auto changed = partial.find(touched);
  const nlohmann::json* value = changed != partial.end() ? &*changed : nullptr;
  const std::size_t values = member->totalValues - member->memberValues + (value ? valueCount(*value) : 0);
  if (values > bounds_.values)
    return SaveResult{false, name + " would hold more than " + numberText(static_cast<double>(bounds_.values)) +
                                 " values, more than the app opens"};
  auto next = std::make_shared<const std::string>(withMember(*bytes, *member, touched, value));
  if (next->size() > bounds_.bytes)
    return SaveResult{false, name + " would be larger than " + bytesText(bounds_.bytes) + ", more than the app opens"};
  return submit(name, std::move(next), keepAside, Flush::Always, false);
}

// Loads the file, lets `edit` change the record (it answers whether it changed anything), and
// writes the record back unless the file already holds exactly that. `touched` names the one
// top-level member the edit changes, so a large file's kept bytes can take the change without
// being decoded. Answers the record the file holds afterwards when `wantRecord`, or nothing when
// that is not known to be a decoded record; `result` (when given) says whether the change is in
// the file (or on its way), and why not.
template <typename Edit>
std::optional<nlohmann::json> KeyValueFileStore::change(std::string_view file, std::string_view touched,
                                                        bool wantRecord, Edit edit, SaveResult* result) noexcept {
  SaveResult ignored;
  SaveResult& outcome = result != nullptr ? *result : ignored;
  auto notSaved = [&outcome](std::string reason) {
    outcome.saved = false;
    outcome.reason = std::move(reason);
    return std::nullopt;
  };
  try {
    if (!isPlainFileName(file)) return notSaved("not a file name");
    const std::string name(file);
    if (!wantRecord && !touched.empty()) {
      if (std::optional<SaveResult> done = changeKept(name, touched, edit)) {
        outcome = std::move(*done);
        return std::nullopt;
      }
    }
    Loaded loaded = load(file);
    if (loaded.state == Loaded::State::Unreadable)
      return notSaved(std::string(file) + " cannot be read" +
                      (loaded.error != 0 ? ": " + std::string(std::strerror(loaded.error)) : std::string()));
    if (loaded.state == Loaded::State::OverBound) return notSaved(loaded.problem);

    const bool hadDefaults = store::defaultsOf(loaded.record) != nullptr;
    if (!hadDefaults) loaded.record[std::string(store::kDefaultsMember)] = nlohmann::json::object();
    const bool edited = edit(loaded.record);
    // A changed record is written whatever the file held: its bytes go before the new ones are
    // made, so a save of a big file holds the record and one copy of its text, not two.
    if (edited) std::string().swap(loaded.bytes);
    auto answer = [&]() -> std::optional<nlohmann::json> {
      if (!wantRecord) return std::nullopt;
      return std::move(loaded.record);
    };
    // The file as read, unchanged: large, its bytes stand for it from now on.
    auto keepAsRead = [&] {
      if (loaded.bytes.size() >= kLargeFileBytes && !loaded.repaired)
        keep(name, std::make_shared<const std::string>(std::move(loaded.bytes)), loaded.identity, loaded.worthKeeping);
    };

    if (swept_->insert(name).second && !writer_->unsettled(name)) store::removeStaleTempFiles(directory_, name);
    if (loaded.state == Loaded::State::Decoded && hadDefaults && !edited) {
      keepAsRead();
      return answer();
    }
    // A file the app could not open again is never written: the change is refused, and the
    // file keeps what it held.
    if (!store::valuesWithin(loaded.record, bounds_.values))
      return notSaved(name + " would hold more than " + numberText(static_cast<double>(bounds_.values)) +
                      " values, more than the app opens");
    auto bytes = std::make_shared<const std::string>(store::encodeRecord(loaded.record));
    if (bytes->size() > bounds_.bytes)
      return notSaved(name + " would be larger than " + bytesText(bounds_.bytes) + ", more than the app opens");
    if (loaded.state == Loaded::State::Decoded && !loaded.repaired && !edited && *bytes == loaded.bytes) {
      keepAsRead();
      return answer();
    }

    // A file that was not there and now holds only defaults, in less than a disk sector, goes
    // unflushed (a first launch's two files cost four flushes before the first frame otherwise):
    // lost in a crash it costs nothing, as the next start writes the same defaults again, and a
    // write that small leaves no file, an empty one (read as missing) or all of it, never part.
    const bool onlyNewDefaults = loaded.state == Loaded::State::Missing && loaded.record.size() == 1 &&
                                 bytes->size() <= kDiskSectorBytes;
    std::string().swap(loaded.bytes);
    SaveResult saved = submit(name, std::move(bytes), loaded.worthKeeping,
                              onlyNewDefaults ? store::Flush::Never : store::Flush::Always, loaded.repaired);
    if (!saved) return notSaved(std::move(saved.reason));
    return answer();
  } catch (const std::bad_alloc&) {
    // The file is left as it was.
    return notSaved(std::strerror(ENOMEM));
  } catch (...) {
    return notSaved("the value cannot be stored");
  }
}

nlohmann::json KeyValueFileStore::readValue(std::string_view file, std::string_view key) const noexcept {
  try {
    if (!isPlainFileName(file)) return nullptr;
    if (const Kept* kept = keptBytes(std::string(file))) {
      // The key's member and the defaults alone, as the whole record would answer.
      const std::string_view bytes = *kept->bytes;
      const std::optional<MemberLookup> member = findMember(bytes, key);
      const std::optional<MemberLookup> defaults = findMember(bytes, kDefaultsMember);
      if (member && defaults) {
        nlohmann::json partial = nlohmann::json::object();
        if (member->found) partial[std::string(key)] = memberValue(bytes, *member);
        if (defaults->found) partial[std::string(kDefaultsMember)] = memberValue(bytes, *defaults);
        return store::valueWithDefault(partial, key);
      }
    }
    const Loaded loaded = load(file);
    if (loaded.state != Loaded::State::Decoded && loaded.state != Loaded::State::OverBound) return nullptr;
    return store::valueWithDefault(loaded.record, key);
  } catch (...) {
    return nullptr;
  }
}

SaveResult KeyValueFileStore::writeValue(std::string_view file, std::string_view key,
                                         const nlohmann::json& value) noexcept {
  const bool underDefaults = key == store::kDefaultsMember;
  // The defaults record must stay a record, and the file must stay within the nesting limit.
  if (underDefaults && !value.is_object()) return {false, "the defaults record takes only a record"};
  if (!store::nestingWithin(value, store::kMaxNesting - 1)) return {false, "the value is nested too deep"};
  auto store = [&](nlohmann::json& record) {
    const auto member = record.find(key);
    if (value.is_null()) {
      if (member == record.end()) return false;
      record.erase(member);
      return true;
    }
    nlohmann::json stored = value;
    store::normaliseNumbers(stored);
    store::repairText(stored);
    if (member != record.end() && *member == stored) return false;
    record[std::string(key)] = std::move(stored);
    return true;
  };
  SaveResult result;
  change(file, key, false, store, &result);
  return result;
}

namespace {

// Sets one entry of the defaults record; answers whether it changed.
bool setDefault(nlohmann::json& record, std::string_view key, nlohmann::json value) {
  nlohmann::json& defaults = record[std::string(store::kDefaultsMember)];
  store::normaliseNumbers(value);
  store::repairText(value);
  const auto entry = defaults.find(key);
  if (entry != defaults.end() && *entry == value) return false;
  defaults[std::string(key)] = std::move(value);
  return true;
}

}  // namespace

SaveResult KeyValueFileStore::registerDefault(std::string_view file, std::string_view key,
                                              const nlohmann::json& value) noexcept {
  if (!store::nestingWithin(value, store::kMaxNesting - 2)) return {false, "the value is nested too deep"};
  SaveResult result;
  change(file, kDefaultsMember, false, [&](nlohmann::json& record) { return setDefault(record, key, value); },
         &result);
  return result;
}

bool KeyValueFileStore::isReadOnly(std::string_view file, std::string* reason) const noexcept {
  try {
    if (!isPlainFileName(file)) return false;
    return store::isReadOnly(directory_ / file, reason);
  } catch (...) {
    return false;
  }
}

std::optional<nlohmann::json> KeyValueFileStore::registerDefaults(std::string_view file,
                                                                  const nlohmann::json& defaults) noexcept {
  if (!defaults.is_object() || !store::nestingWithin(defaults, store::kMaxNesting - 1)) return std::nullopt;
  return change(file, kDefaultsMember, true, [&](nlohmann::json& record) {
    bool changed = false;
    for (const auto& [key, value] : defaults.items()) changed = setDefault(record, key, value) || changed;
    return changed;
  });
}

std::optional<nlohmann::json> KeyValueFileStore::registerDefaults(std::string_view file,
                                                                  const DefaultList& defaults) noexcept {
  return change(file, kDefaultsMember, true, [&](nlohmann::json& record) {
    bool changed = false;
    for (const auto& [key, value] : defaults) {
      if (!store::nestingWithin(value, store::kMaxNesting - 2)) continue;
      changed = setDefault(record, key, value) || changed;
    }
    return changed;
  });
}

std::optional<nlohmann::json> KeyValueFileStore::loadRecord(std::string_view file) const noexcept {
  try {
    if (!isPlainFileName(file)) return std::nullopt;
    Loaded loaded = load(file);
    if (loaded.state != Loaded::State::Decoded && loaded.state != Loaded::State::OverBound) return std::nullopt;
    return std::move(loaded.record);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace veyrol::store
