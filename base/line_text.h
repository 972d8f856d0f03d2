#pragma once
// Text from outside (a server's answer, a file's value, what the owner typed, the host's name)
// inside the app's own output lines. A terminal acts on control characters and a reader of the
// lines splits at line breaks, so such text must carry none of them as they are: it could end
// the app's line, forge one of its own, or move the cursor and recolour the owner's terminal.
// Every writer of lines goes through these two.

#include <string>
#include <string_view>

namespace veyrol {

// For a quoted value in an event or dump line (without the quotes): " and \ escaped so the
// value cannot close its quotes; line feed, carriage return and tab as \n, \r, \t; other C0
// characters and DEL as \xNN; C1 characters (U+0080 to U+009F) and the separators U+2028 and
// U+2029 as \uNNNN; a byte that starts no well-formed UTF-8 character as \xNN. Every other
// character stays as it is.
std::string escapedText(std::string_view text);

// For outside text in a plain console line: every control character (C0, DEL, C1), the
// separators U+2028 and U+2029 and every byte that starts no well-formed UTF-8 character become
// U+FFFD. Every other character stays.
std::string plainText(std::string_view text);

}  // namespace veyrol
