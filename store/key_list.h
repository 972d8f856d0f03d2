#pragma once
// The notebook's key list: which members of data.json are notebook keys.
//
// Each entry pairs an entry key (a position from 1 up, or a text) with a key name; one name may
// stand in several entries. In data.json the list is an array of names when its entry keys are
// exactly the positions 1 to n, else an object keyed by the entry keys (positions as decimal
// digits). An object reads back with text entry keys only.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veyrol::store {

using KeyPosition = std::int64_t;
using EntryKey = std::variant<KeyPosition, std::string>;

// The entries sorted by entry key (positions before texts, in numeric order), in one block: a
// notebook's list holds two entries for each key the owner added, and a tree node apiece would
// cost more than the entry itself.
class KeyEntries {
 public:
  using value_type = std::pair<EntryKey, std::string>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;

  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

  const_iterator find(const EntryKey& key) const;
  std::size_t count(const EntryKey& key) const { return find(key) == end() ? 0 : 1; }

  // Adds the entry unless one has this key already.
  void emplace(EntryKey key, std::string name);

  bool operator==(const KeyEntries&) const = default;

 private:
  friend class KeyList;
  std::vector<value_type>::iterator lowerBound(const EntryKey& key);

  std::vector<value_type> entries_;
};

class KeyList {
 public:
  using Entries = KeyEntries;

  KeyList() = default;

  // The list a fresh notebook starts from: "sample Key" at position 1.
  static KeyList withSampleKey();

  // Reads a list from its JSON form, an array or an object; anything else answers nothing.
  // Elements that are not texts cannot be key names and are left out.
  static std::optional<KeyList> fromJson(const nlohmann::json& list);
  // The same, taking the names out of `list` rather than copying them (start-up reads a large
  // list once and needs it no more).
  static std::optional<KeyList> fromJson(nlohmann::json&& list);

  // The JSON form to store. In the object form no two members share a name: a position whose
  // digits are also a text entry key is written under the first number free for it.
  nlohmann::json toJson() const;

  std::size_t entryCount() const noexcept { return entries_.size(); }
  const Entries& entries() const noexcept { return entries_; }

  // Whether any entry carries this name (exact comparison).
  bool containsName(std::string_view name) const;

  // Sets the entry with this entry key, replacing the name it had.
  void setEntry(EntryKey key, std::string name);

  // As setEntry(name, name) for every name; names in ascending order take one pass over the
  // list rather than one search each (any order gives the same list).
  void setSelfEntries(const std::vector<std::string_view>& names);

  // The name under this entry key, or nullptr.
  const std::string* nameAt(const EntryKey& key) const;

  // The first position from `first` on that is free both as a position and, written as digits,
  // as a text entry key, so that the object form can hold it beside every other entry.
  KeyPosition firstFreePosition(KeyPosition first) const;

  // Every distinct name, sorted.
  std::vector<std::string> names() const;

  bool operator==(const KeyList&) const = default;

 private:
  Entries entries_;
};

}  // namespace veyrol::store
