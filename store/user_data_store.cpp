#include "store/user_data_store.h"

#include "base/console.h"
#include "store/json_values.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace veyrol::store {

namespace {

int entryCountOf(const KeyList& keys) {
  return static_cast<int>(std::min<std::size_t>(keys.entryCount(), INT_MAX - 1));
}

// The list that start-up uses: the stored one, else (absent or damaged) the registered default
// list, else the list a fresh notebook starts from. The stored list is taken out of `record`.
KeyList takeKeyList(nlohmann::json& record) {
  const auto stored = record.find(kKeyListName);
  if (stored != record.end() && (stored->is_array() || stored->is_object())) {
    if (auto list = KeyList::fromJson(std::move(*stored))) return std::move(*list);
  }
  if (const nlohmann::json* defaults = store::defaultsOf(record)) {
    const auto registered = defaults->find(kKeyListName);
    if (registered != defaults->end()) {
      if (auto list = KeyList::fromJson(*registered)) return std::move(*list);
    }
  }
  return KeyList::withSampleKey();
}

}  // namespace

UserDataStore::UserDataStore(KeyValueFileStore store, Notebook& notebook)
    : file_(std::move(store), std::string(kUserDataFileName)), notebook_(notebook) {}

bool UserDataStore::isReservedName(std::string_view name) {
  return name == kKeyListName || name == store::kDefaultsMember;
}

void UserDataStore::loadNotebook() {
  reallyPrint("Loading user data from data.json");
  // The two registrations and every read are served by one read of the file: the registration
  // answers the record it leaves, and each value below is what readValue would answer for it.
  nlohmann::json defaults = nlohmann::json::object();
  defaults[std::string(kKeyListName)] = KeyList::withSampleKey().toJson();
  defaults[std::string(kSampleKeyName)] = std::string(kSampleKeyValue);
  std::optional<nlohmann::json> registered = file_.registerDefaults(defaults);
  if (!registered) registered = file_.loadRecord();  // not written: what the file still holds
  nlohmann::json record = std::move(registered).value_or(store::emptyRecord());
  notebook_.keys = takeKeyList(record);
  notebook_.numKeys = entryCountOf(notebook_.keys);
  notebook_.cacheValuesFrom(std::move(record));
  reallyPrint("Loaded user data from data.json, entries :", notebook_.numKeys);
}

void UserDataStore::gatherNames() {
  // The cache is sorted by name, so the list takes the names in one pass.
  const NotebookCache& cache = notebook_.userSettings();
  std::vector<std::string_view> names;
  names.reserve(cache.size());
  for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
    const std::string_view name = cache.name(entry.id());
    if (name != kKeyListName) names.push_back(name);
  }
  notebook_.keys.setSelfEntries(names);
}

SaveResult UserDataStore::addSettingsRow(const std::string& name, const std::function<void()>& addRow) {
  print("In addSettingsRow : Checking duplicate key...");
  // The waiting values are those of the list as loaded, before this key joins it.
  NotebookCache& cache = notebook_.userSettings();
  if (isReservedName(name) || notebook_.keys.containsName(name)) {
    print("In addSettingsRow : Key already listed, not added :", plainText(name));
    return {};
  }
  notebook_.numKeys = entryCountOf(notebook_.keys);
  const KeyPosition position = notebook_.keys.firstFreePosition(KeyPosition{notebook_.numKeys} + 1);
  notebook_.keys.setEntry(position, name);
  print("In addSettingsRow : Adding key :", plainText(name), "at position :", position);
  if (addRow) addRow();
  cache.insert_or_assign(name, nlohmann::json(""));
  // Both writes are tried; the key is kept only when both land.
  SaveResult value = file_.writeValue(name, "");
  SaveResult list = file_.writeValue(kKeyListName, notebook_.keys.toJson());
  return value ? list : value;
}

SaveResult UserDataStore::saveValue(const std::string& key, const std::string& text) {
  if (isReservedName(key)) return {};
  notebook_.userSettings().insert_or_assign(key, nlohmann::json(text));
  return file_.writeValue(key, text);
}

}  // namespace veyrol::store
