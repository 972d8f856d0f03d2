/*
 * Turns outside text into something that can sit inside one output line. Both functions walk the
 * bytes once and choose each character's treatment from the length wellFormedLength reports, where
 * 0 marks a malformed byte that is handled alone and stepped over by one. escapedText leaves an
 * escape that still shows which character or byte stood there, while plainText puts the same
 * U+FFFD for whatever it rejects.
 */
#include "base/line_text.h"

#include "base/text_chars.h"

namespace veyrol {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isC0OrDel(unsigned char b) { return b < 0x20 || b == 0x7F; }

// C1 controls in UTF-8: C2 80 to C2 9F.
bool isC1(std::string_view text, std::size_t i, std::size_t length) {
  // The length test comes first because it guarantees that text[i + 1] exists. A well-formed
  // second byte is at least 0x80, so only the upper end needs checking.
  return length == 2 && static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

void appendHexByte(std::string& out, unsigned char b) {
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

}  // namespace

std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = wellFormedLength(text, i);
    if (length == 0) {
      appendHexByte(out, b);
      ++i;
      continue;
    }
    if (isC1(text, i, length)) {
      const auto c = static_cast<unsigned char>(text[i + 1]);
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (isUnicodeSeparator(text, i, length)) {
      // A reader splitting lines the Unicode way would start a new line here.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else if (length > 1) {
      out.append(text.substr(i, length));
    } else {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (isC0OrDel(b))
            appendHexByte(out, b);
          else
            out += static_cast<char>(b);
      }
    }
    i += length;
  }
  return out;
}

std::string plainText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = wellFormedLength(text, i);
    if (length == 0 || isC1(text, i, length) || isUnicodeSeparator(text, i, length) ||
        (length == 1 && isC0OrDel(static_cast<unsigned char>(text[i])))) {
      out += kReplacement;
      i += length ? length : 1;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace veyrol
