#pragma once
// The owner's notebook as the app holds it in memory: the key list and the cache of values.

#include "store/key_list.h"
#include "store/notebook_cache.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace veyrol::store {

inline constexpr std::string_view kKeyListName = "keys";
inline constexpr std::string_view kSampleKeyName = "sample Key";
inline constexpr std::string_view kSampleKeyValue = "Sample Value";

struct Notebook {
  KeyList keys = KeyList::withSampleKey();
  int numKeys = 0;

  // The cache. Its first use takes the values that start-up left waiting (cacheValuesFrom).
  NotebookCache& userSettings();
  const NotebookCache& userSettings() const;

  // Start-up: the cache is to hold, under each name `keys` lists, what a read of it would answer
  // from `record`, taken out of it, and the link to the key list. A large notebook's values are
  // wanted only once the Data screen is built, so they are taken at the cache's first use, and
  // walking them holds up no frame before.
  void cacheValuesFrom(nlohmann::json record);

  // Takes the waiting values now, if any; answers what is left of the record, for the caller to
  // drop when freeing a big parse holds up nothing.
  nlohmann::json fillCache();

  // A cached value as the owner reads it (text unchanged); the key list in its stored JSON form.
  std::string valueText(const CachedValue& value) const;
  std::string entryText(NotebookCache::Id entry) const;

 private:
  void takeWaitingValues() const;

  mutable NotebookCache userSettings_;
  // The parsed record, until fillCache drops it; its listed values are still in it while
  // `valuesWaiting_`.
  mutable std::optional<nlohmann::json> record_;
  mutable bool valuesWaiting_ = false;
};

}  // namespace veyrol::store
