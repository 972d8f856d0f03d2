#pragma once
// How store records become bytes and back, and the rules that every reader of a record shares.
// Nothing here touches the file system.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veyrol::store {

// The member of every store file that holds the registered defaults.
inline constexpr std::string_view kDefaultsMember = "defaults";

// Deepest nesting of arrays and objects a store file may hold, the top-level object counting as
// one. Deeper documents are refused on reading (the JSON library recurses when it copies,
// compares or encodes a value, so a hostile depth would overflow the stack) and never written.
inline constexpr int kMaxNesting = 512;

// Most values (texts, numbers, booleans, nulls, lists and records, each counting one) a store
// file may hold. Decoded, a value costs far more than its text (a "[]" of two bytes becomes some
// sixty bytes of tree), so without a bound a few tens of MB of small values would take gigabytes
// to decode. A notebook entry is two values (its name in the key list and its value), so the
// bound sits far above any notebook the owner keeps (4 000 000 entries, some 170 MB in the app's
// format), and the store refuses to write a file past it: what the app writes, it can read.
inline constexpr std::size_t kMaxValues = 8'000'000;

// The record of a file that is missing or does not decode: no stored values, no defaults.
nlohmann::json emptyRecord();

// Decodes the bytes of a store file. Answers nothing unless they are a JSON object no deeper than
// kMaxNesting, with every number representable, of at most `maxValues` values. Bytes that are not
// UTF-8 are read as U+FFFD (see DecodedRecord::repaired).
std::optional<nlohmann::json> decodeRecord(std::string_view bytes, std::size_t maxValues = kMaxValues);

// The same, telling why nothing was decoded.
struct DecodedRecord {
  enum class Outcome {
    Decoded,        // `record` holds the object
    Malformed,      // not a store record
    TooManyValues,  // more than the bound allows: the decoding stopped there, and `record` holds
                    // what came before (when the text is a record), its open lists and records
                    // closed where the bound was met
  };
  Outcome outcome = Outcome::Malformed;
  nlohmann::json record;
  bool repaired = false;  // bytes that are not UTF-8 were read as U+FFFD
};
DecodedRecord decodeRecordBounded(std::string_view bytes, std::size_t maxValues = kMaxValues);

// Compact JSON, UTF-8 kept as is. Text that is not valid UTF-8 (only a caller can hand us such
// text; decoded records are always valid) is written with U+FFFD in place of the bad bytes.
std::string encodeRecord(const nlohmann::json& record);

// Whether `value` holds at most `limit` values (counted as the decoder counts them); stops
// counting past the limit. The caller must have checked the nesting first.
bool valuesWithin(const nlohmann::json& value, std::size_t limit);

// The defaults record of a decoded record, or nullptr when it has none that is an object.
const nlohmann::json* defaultsOf(const nlohmann::json& record);

// What a read of `key` answers: the stored member unless it is missing or null, else the
// registered default unless that is missing, null or the boolean false, else null (nothing).
nlohmann::json valueWithDefault(const nlohmann::json& record, std::string_view key);

// True when the arrays and objects in `value` nest at most `limit` deep (a scalar is depth 0).
// Stops descending at the limit, so it is safe on any value.
bool nestingWithin(const nlohmann::json& value, int limit);

// Numbers are 64-bit floats to the app, but a whole number must be written without a fraction
// (-2, not -2.0): whole floats in the int64 range become JSON integers, everywhere in `value`.
// The caller must have checked the nesting first.
void normaliseNumbers(nlohmann::json& value);

// Text that is not valid UTF-8, anywhere in `value`, gets U+FFFD in place of the bad bytes, as
// encodeRecord writes it, so a record in memory holds what its file will hold. The caller must
// have checked the nesting first.
void repairText(nlohmann::json& value);

// A value as the owner reads it: text unchanged, numbers through numberText, booleans as
// "true"/"false", nothing as "", lists and records as compact JSON.
std::string valueText(const nlohmann::json& value);

}  // namespace veyrol::store
