// The notebook's key list from whatever JSON data.json holds under "keys", and the Data screen's
// changes to it. Reading never fails; the stored form always reads back with every entry and
// every name; a free position is free in both forms; and the texts in the input, taken as
// positions, may stand anywhere in the list.

#include "fuzz/store/fuzz_support.h"
#include "store/json_values.h"
#include "store/key_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;
using veyrol::store::EntryKey;
using veyrol::store::KeyList;
using veyrol::store::KeyPosition;
using veyrol::fuzz::require;

std::map<std::string, int> nameCounts(const KeyList& list) {
  std::map<std::string, int> counts;
  for (const auto& [key, name] : list.entries()) ++counts[name];
  return counts;
}

// The stored form reads back with the same entries, or, in the object form, as many entries
// under text keys with the same names.
void checkRoundTrip(const KeyList& list) {
  const json stored = list.toJson();
  require(stored.is_array() || stored.is_object(), "the stored form is a list or a record");
  require(stored.size() == list.entryCount(), "every entry has a member of its own");
  const auto back = KeyList::fromJson(stored);
  require(back.has_value(), "the stored form reads back");
  if (stored.is_array()) require(*back == list, "the list form reads back as it was");
  require(back->entryCount() == list.entryCount(), "no entry lost");
  require(nameCounts(*back) == nameCounts(list), "no name lost");
  // Stored again, it stays as it is.
  require(back->toJson() == stored || stored.is_array(), "the record form is stable");
}

void checkNames(const KeyList& list) {
  const std::vector<std::string> names = list.names();
  require(std::is_sorted(names.begin(), names.end()), "names sorted");
  require(std::adjacent_find(names.begin(), names.end()) == names.end(), "names distinct");
  for (const auto& name : names) require(list.containsName(name), "every name listed");
}

void checkFreePosition(const KeyList& list, KeyPosition first) {
  const KeyPosition free = list.firstFreePosition(first);
  require(free >= std::max<KeyPosition>(first, 1), "not before the first asked for");
  require(list.nameAt(EntryKey{free}) == nullptr, "free as a position");
  require(list.nameAt(EntryKey{std::to_string(free)}) == nullptr, "free as digits");
}

// Positions written in the input's texts, the way a damaged list could suggest them.
std::vector<KeyPosition> positionsIn(const json& value) {
  std::vector<KeyPosition> positions;
  auto consider = [&](std::string_view text) {
    KeyPosition position = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), position);
    if (ec == std::errc{} && end == text.data() + text.size()) positions.push_back(position);
  };
  if (value.is_object()) {
    for (const auto& [key, element] : value.items()) consider(key);
  }
  if (value.is_structured()) {
    for (const auto& element : value) {
      if (element.is_string()) consider(element.get_ref<const std::string&>());
    }
  }
  return positions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Whatever the key list member holds, as the store would decode it.
  const auto decoded = veyrol::store::decodeRecord("{\"keys\":" + std::string(bytes) + "}");
  if (!decoded) return 0;
  const json& stored = decoded->at("keys");

  const auto list = KeyList::fromJson(stored);
  require(list.has_value() == stored.is_structured(), "a list or record reads, nothing else");
  if (!list) return 0;
  require(list->entryCount() <= stored.size(), "an entry per element at most");
  checkRoundTrip(*list);
  checkNames(*list);

  // The Data screen's changes: after a visit every name is listed under itself too, and a new
  // key goes to the first free position past the count.
  KeyList changed = *list;
  for (const auto& name : list->names()) changed.setEntry(EntryKey{name}, name);
  const KeyPosition next = changed.firstFreePosition(static_cast<KeyPosition>(changed.entryCount()) + 1);
  checkFreePosition(changed, static_cast<KeyPosition>(changed.entryCount()) + 1);
  changed.setEntry(next, "added");
  require(changed.containsName("added"), "the added key is listed");
  checkRoundTrip(changed);

  // Positions anywhere, as far as the input suggests them.
  for (const KeyPosition position : positionsIn(stored)) {
    checkFreePosition(changed, std::min<KeyPosition>(position, KeyPosition{1} << 40));
    changed.setEntry(position, "at " + std::to_string(position));
  }
  checkRoundTrip(changed);
  checkNames(changed);
  return 0;
}
