#include "store/notebook_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace veyrol::store {

std::size_t NotebookCache::lowerBoundAt(std::string_view name) const {
  const auto at = std::partition_point(order_.begin(), order_.end(), [&](Id id) { return this->name(id) < name; });
  return static_cast<std::size_t>(at - order_.begin());
}

NotebookCache::const_iterator NotebookCache::lower_bound(std::string_view name) const {
  return {this, lowerBoundAt(name)};
}

NotebookCache::const_iterator NotebookCache::find(std::string_view name) const {
  const std::size_t at = lowerBoundAt(name);
  return at != order_.size() && this->name(order_[at]) == name ? const_iterator{this, at} : end();
}

CachedValue NotebookCache::at(std::string_view name) const {
  const auto found = find(name);
  if (found == end()) throw std::out_of_range("no cached value under this name");
  return value(found.id());
}

CachedValue NotebookCache::value(Id id) const {
  const Slot& slot = slots_[id];
  switch (slot.kind) {
    case Kind::Text: return nlohmann::json(std::string(textAt(slot.valueAt, slot.valueLength)));
    case Kind::LongText: return nlohmann::json(longTexts_[slot.valueAt]);
    case Kind::Json: return others_[slot.valueAt];
    case Kind::KeyListLink: break;
  }
  return KeyListLink{};
}

std::optional<std::string_view> NotebookCache::text(Id id) const {
  const Slot& slot = slots_[id];
  if (slot.kind == Kind::Text) return textAt(slot.valueAt, slot.valueLength);
  if (slot.kind == Kind::LongText) return longTexts_[slot.valueAt];
  return std::nullopt;
}

std::uint32_t NotebookCache::addText(std::string_view text) {
  // Offsets are 32 bits: far past any file the store reads.
  if (texts_.size() + text.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("notebook texts past 4 GB");
  const auto at = static_cast<std::uint32_t>(texts_.size());
  texts_.append(text);
  return at;
}

NotebookCache::Id NotebookCache::insert_or_assign(std::string_view name, CachedValue value) {
  const bool last = order_.empty() || this->name(order_.back()) < name;
  const std::size_t at = last ? order_.size() : lowerBoundAt(name);
  if (at != order_.size() && this->name(order_[at]) == name) {
    setValue(slots_[order_[at]], std::move(value));
    return order_[at];
  }
  if (slots_.size() >= std::numeric_limits<Id>::max()) throw std::length_error("notebook past its entry count");
  Slot slot;
  slot.nameLength = static_cast<std::uint32_t>(name.size());
  slot.nameAt = addText(name);
  const auto id = static_cast<Id>(slots_.size());
  // In the list before its value is set: a rebuild of the block moves only listed entries' texts.
  slots_.push_back(slot);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), id);
  setValue(slots_[id], std::move(value));
  return id;
}

void NotebookCache::setValue(Slot& slot, CachedValue&& value) {
  // What the entry held before goes; a value of the same kind reuses its room.
  const auto release = [&] {
    switch (slot.kind) {
      case Kind::Text: unusedTextBytes_ += slot.valueLength; break;
      case Kind::LongText: std::string().swap(longTexts_[slot.valueAt]); break;
      case Kind::Json: others_[slot.valueAt] = nullptr; break;
      case Kind::KeyListLink: break;
    }
  };
  auto* json = std::get_if<nlohmann::json>(&value);
  if (!json) {
    release();
    slot.kind = Kind::KeyListLink;
    return;
  }
  if (json->is_string()) {
    std::string& text = json->get_ref<std::string&>();
    if (text.size() <= kShortText) {
      if (slot.kind == Kind::Text && text.size() <= slot.valueLength) {
        std::memcpy(texts_.data() + slot.valueAt, text.data(), text.size());
        unusedTextBytes_ += slot.valueLength - text.size();
      } else {
        release();
        slot.valueAt = addText(text);
        slot.kind = Kind::Text;
      }
      slot.valueLength = static_cast<std::uint32_t>(text.size());
      dropUnusedTexts();
      return;
    }
    if (slot.kind != Kind::LongText) {
      release();
      slot.valueAt = static_cast<std::uint32_t>(longTexts_.size());
      longTexts_.emplace_back();
      slot.kind = Kind::LongText;
    }
    longTexts_[slot.valueAt] = std::move(text);
    slot.valueLength = 0;
    return;
  }
  if (slot.kind != Kind::Json) {
    release();
    slot.valueAt = static_cast<std::uint32_t>(others_.size());
    others_.emplace_back();
    slot.kind = Kind::Json;
  }
  others_[slot.valueAt] = std::move(*json);
  slot.valueLength = 0;
}

void NotebookCache::dropUnusedTexts() {
  if (unusedTextBytes_ < 65536 || unusedTextBytes_ < texts_.size() / 2) return;
  std::string texts;
  texts.reserve(texts_.size() - unusedTextBytes_);
  const auto move = [&](std::uint32_t& at, std::uint32_t length) {
    const std::string_view text = textAt(at, length);
    at = static_cast<std::uint32_t>(texts.size());
    texts.append(text);
  };
  for (Slot& slot : slots_) {
    move(slot.nameAt, slot.nameLength);
    if (slot.kind == Kind::Text) move(slot.valueAt, slot.valueLength);
  }
  texts_ = std::move(texts);
  unusedTextBytes_ = 0;
}

void NotebookCache::shrinkToFit() {
  slots_.shrink_to_fit();
  order_.shrink_to_fit();
  texts_.shrink_to_fit();
}

bool NotebookCache::operator==(const NotebookCache& other) const {
  return std::equal(order_.begin(), order_.end(), other.order_.begin(), other.order_.end(), [&](Id a, Id b) {
    return name(a) == other.name(b) && value(a) == other.value(b);
  });
}

}  // namespace veyrol::store
