#include "store/key_list.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>

namespace veyrol::store {

namespace {

bool keyBefore(const KeyEntries::value_type& entry, const EntryKey& key) { return entry.first < key; }

}  // namespace

std::vector<KeyEntries::value_type>::iterator KeyEntries::lowerBound(const EntryKey& key) {
  return std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
}

KeyEntries::const_iterator KeyEntries::find(const EntryKey& key) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
  return at != entries_.end() && at->first == key ? at : entries_.end();
}

void KeyEntries::emplace(EntryKey key, std::string name) {
  const auto at = lowerBound(key);
  if (at != entries_.end() && at->first == key) return;
  entries_.emplace(at, std::move(key), std::move(name));
}

KeyList KeyList::withSampleKey() {
  KeyList list;
  list.setEntry(KeyPosition{1}, "sample Key");
  return list;
}

namespace {

// Both forms of the list into entries, in the order of their entry keys; `takeName` makes the
// stored name from a text element.
template <typename List, typename TakeName>
std::optional<std::vector<KeyEntries::value_type>> entriesOf(List& list, TakeName takeName) {
  std::vector<KeyEntries::value_type> entries;
  if (list.is_array()) {
    entries.reserve(list.size());
    KeyPosition position = 0;
    for (auto& name : list) {
      ++position;
      if (name.is_string()) entries.emplace_back(position, takeName(name));
    }
    return entries;
  }
  if (list.is_object()) {
    entries.reserve(list.size());
    // Members come in the order of their names, which is the order of text entry keys.
    for (auto&& member : list.items()) {
      if (member.value().is_string()) entries.emplace_back(member.key(), takeName(member.value()));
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
  keys.entries_.entries_ = std::move(*entries);
  return keys;
}

std::optional<KeyList> KeyList::fromJson(nlohmann::json&& list) {
  auto entries =
      entriesOf(list, [](nlohmann::json& name) { return std::move(name.get_ref<std::string&>()); });
  if (!entries) return std::nullopt;
  KeyList keys;
  keys.entries_.entries_ = std::move(*entries);
  return keys;
}

nlohmann::json KeyList::toJson() const {
  // Positions sort first, so the list is exactly 1..n when the last entry key is the position n.
  const auto* lastPosition =
      entries_.empty() ? nullptr : std::get_if<KeyPosition>(&std::prev(entries_.end())->first);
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

void KeyList::setEntry(EntryKey key, std::string name) {
  auto& list = entries_.entries_;
  const auto at = entries_.lowerBound(key);
  if (at != list.end() && at->first == key) {
    at->second = std::move(name);
  } else {
    list.emplace(at, std::move(key), std::move(name));
  }
}

void KeyList::setSelfEntries(const std::vector<std::string_view>& names) {
  auto& list = entries_.entries_;
  // Text entry keys sort after every position, in the order of their texts: names in that
  // order meet their entries in one walk, and the new entries join in one merge.
  const auto textsFrom = static_cast<std::size_t>(entries_.lowerBound(EntryKey{std::string()}) - list.begin());
  std::size_t at = textsFrom;
  std::vector<KeyEntries::value_type> added;
  std::string_view previous;
  for (std::string_view name : names) {
    if (name < previous) {  // out of order: the walk starts again where this name belongs
      at = textsFrom + static_cast<std::size_t>(
                           std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(textsFrom), list.end(), name,
                                            [](const KeyEntries::value_type& entry, std::string_view text) {
                                              return std::get<std::string>(entry.first) < text;
                                            }) -
                           (list.begin() + static_cast<std::ptrdiff_t>(textsFrom)));
    }
    previous = name;
    while (at != list.size() && std::get<std::string>(list[at].first) < name) ++at;
    if (at != list.size() && std::get<std::string>(list[at].first) == name) {
      if (list[at].second != name) list[at].second = std::string(name);
      continue;
    }
    added.emplace_back(std::string(name), std::string(name));
  }
  if (added.empty()) return;
  const auto byKey = [](const KeyEntries::value_type& a, const KeyEntries::value_type& b) { return a.first < b.first; };
  std::sort(added.begin(), added.end(), byKey);
  added.erase(std::unique(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              added.end());
  const auto before = static_cast<std::ptrdiff_t>(list.size());
  list.insert(list.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  std::inplace_merge(list.begin(), list.begin() + before, list.end(), byKey);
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
