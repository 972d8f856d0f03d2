/*
 * Measures, cuts and filters UTF-8 by whole characters. wellFormedLength is the base of it all: it
 * validates one character, and characterLength turns its 0 for a malformed byte into 1, so that
 * loops advancing by it count such a byte as one character and cannot stall. The filters copy kept
 * characters into a new string, and printableLine works on the result of withoutBidiControls.
 */
#include "base/text_chars.h"

namespace veyrol {

std::size_t wellFormedLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // Read without a bounds check, so i must be below text.size().
  const unsigned char b = byte(i);
  std::size_t length = 0;
  // Only the second byte's range varies with the lead. E0 80 would be an overlong form, ED A0
  // would begin a surrogate and F4 90 would lie past U+10FFFF, so those leads narrow it below.
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A character cut off by the end of the text is refused here, before its later bytes are read.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

namespace {

// A byte that starts no well-formed character counts as one.
std::size_t characterLength(std::string_view text, std::size_t i) {
  const std::size_t length = wellFormedLength(text, i);
  return length ? length : 1;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += characterLength(text, i)) ++count;
  return count;
}

std::string characterSlice(std::string_view text, std::size_t first, std::size_t count) {
  std::size_t i = 0;
  // Running out of text leaves i at text.size(), which makes the slice empty.
  for (std::size_t n = 0; n < first && i < text.size(); ++n) i += characterLength(text, i);
  std::size_t end = i;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) end += characterLength(text, end);
  return std::string(text.substr(i, end - i));
}

std::string padToCharacters(std::string text, std::size_t length) {
  const std::size_t have = characterCount(text);
  if (have < length) text.append(length - have, ' ');
  return text;
}

std::string withoutBidiControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = characterLength(text, i);
    if (length == 3 && static_cast<unsigned char>(text[i]) == 0xE2) {
      const auto second = static_cast<unsigned char>(text[i + 1]), third = static_cast<unsigned char>(text[i + 2]);
      const bool embedding = second == 0x80 && third >= 0xAA && third <= 0xAE;  // U+202A..U+202E
      const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;    // U+2066..U+2069
      if (embedding || isolate) {
        i += length;
        continue;
      }
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

bool isUnicodeSeparator(std::string_view text, std::size_t i, std::size_t length) {
  return length == 3 && static_cast<unsigned char>(text[i]) == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9);
}

std::string printableLine(std::string_view text) {
  const std::string kept = withoutBidiControls(text);
  std::string out;
  out.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size();) {
    const std::size_t length = wellFormedLength(kept, i);
    const auto b = static_cast<unsigned char>(kept[i]);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const bool c1 = length == 2 && b == 0xC2 && static_cast<unsigned char>(kept[i + 1]) <= 0x9F;
    const bool breaking = (length == 1 && (b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r')) ||
                          (c1 && static_cast<unsigned char>(kept[i + 1]) == 0x85) || isUnicodeSeparator(kept, i, length);
    // Breaks are tested before controls, since tab, line feed and U+0085 are controls too and
    // would otherwise vanish and join the words around them. CR LF gives two blanks.
    if (breaking)
      out += ' ';
    else if (!c1 && !(length == 1 && (b < 0x20 || b == 0x7F)))
      out.append(kept, i, length);
    i += length;
  }
  return out;
}

std::string cutWithEllipsis(std::string_view text, std::size_t count) {
  // Without this, count - 1 below would wrap around.
  if (count == 0) return {};
  // Counting stops one past the limit, so a long text is never walked whole.
  std::size_t i = 0, n = 0, cut = 0;
  for (; i < text.size() && n <= count; ++n) {
    // Remembers where the last allowed character starts, as the ellipsis takes its place. With
    // count 3, "abcde" stops at n = 4 with cut = 2 and gives "ab…", while "abc" ends at n = 3 and
    // is returned whole.
    if (n == count - 1) cut = i;
    i += characterLength(text, i);
  }
  if (n <= count && i >= text.size()) return std::string(text);
  return std::string(text.substr(0, cut)) + "\xE2\x80\xA6";
}

}  // namespace veyrol
