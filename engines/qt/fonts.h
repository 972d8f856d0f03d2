#pragma once
// The screens name fonts the way a phone does ("HelveticaNeue", "Droid Sans", "system"). Here
// they become the closest fonts Debian ships, and sizes in content units become pixel sizes.

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "services/types.h"

namespace veyrol::qt {

// The font for a screen's font name at a size in content units, drawn with unitScale pixels per
// content unit. Pixel sizes are whole numbers, so the size is rounded at that scale.
QFont fontFor(const std::string& name, double size, double unitScale);

// Drawing flags for a text box: wrapped at the box width when wrap is set, otherwise one line
// per line break with the blanks at both ends counted.
int textFlags(bool wrap);

// An unwrapped text this long is measured from its first characters and drawn only where it
// shows: Qt lays out the whole of a text on every measure and draw, half a second for two
// million characters, of which a table row shows a few words.
inline constexpr std::size_t kLongTextBytes = 20000;
bool isLongText(std::size_t bytes, bool wrap);
// A long text is walked in its UTF-8 bytes and only the parts measured exactly or drawn are
// converted: a whole conversion is a pass over megabytes on every measure and draw. Positions
// count UTF-16 units, as QString's do.
std::size_t utf16Length(std::string_view utf8);
// How many bytes of utf8 hold its first `units` UTF-16 units (whole characters only).
std::size_t utf8BytesOfUnits(std::string_view utf8, std::size_t units);
// A long text's mean advance per character (pixels), from its beginning, and a line's width
// (its bytes, and its length in units): measured up to a few thousand characters, beyond that
// at that mean.
double meanAdvance(const QFontMetricsF& metrics, std::string_view utf8);
double longLineWidth(const QFontMetricsF& metrics, std::string_view line, std::size_t units, double perChar);
// The size of a text in content units, as the canvas draws it at unitScale.
platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrapWidth,
                           double unitScale);

}  // namespace veyrol::qt
