#pragma once
// The notebook's cache of values: key name to the value as stored in data.json, sorted by name.
//
// A notebook holds up to hundreds of thousands of short texts, so the names and the short text
// values lie in one block of text, an entry is a few offsets into it, and the order by name is
// a list of entry handles. Long texts keep a string each (replacing one copies it once, not the
// block), and the rare value that is not a text keeps its JSON.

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

// Stands in the cache for the notebook's own key list (the cache entry "keys"), so the cache
// never holds a second, stale copy of it. Resolve it through the notebook that holds the cache.
struct KeyListLink {
  bool operator==(const KeyListLink&) const = default;
};

// A cached value: the value as stored in data.json (a text, for every key the app adds), or the
// link to the key list.
using CachedValue = std::variant<nlohmann::json, KeyListLink>;

class NotebookCache {
 public:
  // An entry's handle: it names the same entry for as long as the cache lives, whatever is
  // added or replaced.
  using Id = std::uint32_t;
  using value_type = std::pair<std::string, CachedValue>;

  // Walks the entries in the order of their names; reading one makes its (name, value) pair.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = NotebookCache::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    const_iterator() = default;
    value_type operator*() const { return {std::string(cache_->name(id())), cache_->value(id())}; }
    Id id() const { return cache_->order_[at_]; }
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
    friend class NotebookCache;
    const_iterator(const NotebookCache* cache, std::size_t at) : cache_(cache), at_(at) {}
    const NotebookCache* cache_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  // What `cache[name] = value` assigns through.
  class Assignment {
   public:
    Assignment& operator=(CachedValue value) {
      cache_.insert_or_assign(name_, std::move(value));
      return *this;
    }

   private:
    friend class NotebookCache;
    Assignment(NotebookCache& cache, std::string name) : cache_(cache), name_(std::move(name)) {}
    NotebookCache& cache_;
    std::string name_;
  };

  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, order_.size()}; }
  std::size_t size() const noexcept { return order_.size(); }
  bool empty() const noexcept { return order_.empty(); }

  const_iterator find(std::string_view name) const;
  const_iterator lower_bound(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  // The value under `name`; throws std::out_of_range when there is none.
  CachedValue at(std::string_view name) const;

  // Sets the value under `name`, adding the entry if there is none; answers its handle. A name
  // after every other (a sorted walk fills the cache so) goes last without a search.
  Id insert_or_assign(std::string_view name, CachedValue value);
  Assignment operator[](std::string_view name) { return {*this, std::string(name)}; }

  std::string_view name(Id id) const { return textAt(slots_[id].nameAt, slots_[id].nameLength); }
  CachedValue value(Id id) const;
  bool isKeyListLink(Id id) const { return slots_[id].kind == Kind::KeyListLink; }
  // The value when it is a text.
  std::optional<std::string_view> text(Id id) const;

  // Hands back the room that growing left unused (once a start-up fill is done).
  void shrinkToFit();

  // Equal names and values, however they are laid out.
  bool operator==(const NotebookCache& other) const;

 private:
  enum class Kind : std::uint8_t { Text, LongText, Json, KeyListLink };
  // Texts up to this long live in the block.
  static constexpr std::size_t kShortText = 256;

  struct Slot {
    std::uint32_t nameAt = 0, nameLength = 0;
    // Text: offset and length in the block; LongText, Json: the place in their own list.
    std::uint32_t valueAt = 0, valueLength = 0;
    Kind kind = Kind::KeyListLink;
  };

  std::string_view textAt(std::uint32_t at, std::uint32_t length) const { return {texts_.data() + at, length}; }
  std::uint32_t addText(std::string_view text);
  std::size_t lowerBoundAt(std::string_view name) const;
  void setValue(Slot& slot, CachedValue&& value);
  // Texts left behind by replaced values are dropped once they are most of the block.
  void dropUnusedTexts();

  std::vector<Slot> slots_;  // in the order the entries came; an entry's handle is its place
  std::vector<Id> order_;    // by name
  std::string texts_;
  std::vector<std::string> longTexts_;
  std::vector<nlohmann::json> others_;
  std::size_t unusedTextBytes_ = 0;
};

}  // namespace veyrol::store
