#pragma once
// Texts are UTF-8; lengths the owner sees count characters (Unicode code points), not bytes.
// A byte that does not start or continue a well-formed sequence counts as one character, so a
// bad text is measured and cut without being lost.

#include <cstddef>
#include <string>
#include <string_view>

namespace veyrol {

// The byte length of the well-formed UTF-8 character at text[i] (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the byte there starts none.
std::size_t wellFormedLength(std::string_view text, std::size_t i);

// The number of characters in text.
std::size_t characterCount(std::string_view text);

// Up to count characters from the character at index first (0-based); empty past the end.
std::string characterSlice(std::string_view text, std::size_t first, std::size_t count);

// text followed by blanks up to length characters; a longer text is kept whole.
std::string padToCharacters(std::string text, std::size_t length);

// text without the bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066
// to U+2069): outside text carrying them could reverse how the text around it reads on the
// recipient's screen. Everything else, malformed bytes included, stays as it is.
std::string withoutBidiControls(std::string_view text);

// One line of outside text (a geocoder's answer, a server's error) made fit for a message body,
// an alert or the status line: a receiver that decodes a body to a C string would cut it at a
// NUL, and a terminal or a line reader acts on the others. Tab, line breaks and the separators
// (CR, LF, VT, FF, U+0085, U+2028, U+2029) become a blank, the other control characters (C0, DEL,
// C1) and the direction controls above go, and a byte that starts no well-formed character
// becomes U+FFFD. Every other character stays as it is.
std::string printableLine(std::string_view text);

// text cut to at most count characters, the last of them "…" when anything was cut.
std::string cutWithEllipsis(std::string_view text, std::size_t count);

// Whether the well-formed character of the given length at text[i] is U+2028 or U+2029, the
// line and paragraph separators that Unicode line readers split at.
bool isUnicodeSeparator(std::string_view text, std::size_t i, std::size_t length);

}  // namespace veyrol
