#pragma once
// One top-level member of a store record's bytes, found and replaced without decoding the rest.
// A change of one value in a large file then costs a scan and one copy of its bytes, not a
// decoding and an encoding of the whole record. Nothing here touches the file system.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veyrol::store {

// Where a key's member is in a record's bytes, and what a replacement needs to know.
struct MemberLookup {
  bool found = false;
  std::size_t begin = 0;       // the key's opening quote
  std::size_t valueBegin = 0;  // the value's first byte
  std::size_t end = 0;         // one past the value
  std::size_t memberValues = 0;  // values in the member's value, as the decoder counts them
  std::size_t insertAt = 0;    // without the member: where it goes to keep the keys in order
  bool insertBeforeMember = false;  // `insertAt` is another member's opening quote (else the '}')
  bool anyMember = false;
  std::size_t totalValues = 0;  // values in the whole record
};

// Scans `bytes`, a record as the store's decoder took it (an object, valid UTF-8, within the
// nesting bound), for `key`. Nothing when the bytes are not such an object or hold the key twice:
// then the caller decodes the record as a whole.
std::optional<MemberLookup> findMember(std::string_view bytes, std::string_view key);

// The member's value decoded from the bytes (found members only).
nlohmann::json memberValue(std::string_view bytes, const MemberLookup& member);

// The bytes with the key's member set to `value`, or removed when `value` is nothing: what
// encodeRecord would write for the changed record when the bytes are in its order and form.
std::string withMember(std::string_view bytes, const MemberLookup& member, std::string_view key,
                       const nlohmann::json* value);

// Values in `value`, counted as the decoder counts them. The caller must have checked the nesting.
std::size_t valueCount(const nlohmann::json& value);

}  // namespace veyrol::store
