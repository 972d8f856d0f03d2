#include "store/key_list.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

namespace veyrol::store {

KeyEntries::value_type KeyEntries::entryAt(std::size_t at) const {
  const Slot& slot = slots_[at];
  EntryKey key = slot.isPosition() ? EntryKey{slot.position()} : EntryKey{std::string(keyText(slot))};
  return {std::move(key), std::string(name(slot))};
}

bool KeyEntries::before(const Slot& slot, const EntryKey& key) const {
  if (const auto* position = std::get_if<KeyPosition>(&key)) return slot.isPosition() && slot.position() < *position;
  return slot.isPosition() || keyText(slot) < std::string_view(std::get<std::string>(key));
}

bool KeyEntries::sameKey(const Slot& slot, const EntryKey& key) const {
  if (const auto* position = std::get_if<KeyPosition>(&key)) return slot.isPosition() && slot.position() == *position;
  return !slot.isPosition() && keyText(slot) == std::string_view(std::get<std::string>(key));
}

std::size_t KeyEntries::lowerBound(const EntryKey& key) const {
  const auto at = std::partition_point(slots_.begin(), slots_.end(), [&](const Slot& slot) { return before(slot, key); });
  return static_cast<std::size_t>(at - slots_.begin());
}

std::size_t KeyEntries::textsFrom() const {
  const auto at = std::partition_point(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.isPosition(); });
  return static_cast<std::size_t>(at - slots_.begin());
}

std::size_t KeyEntries::lowerBoundOfText(std::string_view text) const {
  const auto from = slots_.begin() + static_cast<std::ptrdiff_t>(textsFrom());
  const auto at = std::partition_point(from, slots_.end(), [&](const Slot& slot) { return keyText(slot) < text; });
  return static_cast<std::size_t>(at - slots_.begin());
}

KeyEntries::const_iterator KeyEntries::find(const EntryKey& key) const {
  const std::size_t at = lowerBound(key);
  return at != slots_.size() && sameKey(slots_[at], key) ? const_iterator{this, at} : end();
}

std::uint32_t KeyEntries::addText(std::string_view text) {
  // Offsets are 32 bits: far past any file the store reads.
  if (texts_.size() + text.size() >= std::numeric_limits<std::uint32_t>::max() ||
      text.size() >= std::numeric_limits<std::int32_t>::max())
    throw std::length_error("key list texts past 4 GB");
  const auto at = static_cast<std::uint32_t>(texts_.size());
  texts_.append(text);
  return at;
}

KeyEntries::Slot KeyEntries::makeTextSlot(std::string_view key, std::string_view name) {
  Slot slot;
  const std::uint32_t keyAt = addText(key);
  slot.setKeyText(keyAt, static_cast<std::uint32_t>(key.size()));
  slot.setName(key == name ? keyAt : addText(name), static_cast<std::uint32_t>(name.size()));
  return slot;
}

KeyEntries::Slot KeyEntries::makeSlot(const EntryKey& key, std::string_view name) {
  if (const auto* text = std::get_if<std::string>(&key)) return makeTextSlot(*text, name);
  Slot slot;
  slot.setPosition(std::get<KeyPosition>(key));
  slot.setName(addText(name), static_cast<std::uint32_t>(name.size()));
  return slot;
}

void KeyEntries::setName(Slot& slot, std::string_view name) {
  if (this->name(slot) == name) return;
  if (!slot.nameSharesKey()) unusedTextBytes_ += slot.nameLength();
  const auto length = static_cast<std::uint32_t>(name.size());
  if (!slot.isPosition() && keyText(slot) == name) {
    slot.setName(slot.keyAt(), length);
  } else {
    slot.setName(addText(name), length);
  }
  dropUnusedTexts();
}

