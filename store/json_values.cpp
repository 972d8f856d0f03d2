#include "store/json_values.h"

#include "base/console.h"

#include <cmath>
#include <cstdint>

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

constexpr double kInt64Low = -9223372036854775808.0;  // -2^63, exactly representable
constexpr double kInt64High = 9223372036854775808.0;  // 2^63, first value out of range

}  // namespace

nlohmann::json emptyRecord() {
  nlohmann::json record = nlohmann::json::object();
  record[std::string(kDefaultsMember)] = nlohmann::json::object();
  return record;
}

std::optional<nlohmann::json> decodeRecord(std::string_view bytes) {
  if (!plausibleJsonText(bytes, kMaxNesting)) return std::nullopt;
  try {
    nlohmann::json record = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr,
                                                  /*allow_exceptions=*/false);
    if (!record.is_object()) return std::nullopt;  // also the "discarded" value of a failed parse
    return record;
  } catch (...) {
    return std::nullopt;
  }
}

std::string encodeRecord(const nlohmann::json& record) {
  return record.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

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
