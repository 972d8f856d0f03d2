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
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veyrol::store {

using KeyPosition = std::int64_t;
using EntryKey = std::variant<KeyPosition, std::string>;

class KeyList {
 public:
  // Positions sort before texts, in numeric order.
  using Entries = std::map<EntryKey, std::string>;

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
