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
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veyrol::store {

using KeyPosition = std::int64_t;
using EntryKey = std::variant<KeyPosition, std::string>;

// The entries sorted by entry key (positions before texts, in numeric order). A notebook's list
// holds two entries for each key the owner added, so an entry is a few offsets into one block of
// text, and an entry whose text key is its own name keeps that text once. Reading an entry makes
// its (entry key, name) pair.
class KeyEntries {
 public:
  using value_type = std::pair<EntryKey, std::string>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = KeyEntries::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    const_iterator() = default;
    value_type operator*() const { return entries_->entryAt(at_); }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    friend class KeyEntries;
    const_iterator(const KeyEntries* entries, std::size_t at) : entries_(entries), at_(at) {}
    const KeyEntries* entries_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, slots_.size()}; }
  std::size_t size() const noexcept { return slots_.size(); }
  bool empty() const noexcept { return slots_.empty(); }

  const_iterator find(const EntryKey& key) const;
  std::size_t count(const EntryKey& key) const { return find(key) == end() ? 0 : 1; }

  // Adds the entry unless one has this key already.
  void emplace(EntryKey key, std::string name);

  // Equal entries, however their texts are laid out.
  bool operator==(const KeyEntries& other) const;

 private:
  friend class KeyList;
  // 16 bytes: a position, or where the text key lies in the block; and where the name lies.
  class Slot {
   public:
    bool isPosition() const { return (nameLength_ & kTextKey) == 0; }
    KeyPosition position() const { return static_cast<KeyPosition>(key_); }
    std::uint32_t keyAt() const { return static_cast<std::uint32_t>(key_ >> 32); }
    std::uint32_t keyLength() const { return static_cast<std::uint32_t>(key_); }
    std::uint32_t nameAt() const { return nameAt_; }
    std::uint32_t nameLength() const { return nameLength_ & ~kTextKey; }
    void setPosition(KeyPosition position) {
      key_ = static_cast<std::uint64_t>(position);
      nameLength_ &= ~kTextKey;
    }
    void setKeyText(std::uint32_t at, std::uint32_t length) {
      key_ = std::uint64_t{at} << 32 | length;
      nameLength_ |= kTextKey;
    }
    void setName(std::uint32_t at, std::uint32_t length) {
      nameAt_ = at;
      nameLength_ = (nameLength_ & kTextKey) | length;
    }
    // The name is the key's own text (not merely a text that starts where the key's does).
    bool nameSharesKey() const { return !isPosition() && nameAt_ == keyAt() && nameLength() == keyLength(); }

   private:
    static constexpr std::uint32_t kTextKey = 0x80000000u;
    std::uint64_t key_ = 0;
    std::uint32_t nameAt_ = 0, nameLength_ = 0;
  };

  value_type entryAt(std::size_t at) const;
  std::string_view keyText(const Slot& slot) const { return {texts_.data() + slot.keyAt(), slot.keyLength()}; }
  std::string_view name(const Slot& slot) const { return {texts_.data() + slot.nameAt(), slot.nameLength()}; }
  bool before(const Slot& slot, const EntryKey& key) const;
  bool sameKey(const Slot& slot, const EntryKey& key) const;
  std::size_t lowerBound(const EntryKey& key) const;
  std::size_t lowerBoundOfText(std::string_view text) const;
  // The first entry with a text key (every position sorts before it).
  std::size_t textsFrom() const;
  std::uint32_t addText(std::string_view text);
  Slot makeSlot(const EntryKey& key, std::string_view name);
  Slot makeTextSlot(std::string_view key, std::string_view name);
  void setName(Slot& slot, std::string_view name);
  void reserve(std::size_t entries, std::size_t textBytes);
  // Texts left behind by renamed entries are dropped once they are most of the block.
  void dropUnusedTexts();

  std::vector<Slot> slots_;
  std::string texts_;
  std::size_t unusedTextBytes_ = 0;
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

  // The name under this entry key, if any.
  std::optional<std::string_view> name(const EntryKey& key) const;
  // The same as a text, or nullptr; the text stays as it is until the next call.
  const std::string* nameAt(const EntryKey& key) const;

  // The first position from `first` on that is free both as a position and, written as digits,
  // as a text entry key, so that the object form can hold it beside every other entry.
  KeyPosition firstFreePosition(KeyPosition first) const;

  // Calls `visit` with each entry's name, in the order of the entries; the texts stay as they
  // are until the list changes.
  template <typename Visit>
  void forEachName(Visit&& visit) const {
    for (const auto& slot : entries_.slots_) visit(entries_.name(slot));
  }

  // Every distinct name, sorted.
  std::vector<std::string> names() const;

  bool operator==(const KeyList& other) const { return entries_ == other.entries_; }

 private:
  Entries entries_;
  mutable std::string nameAtText_;
};

}  // namespace veyrol::store