void KeyEntries::dropUnusedTexts() {
  if (unusedTextBytes_ < 4096 || unusedTextBytes_ < texts_.size() / 2) return;
  std::string texts;
  texts.reserve(texts_.size() - unusedTextBytes_);
  for (Slot& slot : slots_) {
    const std::string_view oldName = name(slot);
    const bool shared = slot.nameSharesKey();
    if (!slot.isPosition()) {
      const std::string_view key = keyText(slot);
      slot.setKeyText(static_cast<std::uint32_t>(texts.size()), slot.keyLength());
      texts.append(key);
    }
    if (shared) {
      slot.setName(slot.keyAt(), slot.nameLength());
    } else {
      slot.setName(static_cast<std::uint32_t>(texts.size()), slot.nameLength());
      texts.append(oldName);
    }
  }
  texts_ = std::move(texts);
  unusedTextBytes_ = 0;
}

void KeyEntries::reserve(std::size_t entries, std::size_t textBytes) {
  slots_.reserve(entries);
  texts_.reserve(textBytes);
}

void KeyEntries::emplace(EntryKey key, std::string name) {
  const std::size_t at = lowerBound(key);
  if (at != slots_.size() && sameKey(slots_[at], key)) return;
  slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), makeSlot(key, name));
}

bool KeyEntries::operator==(const KeyEntries& other) const {
  return std::equal(slots_.begin(), slots_.end(), other.slots_.begin(), other.slots_.end(),
                    [&](const Slot& a, const Slot& b) {
                      if (a.isPosition() != b.isPosition()) return false;
                      if (a.isPosition() ? a.position() != b.position() : keyText(a) != other.keyText(b)) return false;
                      return name(a) == other.name(b);
                    });
}

KeyList KeyList::withSampleKey() {
  KeyList list;
  list.setEntry(KeyPosition{1}, "sample Key");
  return list;
}

namespace {

// Both forms of the list into entries, in the order of their entry keys (array positions
// ascend; object members come in the order of their names, which is the order of text keys):
// each entry goes last.
bool fillEntries(const nlohmann::json& list, auto&& reserve, auto&& addPosition, auto&& addText) {
  std::size_t textBytes = 0;
  if (list.is_array()) {
    for (const auto& name : list)
      if (name.is_string()) textBytes += name.get_ref<const std::string&>().size();
    reserve(list.size(), textBytes);
    KeyPosition position = 0;
    for (const auto& name : list) {
      ++position;
      if (name.is_string()) addPosition(position, name.get_ref<const std::string&>());
    }
    return true;
  }
  if (list.is_object()) {
    for (const auto& member : list.items()) {
      if (!member.value().is_string()) continue;
      const auto& text = member.value().get_ref<const std::string&>();
      textBytes += member.key().size() + (member.key() == text ? 0 : text.size());
    }
    reserve(list.size(), textBytes);
    for (const auto& member : list.items())
      if (member.value().is_string()) addText(member.key(), member.value().get_ref<const std::string&>());
    return true;
  }
  return false;
}

}  // namespace

std::optional<KeyList> KeyList::fromJson(const nlohmann::json& list) {
  KeyList keys;
  KeyEntries& entries = keys.entries_;
  const bool read = fillEntries(
      list, [&](std::size_t count, std::size_t textBytes) { entries.reserve(count, textBytes); },
      [&](KeyPosition position, const std::string& name) { entries.slots_.push_back(entries.makeSlot(position, name)); },
      [&](const std::string& key, const std::string& name) {
        entries.slots_.push_back(entries.makeTextSlot(key, name));
      });
  if (!read) return std::nullopt;
  return keys;
}

std::optional<KeyList> KeyList::fromJson(nlohmann::json&& list) {
  // The texts are copied into the list's one block either way.
  return fromJson(static_cast<const nlohmann::json&>(list));
}

