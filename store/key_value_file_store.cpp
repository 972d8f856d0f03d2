#include "store/key_value_file_store.h"

#include "store/file_replacement.h"
#include "store/json_values.h"

#include "base/console.h"
#include "base/line_text.h"

#include <cerrno>
#include <cstring>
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
  int error = 0;              // with Unreadable: the system's error number, when known
  std::string problem;        // with OverBound or repaired: what is wrong, for the owner
};

std::string notSavedLine(std::string_view file, std::string_view key, const SaveResult& result) {
  return "Could not save " + plainText(key) + " in " + std::string(file) + " : " + result.reason;
}

KeyValueFileStore::KeyValueFileStore(std::filesystem::path documentsDirectory)
    : KeyValueFileStore(std::move(documentsDirectory), {store::kMaxValues, store::kMaxStoreFileBytes}) {}

KeyValueFileStore::KeyValueFileStore(std::filesystem::path documentsDirectory, StoreBounds bounds)
    : directory_(std::move(documentsDirectory)), bounds_(bounds) {}

KeyValueFileStore::Loaded KeyValueFileStore::load(std::string_view file) const {
  Loaded loaded;
  const std::string name(file);
  FileContent content = store::readWholeFile(directory_ / file, bounds_.bytes);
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
      break;
    case FileContent::Outcome::Read: {
      store::DecodedRecord decoded = store::decodeRecordBounded(content.bytes, bounds_.values);
      if (decoded.outcome == store::DecodedRecord::Outcome::Decoded) {
        loaded.state = Loaded::State::Decoded;
        loaded.record = std::move(decoded.record);
        loaded.bytes = std::move(content.bytes);
        if (decoded.repaired) {
          // The record holds all of it; only the bad bytes differ. Saved again, the file holds
          // U+FFFD in their place, so the original is set aside first.
          loaded.repaired = loaded.worthKeeping = true;
          loaded.problem = name + " holds bytes that are not UTF-8, shown as \xEF\xBF\xBD; the file is set aside "
                                  "as it is when a change is saved";
        }
      } else if (decoded.outcome == store::DecodedRecord::Outcome::TooManyValues && decoded.record.is_object()) {
        loaded.state = Loaded::State::OverBound;
        loaded.record = std::move(decoded.record);
        loaded.problem = name + " holds more than " + numberText(static_cast<double>(bounds_.values)) +
                         " values; read as far as they go, kept as it is, and nothing is saved to it";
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
  // Said once per file and run, on the first read that finds it; a change refused for it says
  // so again on the screen that asked.
  if (!loaded.problem.empty() && said_->insert(name).second) reallyPrint(loaded.problem);
  return loaded;
}

// Loads the file, lets `edit` change the record (it answers whether it changed anything), and
// writes the record back unless the file already holds exactly that. Answers the record the file
// holds afterwards, or nothing when that is not known to be a decoded record; `result` (when
// given) says whether the change is in the file, and why not.
template <typename Edit>
std::optional<nlohmann::json> KeyValueFileStore::change(std::string_view file, Edit edit, SaveResult* result) noexcept {
  SaveResult ignored;
  SaveResult& outcome = result != nullptr ? *result : ignored;
  auto notSaved = [&outcome](std::string reason) {
    outcome.saved = false;
    outcome.reason = std::move(reason);
    return std::nullopt;
  };
  try {
    if (!isPlainFileName(file)) return notSaved("not a file name");
    Loaded loaded = load(file);
    if (loaded.state == Loaded::State::Unreadable)
      return notSaved(std::string(file) + " cannot be read" +
                      (loaded.error != 0 ? ": " + std::string(std::strerror(loaded.error)) : std::string()));
    if (loaded.state == Loaded::State::OverBound) return notSaved(loaded.problem);

    const std::string name(file);
    const bool hadDefaults = store::defaultsOf(loaded.record) != nullptr;
    if (!hadDefaults) loaded.record[std::string(store::kDefaultsMember)] = nlohmann::json::object();
    const bool edited = edit(loaded.record);
    // A changed record is written whatever the file held: its bytes go before the new ones are
    // made, so a save of a big file holds the record and one copy of its text, not two.
    if (edited) std::string().swap(loaded.bytes);

    if (swept_->insert(name).second) store::removeStaleTempFiles(directory_, name);
    if (loaded.state == Loaded::State::Decoded && hadDefaults && !edited) return std::move(loaded.record);
    // A file the app could not open again is never written: the change is refused, and the
    // file keeps what it held.
    if (!store::valuesWithin(loaded.record, bounds_.values))
      return notSaved(name + " would hold more than " + numberText(static_cast<double>(bounds_.values)) +
                      " values, more than the app opens");
    const std::string bytes = store::encodeRecord(loaded.record);
    if (bytes.size() > bounds_.bytes)
      return notSaved(name + " would be larger than " + bytesText(bounds_.bytes) +
                      ", more than the app opens");
    if (loaded.state == Loaded::State::Decoded && !loaded.repaired && !edited && bytes == loaded.bytes)
      return std::move(loaded.record);

    // A file that was not there and now holds only defaults, in less than a disk sector, goes
    // unflushed (a first launch's two files cost four flushes before the first frame otherwise):
    // lost in a crash it costs nothing, as the next start writes the same defaults again, and a
    // write that small leaves no file, an empty one (read as missing) or all of it, never part.
    const bool onlyNewDefaults = loaded.state == Loaded::State::Missing && loaded.record.size() == 1 &&
                                 bytes.size() <= kDiskSectorBytes;
    std::string asideName;
    store::Replacement replaced = store::replaceFile(directory_, name, bytes, loaded.worthKeeping, &asideName,
                                                     onlyNewDefaults ? store::Flush::Never : store::Flush::Always);
    if (!replaced.done) return notSaved(std::move(replaced.reason));
    if (loaded.repaired && !asideName.empty())
      reallyPrint("Set aside " + name + " as " + asideName + ": it held bytes that are not UTF-8");
    return std::move(loaded.record);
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
  change(file, store, &result);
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
  change(file, [&](nlohmann::json& record) { return setDefault(record, key, value); }, &result);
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
  return change(file, [&](nlohmann::json& record) {
    bool changed = false;
    for (const auto& [key, value] : defaults.items()) changed = setDefault(record, key, value) || changed;
    return changed;
  });
}

std::optional<nlohmann::json> KeyValueFileStore::registerDefaults(std::string_view file,
                                                                  const DefaultList& defaults) noexcept {
  return change(file, [&](nlohmann::json& record) {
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
