#pragma once
// The two store files by name: a screen reads and writes them by key alone.

#include "store/key_value_file_store.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veyrol::store {

// One named file of a KeyValueFileStore. Cheap to make and to copy; it holds no file open and
// caches nothing.
class StoreFile {
 public:
  StoreFile(KeyValueFileStore store, std::string fileName)
      : store_(std::move(store)), fileName_(std::move(fileName)) {}

  const std::string& fileName() const noexcept { return fileName_; }
  const KeyValueFileStore& fileStore() const noexcept { return store_; }

  nlohmann::json readValue(std::string_view key) const noexcept { return store_.readValue(fileName_, key); }
  SaveResult writeValue(std::string_view key, const nlohmann::json& value) noexcept {
    return store_.writeValue(fileName_, key, value);
  }
  SaveResult registerDefault(std::string_view key, const nlohmann::json& value) noexcept {
    return store_.registerDefault(fileName_, key, value);
  }
  bool isReadOnly(std::string* reason = nullptr) const noexcept { return store_.isReadOnly(fileName_, reason); }
  std::optional<nlohmann::json> registerDefaults(const nlohmann::json& defaults) noexcept {
    return store_.registerDefaults(fileName_, defaults);
  }
  std::optional<nlohmann::json> registerDefaults(const DefaultList& defaults) noexcept {
    return store_.registerDefaults(fileName_, defaults);
  }
  std::optional<nlohmann::json> loadRecord() const noexcept { return store_.loadRecord(fileName_); }

 private:
  KeyValueFileStore store_;
  std::string fileName_;
};

inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kUserDataFileName = "data.json";

// The settings: phone numbers, relay and Start states, parking level, diagnostic switch.
class SettingsStore : public StoreFile {
 public:
  explicit SettingsStore(KeyValueFileStore store) : StoreFile(std::move(store), std::string(kSettingsFileName)) {}
};

// The defaults start-up registers in settings.json on every start, in registration order.
const DefaultList& settingsDefaults();

}  // namespace veyrol::store
