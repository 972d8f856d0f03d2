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

// The beginning of text that a small box can show: at most maxLines lines and maxCharacters
// characters (line breaks count), ended with "…" when anything was left out. Reads only as
// far as it keeps, however long text is.
std::string leadingText(std::string_view text, std::size_t maxLines, std::size_t maxCharacters);
// text followed by blanks up to length characters; a longer text is kept whole.
std::string padToCharacters(std::string text, std::size_t length);

// text without the bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066
// to U+2069): outside text carrying them could reverse how the text around it reads on the
// recipient's screen. Everything else, malformed bytes included, stays as it is.
std::string withoutBidiControls(std::string_view text);

}  // namespace veyrol
