#pragma once
// The owner's notebook in data.json: loading it into memory at start-up, and the Data screen's
// changes to it. The names "keys" and "defaults" belong to the store itself and are never used
// for a notebook value.

#include "store/key_value_file_store.h"
#include "store/notebook.h"
#include "store/settings_store.h"

#include <functional>
#include <string>
#include <string_view>

namespace veyrol::store {

class UserDataStore {
 public:
  // Works on `notebook` (the app's record), which must outlive this object.
  UserDataStore(KeyValueFileStore store, Notebook& notebook);

  const StoreFile& file() const noexcept { return file_; }

  static bool isReservedName(std::string_view name);

  // Start-up: registers the file's two defaults and fills the notebook from the file: the key
  // list, its entry count, and the value of every listed name that has one. The values wait in
  // the file's record until the cache is first used (Notebook::cacheValuesFrom); the notebook's
  // fillCache hands back what is left of it.
  void loadNotebook();

  // Each time the Data screen is built: every cached name also gets the list entry under its own
  // name. Memory only; the file hears of it with the next added key.
  void gatherNames();

  // Adds key `name` at the next position, empty, to the list, the cache and the file. A name
  // already listed, or a reserved name, is refused silently (nothing to save). `addRow` runs
  // after the list has the new entry and before the value is cached and written, for the Data
  // screen to add its row. Answers whether the file holds the new key; when not, the key stays
  // in memory for this run.
  SaveResult addSettingsRow(const std::string& name, const std::function<void()>& addRow = {});

  // Caches `text` under `key` and writes it to the file; answers whether the file holds it (the
  // cache does either way). Does nothing under a reserved name.
  SaveResult saveValue(const std::string& key, const std::string& text);

 private:
  StoreFile file_;
  Notebook& notebook_;
};

}  // namespace veyrol::store
