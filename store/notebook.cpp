#include "store/notebook.h"

#include "store/json_values.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace veyrol::store {

namespace {

// Caches what a read of each listed name would answer (valueWithDefault), taking the stored
// values out of `record`. The record's members and the cache share one order, so one walk of
// the record fills the cache from its end; only names without a stored value are looked up.
void cacheListedValues(nlohmann::json& record, const KeyList& keys, NotebookCache& cache) {
  std::unordered_set<std::string_view> pending;
  pending.reserve(keys.entryCount());
  keys.forEachName([&](std::string_view name) { pending.insert(name); });
  if (record.is_object()) {
    for (auto& [name, value] : record.get_ref<nlohmann::json::object_t&>()) {
      if (value.is_null()) continue;
      const auto listed = pending.find(name);
      if (listed == pending.end()) continue;
      pending.erase(listed);
      // The cache copies short texts into its own block, so the parse's blocks all go back
      // together when the record is dropped. The defaults record still answers for the names
      // below, so it is copied.
      if (name == store::kDefaultsMember)
        cache.insert_or_assign(name, value);
      else
        cache.insert_or_assign(name, std::move(value));
    }
  }
  for (std::string_view name : pending) {
    nlohmann::json value = store::valueWithDefault(record, name);
    if (!value.is_null()) cache.insert_or_assign(name, std::move(value));
  }
}

}  // namespace

NotebookCache& Notebook::userSettings() {
  takeWaitingValues();
  return userSettings_;
}

const NotebookCache& Notebook::userSettings() const {
  takeWaitingValues();
  return userSettings_;
}

void Notebook::cacheValuesFrom(nlohmann::json record) {
  takeWaitingValues();  // an earlier record's values go in first, as they would have
  record_ = std::move(record);
  valuesWaiting_ = true;
}

nlohmann::json Notebook::fillCache() {
  takeWaitingValues();
  nlohmann::json rest = std::move(record_).value_or(nullptr);
  record_.reset();
  return rest;
}

void Notebook::takeWaitingValues() const {
  if (!valuesWaiting_) return;
  valuesWaiting_ = false;
  cacheListedValues(*record_, keys, userSettings_);
  userSettings_.insert_or_assign(kKeyListName, KeyListLink{});
  userSettings_.shrinkToFit();  // once everything is in: a last entry would grow the blocks again
}

std::string Notebook::entryText(NotebookCache::Id entry) const {
  if (const auto text = userSettings_.text(entry)) return std::string(*text);
  return valueText(userSettings_.value(entry));
}

std::string Notebook::valueText(const CachedValue& value) const {
  if (const auto* stored = std::get_if<nlohmann::json>(&value)) return store::valueText(*stored);
  return store::valueText(keys.toJson());
}

}  // namespace veyrol::store
