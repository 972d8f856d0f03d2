/*
 * Reports screen metrics derived from the content size, and measures text by adding fixed advances
 * line by line, wrapping at blanks when a positive wrap width is given.
 */
#include "engines/headless/headless_display.h"

#include <algorithm>

namespace veyrol::headless {

using namespace veyrol::platform;

DisplayMetrics HeadlessDisplay::metrics() const {
  DisplayMetrics m;
  m.contentWidth = width_;
  m.contentHeight = height_;
  m.pixelWidth = width_ * pixelsPerUnit_;
  m.pixelHeight = height_ * pixelsPerUnit_;
  m.statusBarHeight = 20;
  return m;
}

Size HeadlessDisplay::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  // Wrapping breaks at blanks where it can, as a real text box does.
  const double em = style.size;
  auto advance = [em](std::string_view word) {
    double w = 0;
    for (char c : word) {
      // UTF-8 continuation bytes add nothing, so a two-byte letter such as é counts once, as 0.5
      // em.
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
      w += c == ' ' ? 0.25 * em : 0.5 * em;
    }
    return w;
  };
  double widest = 0;
  int lines = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (wrapWidth <= 0 || advance(line) <= wrapWidth) {
      widest = std::max(widest, advance(line));
      ++lines;
    } else {
      double current = 0;
      int lineCount = 1;
      std::size_t pos = 0;
      while (pos < line.size()) {
        std::size_t blank = line.find(' ', pos);
        // A word carries its trailing blank: at size 10 "ab cd" splits into 12.5 and 10, and a
        // wrap width of 20 puts them on two lines, the widest 12.5.
        std::size_t wordEnd = blank == std::string_view::npos ? line.size() : blank + 1;
        double w = advance(line.substr(pos, wordEnd - pos));
        // Without the test on current, an overlong first word would count an empty line before it.
        if (current > 0 && current + w > wrapWidth) {
          widest = std::max(widest, current);
          ++lineCount;
          current = 0;
        }
        current += w;
        pos = wordEnd;
      }
      widest = std::max(widest, std::min(current, wrapWidth));
      lines += lineCount;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (wrapWidth > 0) widest = std::min(widest, wrapWidth);
  return {widest, lines * 1.2 * em};
}

}  // namespace veyrol::headless
