#pragma once
// The screens name fonts the way a phone does ("HelveticaNeue", "Droid Sans", "system"). Here
// they become the closest fonts Debian ships, and sizes in content units become pixel sizes.

#include <QFont>
#include <string>
#include <string_view>

#include "platform/api/types.h"

namespace veyrol::qt {

// The font for a screen's font name at a size in content units, drawn with unitScale pixels per
// content unit. Pixel sizes are whole numbers, so the size is rounded at that scale.
QFont fontFor(const std::string& name, double size, double unitScale);

// Drawing flags for a text box: wrapped at the box width when wrap is set, otherwise one line
// per line break with the blanks at both ends counted.
int textFlags(bool wrap);

// The size of a text in content units, as the canvas draws it at unitScale.
platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrapWidth,
                           double unitScale);

}  // namespace veyrol::qt
