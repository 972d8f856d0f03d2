#pragma once
// The owner's notebook as the app holds it in memory: the key list and the cache of values.

#include "store/key_list.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace veyrol::store {

inline constexpr std::string_view kKeyListName = "keys";
inline constexpr std::string_view kSampleKeyName = "sample Key";
inline constexpr std::string_view kSampleKeyValue = "Sample Value";

// Stands in the cache for the notebook's own key list (the cache entry "keys"), so the cache
// never holds a second, stale copy of it. Resolve it through the notebook that holds the cache.
struct KeyListLink {
  bool operator==(const KeyListLink&) const = default;
};

// A cached value: the value as stored in data.json (a text, for every key the app adds), or the
// link to the key list.
using CachedValue = std::variant<nlohmann::json, KeyListLink>;

// Key name to cached value. Sorted, so the Data screen lists rows in a stable order.
using NotebookCache = std::map<std::string, CachedValue, std::less<>>;

struct Notebook {
  KeyList keys = KeyList::withSampleKey();
  int numKeys = 0;
  NotebookCache userSettings;

  // A cached value as the owner reads it (text unchanged); the key list in its stored JSON form.
  std::string valueText(const CachedValue& value) const;
};

}  // namespace veyrol::store