nlohmann::json KeyList::toJson() const {
  const auto& slots = entries_.slots_;
  // Positions sort first, so the list is exactly 1..n when the last entry key is the position n.
  const bool positionsOneToN =
      slots.empty() || (slots.back().isPosition() && slots.front().position() == 1 &&
                        slots.back().position() == static_cast<KeyPosition>(slots.size()));
  if (positionsOneToN) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& slot : slots) array.push_back(std::string(entries_.name(slot)));
    return array;
  }

  nlohmann::json object = nlohmann::json::object();
  KeyPosition highestPosition = 0;
  std::vector<std::string_view> displaced;  // names whose position's digits are taken by a text key
  for (const auto& slot : slots) {
    const std::string_view name = entries_.name(slot);
    if (!slot.isPosition()) {
      object[std::string(entries_.keyText(slot))] = std::string(name);
    } else {
      highestPosition = std::max(highestPosition, slot.position());
      if (entries_.count(EntryKey{std::to_string(slot.position())}) != 0) {
        displaced.push_back(name);
      } else {
        object[std::to_string(slot.position())] = std::string(name);
      }
    }
  }
  KeyPosition next = highestPosition;
  for (std::string_view name : displaced) {
    do {
      // Past the highest position there may be no number left: then from 1 up, where the
      // members already taken are skipped all the same.
      next = next == std::numeric_limits<KeyPosition>::max() ? 1 : next + 1;
    } while (object.contains(std::to_string(next)));
    object[std::to_string(next)] = std::string(name);
  }
  return object;
}

bool KeyList::containsName(std::string_view name) const {
  return std::any_of(entries_.slots_.begin(), entries_.slots_.end(),
                     [&](const auto& slot) { return entries_.name(slot) == name; });
}

void KeyList::setEntry(EntryKey key, std::string name) {
  auto& slots = entries_.slots_;
  const std::size_t at = entries_.lowerBound(key);
  if (at != slots.size() && entries_.sameKey(slots[at], key)) {
    entries_.setName(slots[at], name);
  } else {
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), entries_.makeSlot(key, name));
  }
}

void KeyList::setSelfEntries(const std::vector<std::string_view>& names) {
  auto& slots = entries_.slots_;
  // Text entry keys sort after every position, in the order of their texts: names in that
  // order meet their entries in one walk, and the new entries join in one merge.
  std::size_t at = entries_.textsFrom();
  std::vector<std::string_view> added;
  std::string_view previous;
  for (std::string_view name : names) {
    if (name < previous) at = entries_.lowerBoundOfText(name);  // out of order: the walk starts again there
    previous = name;
    while (at != slots.size() && entries_.keyText(slots[at]) < name) ++at;
    if (at != slots.size() && entries_.keyText(slots[at]) == name) {
      entries_.setName(slots[at], name);
      continue;
    }
    added.push_back(name);
  }
  if (added.empty()) return;
  std::sort(added.begin(), added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  // The names may lie in the list's own texts: each is copied before the block grows.
  std::vector<std::string> copies(added.begin(), added.end());
  const auto before = static_cast<std::ptrdiff_t>(slots.size());
  slots.reserve(slots.size() + copies.size());
  for (const std::string& name : copies) slots.push_back(entries_.makeTextSlot(name, name));
  std::inplace_merge(slots.begin(), slots.begin() + before, slots.end(),
                     [this](const KeyEntries::Slot& a, const KeyEntries::Slot& b) {
                       if (a.isPosition() || b.isPosition())
                         return a.isPosition() && (!b.isPosition() || a.position() < b.position());
                       return entries_.keyText(a) < entries_.keyText(b);
                     });
}

std::optional<std::string_view> KeyList::name(const EntryKey& key) const {
  const std::size_t at = entries_.lowerBound(key);
  if (at == entries_.slots_.size() || !entries_.sameKey(entries_.slots_[at], key)) return std::nullopt;
  return entries_.name(entries_.slots_[at]);
}

const std::string* KeyList::nameAt(const EntryKey& key) const {
  const auto found = name(key);
  if (!found) return nullptr;
  nameAtText_.assign(*found);
  return &nameAtText_;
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
  for (const auto& slot : entries_.slots_) distinct.insert(entries_.name(slot));
  return {distinct.begin(), distinct.end()};
}

}  // namespace veyrol::store
