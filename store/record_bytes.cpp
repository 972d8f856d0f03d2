#include "store/record_bytes.h"

#include "store/json_values.h"

#include <cstring>

namespace veyrol::store {

namespace {

// Walks the JSON text; on any surprise it stops and says so. The text was accepted by the decoder
// before, so a surprise means only that the scan cannot be trusted, never that data is lost.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  std::size_t at() const { return i_; }
  std::size_t values() const { return values_; }
  bool atEnd() const { return i_ >= s_.size(); }
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  bool take(char c) {
    skipSpace();
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // At the opening quote; leaves `i_` one past the closing one.
  bool string() {
    if (peek() != '"') return false;
    const std::size_t start = ++i_;
    for (;;) {
      const void* quote = std::memchr(s_.data() + i_, '"', s_.size() - i_);
      if (quote == nullptr) return false;
      const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(quote) - s_.data());
      std::size_t slash = q;
      while (slash > start && s_[slash - 1] == '\\') --slash;
      i_ = q + 1;
      if ((q - slash) % 2 == 0) return true;
    }
  }
  bool value(int depth) {
    if (depth > kMaxNesting) return false;
    skipSpace();
    ++values_;
    switch (peek()) {
      case '"':
        return string();
      case '{':
      case '[': {
        const bool object = peek() == '{';
        const char close = object ? '}' : ']';
        ++i_;
        skipSpace();
        if (peek() == close) {
          ++i_;
          return true;
        }
        for (;;) {
          if (object) {
            skipSpace();
            if (!string() || !take(':')) return false;
          }
          if (!value(depth + 1)) return false;
          skipSpace();
          if (peek() == ',') {
            ++i_;
            continue;
          }
          if (peek() != close) return false;
          ++i_;
          return true;
        }
      }
      default: {
        const std::size_t start = i_;
        while (i_ < s_.size() && std::strchr(",]} \t\n\r", s_[i_]) == nullptr) ++i_;
        return i_ > start;
      }
    }
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t values_ = 0;
};

std::string keyOf(std::string_view quoted) {
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return std::string(inner);
  return nlohmann::json::parse(quoted).get<std::string>();
}

std::string memberText(std::string_view key, const nlohmann::json& value) {
  return nlohmann::json(std::string(key)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ":" +
         encodeRecord(value);
}

}  // namespace

std::optional<MemberLookup> findMember(std::string_view bytes, std::string_view key) {
  try {
    Scanner scan(bytes);
    MemberLookup lookup;
    if (!scan.take('{')) return std::nullopt;
    bool placed = false;
    scan.skipSpace();
    if (scan.peek() == '}') {
      scan.take('}');
    } else {
      for (;;) {
        scan.skipSpace();
        const std::size_t begin = scan.at();
        if (!scan.string()) return std::nullopt;
        const std::string name = keyOf(bytes.substr(begin, scan.at() - begin));
        if (!scan.take(':')) return std::nullopt;
        scan.skipSpace();
        const std::size_t valueBegin = scan.at();
        const std::size_t before = scan.values();
        if (!scan.value(2)) return std::nullopt;
        lookup.anyMember = true;
        if (name == key) {
          if (lookup.found) return std::nullopt;  // which one counts is the decoder's business
          lookup.found = true;
          lookup.begin = begin;
          lookup.valueBegin = valueBegin;
          lookup.end = scan.at();
          lookup.memberValues = scan.values() - before;
        } else if (!placed && std::string_view(name) > key) {
          placed = true;
          lookup.insertAt = begin;
          lookup.insertBeforeMember = true;
        }
        scan.skipSpace();
        if (scan.peek() == ',') {
          scan.take(',');
          continue;
        }
        if (scan.peek() != '}') return std::nullopt;
        if (!placed) lookup.insertAt = scan.at();
        scan.take('}');
        break;
      }
    }
    if (!lookup.anyMember) lookup.insertAt = scan.at() - 1;
    scan.skipSpace();
    if (!scan.atEnd()) return std::nullopt;
    lookup.totalValues = scan.values() + 1;  // the record itself
    return lookup;
  } catch (...) {
    return std::nullopt;
  }
}

nlohmann::json memberValue(std::string_view bytes, const MemberLookup& member) {
  return nlohmann::json::parse(bytes.substr(member.valueBegin, member.end - member.valueBegin));
}

std::string withMember(std::string_view bytes, const MemberLookup& member, std::string_view key,
                       const nlohmann::json* value) {
  std::string out;
  if (member.found && value != nullptr) {
    const std::string text = memberText(key, *value);
    out.reserve(bytes.size() - (member.end - member.begin) + text.size());
    out.append(bytes.substr(0, member.begin)).append(text).append(bytes.substr(member.end));
    return out;
  }
  if (member.found) {
    // The member goes with one comma: the one after it, else the one before it.
    std::size_t from = member.begin, to = member.end;
    std::size_t next = to;
    while (next < bytes.size() && std::strchr(" \t\n\r", bytes[next]) != nullptr) ++next;
    if (next < bytes.size() && bytes[next] == ',') {
      to = next + 1;
      while (to < bytes.size() && std::strchr(" \t\n\r", bytes[to]) != nullptr) ++to;
    } else {
      std::size_t previous = from;
      while (previous > 0 && std::strchr(" \t\n\r", bytes[previous - 1]) != nullptr) --previous;
      if (previous > 0 && bytes[previous - 1] == ',') from = previous - 1;
    }
    out.reserve(bytes.size() - (to - from));
    out.append(bytes.substr(0, from)).append(bytes.substr(to));
    return out;
  }
  if (value == nullptr) return std::string(bytes);
  const std::string text = memberText(key, *value);
  out.reserve(bytes.size() + text.size() + 1);
  out.append(bytes.substr(0, member.insertAt));
  if (member.insertBeforeMember) {
    out.append(text).append(",");
  } else {
    if (member.anyMember) out.append(",");
    out.append(text);
  }
  out.append(bytes.substr(member.insertAt));
  return out;
}

std::size_t valueCount(const nlohmann::json& value) {
  std::size_t count = 1;
  if (value.is_structured())
    for (const auto& element : value) count += valueCount(element);
  return count;
}

}  // namespace veyrol::store
