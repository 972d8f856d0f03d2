#include "store/key_list.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>

namespace veyrol::store {

KeyList KeyList::withSampleKey() {
  KeyList list;
  list.setEntry(KeyPosition{1}, "sample Key");
  return list;
}

namespace {

// Both forms of the list into entries; `takeName` makes the stored name from a text element.
template <typename List, typename TakeName>
std::optional<KeyList::Entries> entriesOf(List& list, TakeName takeName) {
  KeyList::Entries entries;
  if (list.is_array()) {
    KeyPosition position = 0;
    for (auto& name : list) {
      ++position;
      if (name.is_string()) entries.emplace_hint(entries.end(), position, takeName(name));
    }
    return entries;
  }
  if (list.is_object()) {
    // Members come in the order of their names, which is the order of text entry keys.
    for (auto&& member : list.items()) {
      if (member.value().is_string()) entries.emplace_hint(entries.end(), member.key(), takeName(member.value()));
    }
    return entries;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyList> KeyList::fromJson(const nlohmann::json& list) {
  auto entries = entriesOf(list, [](const nlohmann::json& name) { return name.get<std::string>(); });
  if (!entries) return std::nullopt;
  KeyList keys;
  keys.entries_ = std::move(*entries);
  return keys;
}

std::optional<KeyList> KeyList::fromJson(nlohmann::json&& list) {
  auto entries =
      entriesOf(list, [](nlohmann::json& name) { return std::move(name.get_ref<std::string&>()); });
  if (!entries) return std::nullopt;
  KeyList keys;
  keys.entries_ = std::move(*entries);
  return keys;
}

nlohmann::json KeyList::toJson() const {
  // Positions sort first, so the list is exactly 1..n when the last entry key is the position n.
  const auto* lastPosition =
      entries_.empty() ? nullptr : std::get_if<KeyPosition>(&entries_.rbegin()->first);
  const auto* firstPosition = entries_.empty() ? nullptr : std::get_if<KeyPosition>(&entries_.begin()->first);
  const bool positionsOneToN =
      entries_.empty() || (lastPosition != nullptr && *firstPosition == 1 &&
                           *lastPosition == static_cast<KeyPosition>(entries_.size()));
  if (positionsOneToN) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [key, name] : entries_) array.push_back(name);
    return array;
  }

  nlohmann::json object = nlohmann::json::object();
  KeyPosition highestPosition = 0;
  std::vector<const std::string*> displaced;  // names whose position's digits are taken by a text key
  for (const auto& [key, name] : entries_) {
    if (const auto* text = std::get_if<std::string>(&key)) {
      object[*text] = name;
    } else {
      const KeyPosition position = std::get<KeyPosition>(key);
      highestPosition = std::max(highestPosition, position);
      if (entries_.count(EntryKey{std::to_string(position)}) != 0) {
        displaced.push_back(&name);
      } else {
        object[std::to_string(position)] = name;
      }
    }
  }
  KeyPosition next = highestPosition;
  for (const std::string* name : displaced) {
    do {
      // Past the highest position there may be no number left: then from 1 up, where the
      // members already taken are skipped all the same.
      next = next == std::numeric_limits<KeyPosition>::max() ? 1 : next + 1;
    } while (object.contains(std::to_string(next)));
    object[std::to_string(next)] = *name;
  }
  return object;
}

bool KeyList::containsName(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& entry) { return entry.second == name; });
}

void KeyList::setEntry(EntryKey key, std::string name) { entries_[std::move(key)] = std::move(name); }

void KeyList::setSelfEntries(const std::vector<std::string_view>& names) {
  // Text entry keys sort after every position, in the order of their texts.
  auto at = entries_.lower_bound(EntryKey{std::string()});
  for (std::string_view name : names) {
    while (at != entries_.end() && std::get<std::string>(at->first) < name) ++at;
    if (at != entries_.end() && std::get<std::string>(at->first) == name) {
      if (at->second != name) at->second = std::string(name);
      ++at;
      continue;
    }
    auto placed = entries_.emplace_hint(at, std::string(name), std::string(name));
    placed->second = std::string(name);  // an entry that was there already (names out of order)
    at = std::next(placed);
  }
}

const std::string* KeyList::nameAt(const EntryKey& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

KeyPosition KeyList::firstFreePosition(KeyPosition first) const {
  KeyPosition position = std::max<KeyPosition>(first, 1);
  while (entries_.count(EntryKey{position}) != 0 || entries_.count(EntryKey{std::to_string(position)}) != 0) {
    ++position;
  }
  return position;
}

std::vector<std::string> KeyList::names() const {
  std::set<std::string_view> distinct;
  for (const auto& [key, name] : entries_) distinct.insert(name);
  return {distinct.begin(), distinct.end()};
}

}  // namespace veyrol::store
