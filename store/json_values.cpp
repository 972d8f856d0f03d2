#include "store/json_values.h"

#include "base/console.h"
#include "base/text_chars.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace veyrol::store {

namespace {

// Counts the bracket depth of JSON text without decoding it, skipping brackets inside strings.
// Also refuses any NUL byte: the decoder would take it for the end of the text and silently drop
// whatever follows (a torn write often leaves a tail of zeros). Other malformed text may slip
// through; the decoder rejects it afterwards.
bool plausibleJsonText(std::string_view bytes, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0') return false;
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

// Builds the tree from the parser's events, as the library's own parse would, but gives up as
// soon as the text holds more values than allowed, so memory stays bounded by the count.
class BoundedTreeBuilder {
 public:
  using json = nlohmann::json;

  explicit BoundedTreeBuilder(std::size_t maxValues) : valuesLeft_(maxValues) {}

  bool null() { return place(nullptr) != nullptr; }
  bool boolean(bool value) { return place(value) != nullptr; }
  bool number_integer(json::number_integer_t value) { return place(value) != nullptr; }
  bool number_unsigned(json::number_unsigned_t value) { return place(value) != nullptr; }
  bool number_float(json::number_float_t value, const json::string_t&) { return place(value) != nullptr; }
  bool string(json::string_t& value) { return place(std::move(value)) != nullptr; }
  bool binary(json::binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    // The app writes its members in name order, so a member usually goes last, without a
    // search. A repeated name keeps its last value, as the library's parse does.
    json::object_t& members = open_.back()->get_ref<json::object_t&>();
    if (members.empty() || members.rbegin()->first < name) {
      member_ = &members.emplace_hint(members.end(), std::move(name), nullptr)->second;
    } else {
      member_ = &members[std::move(name)];
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool tooManyValues() const { return tooManyValues_; }
  json& root() { return root_; }

 private:
  // Puts `value` where the text has it; answers where it now is, or nullptr past the bound.
  json* place(json value) {
    if (valuesLeft_ == 0) {
      tooManyValues_ = true;
      return nullptr;
    }
    --valuesLeft_;
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      // Only the innermost open container grows, so the pointers to the outer ones stay valid.
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool open(json container) {
    json* placed = place(std::move(container));
    if (placed == nullptr) return false;
    open_.push_back(placed);
    return true;
  }
  bool close() {
    if (open_.empty()) return false;
    open_.pop_back();
    return true;
  }

  std::size_t valuesLeft_;
  bool tooManyValues_ = false;
  json root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
};

// Well-formed UTF-8 as the Unicode standard defines it (no overlong forms, no surrogates, nothing
// past U+10FFFF): what the library writes unchanged.
bool isUtf8(std::string_view text) {
  const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = byte + text.size();
  while (byte < end) {
    const unsigned char lead = *byte++;
    if (lead < 0x80) continue;
    int following = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
      following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      following = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      following = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end - byte < following) return false;
    if (*byte < low || *byte > high) return false;
    for (int i = 1; i < following; ++i) {
      if (byte[i] < 0x80 || byte[i] > 0xBF) return false;
    }
    byte += following;
  }
  return true;
}

// Whether every text in `value`, member names included, is UTF-8. The caller must have checked
// the nesting.
bool textIsUtf8(const nlohmann::json& value) {
  if (value.is_string()) return isUtf8(value.get_ref<const std::string&>());
  if (value.is_object()) {
    for (const auto& [name, element] : value.items()) {
      if (!isUtf8(name) || !textIsUtf8(element)) return false;
    }
    return true;
  }
  if (value.is_array()) {
    for (const auto& element : value) {
      if (!textIsUtf8(element)) return false;
    }
  }
  return true;
}

// The text with every byte that starts no well-formed character replaced by U+FFFD, as the
// encoder writes such text.
std::string repairedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = wellFormedLength(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

bool countWithin(const nlohmann::json& value, std::size_t& left) {
  if (left == 0) return false;
  --left;
  if (value.is_structured())
    for (const auto& element : value)
      if (!countWithin(element, left)) return false;
  return true;
}

constexpr double kInt64Low = -9223372036854775808.0;  // -2^63, exactly representable
constexpr double kInt64High = 9223372036854775808.0;  // 2^63, first value out of range

}  // namespace

nlohmann::json emptyRecord() {
  nlohmann::json record = nlohmann::json::object();
  record[std::string(kDefaultsMember)] = nlohmann::json::object();
  return record;
}

DecodedRecord decodeRecordBounded(std::string_view text, std::size_t maxValues) {
  DecodedRecord decoded;
  if (!plausibleJsonText(text, kMaxNesting)) return decoded;
  try {
    // One bad byte in one value must not cost the whole file: it reads as U+FFFD, and the
    // caller says so. The copy is made only for such a file.
    std::string repaired;
    std::string_view bytes = text;
    if (!isUtf8(text)) {
      repaired = repairedUtf8(text);
      bytes = repaired;
      decoded.repaired = true;
    }
    BoundedTreeBuilder builder(maxValues);
    const bool parsed = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder);
    if (builder.tooManyValues()) {
      decoded.outcome = DecodedRecord::Outcome::TooManyValues;
      if (builder.root().is_object()) decoded.record = std::move(builder.root());
    } else if (parsed && builder.root().is_object()) {
      decoded.outcome = DecodedRecord::Outcome::Decoded;
      decoded.record = std::move(builder.root());
    }
  } catch (...) {
    // Out of memory, say: not decoded.
  }
  return decoded;
}

std::optional<nlohmann::json> decodeRecord(std::string_view bytes, std::size_t maxValues) {
  DecodedRecord decoded = decodeRecordBounded(bytes, maxValues);
  if (decoded.outcome != DecodedRecord::Outcome::Decoded) return std::nullopt;
  return std::move(decoded.record);
}

std::string encodeRecord(const nlohmann::json& record) {
  return record.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

bool valuesWithin(const nlohmann::json& value, std::size_t limit) { return countWithin(value, limit); }

const nlohmann::json* defaultsOf(const nlohmann::json& record) {
  if (!record.is_object()) return nullptr;
  const auto found = record.find(kDefaultsMember);
  if (found == record.end() || !found->is_object()) return nullptr;
  return &*found;
}

nlohmann::json valueWithDefault(const nlohmann::json& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  const auto stored = record.find(key);
  if (stored != record.end() && !stored->is_null()) return *stored;
  const nlohmann::json* defaults = defaultsOf(record);
  if (defaults == nullptr) return nullptr;
  const auto fallback = defaults->find(key);
  if (fallback == defaults->end() || fallback->is_null()) return nullptr;
  if (fallback->is_boolean() && !fallback->get<bool>()) return nullptr;
  return *fallback;
}

bool nestingWithin(const nlohmann::json& value, int limit) {
  if (!value.is_structured()) return true;
  if (limit <= 0) return false;
  for (const auto& element : value) {
    if (!nestingWithin(element, limit - 1)) return false;
  }
  return true;
}

void normaliseNumbers(nlohmann::json& value) {
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::isfinite(number) && std::trunc(number) == number && number >= kInt64Low &&
        number < kInt64High) {
      value = static_cast<std::int64_t>(number);
    }
    return;
  }
  if (value.is_structured()) {
    for (auto& element : value) normaliseNumbers(element);
  }
}

void repairText(nlohmann::json& value) {
  if (!textIsUtf8(value)) value = nlohmann::json::parse(encodeRecord(value));
}

std::string valueText(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return numberText(value.get<double>());
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return "";
    default:
      if (!nestingWithin(value, kMaxNesting)) return "";
      return encodeRecord(value);
  }
}

}  // namespace veyrol::store
