/*
 * Lays out a bar with a background, a title and up to two buttons, all placed once in the
 * constructor from the options and the runtime's metrics. The title exists in two forms: label_
 * keeps the full text for comparison, reporting and getLabel, while title_ shows what fitted makes
 * of it. Both the constructor and a changing setLabel report the full title as an event.
 */
#include "toolkit/navigation_bar.h"

#include <algorithm>

#include "base/text_chars.h"
#include "display/theme.h"

namespace veyrol::widgets {

using namespace display;

NavigationBar::NavigationBar(Runtime& runtime, NavigationBarOptions options)
    : runtime_(runtime), options_(std::move(options)) {
  // Built before it joins the stage: its texts measure in the runtime's fonts from the start.
  setRootContext(&runtime.displayContext());
  const double contentWidth = runtime_.contentWidth();
  const double width = options_.width.value_or(contentWidth);
  const bool statusBar = options_.includeStatusBar.value_or(true);
  const double statusBarHeight = statusBar ? runtime_.metrics().statusBarHeight : 0;
  fullHeight_ = options_.height + statusBarHeight;

  // A given left or top edge wins over a centre given as x or y; with neither, the bar is centred
  // across the content and starts at its top.
  double cx = options_.left ? *options_.left + width / 2 : options_.x.value_or(contentWidth / 2);
  double cy = options_.top ? *options_.top + fullHeight_ / 2 : options_.y.value_or(fullHeight_ / 2);

  background_ = &add<RectNode>(width, fullHeight_);
  background_->setPosition(cx, cy);
  if (options_.background)
    background_->setFill(Fill::imageFill(*options_.background));
  else if (options_.backgroundColor)
    background_->setFillColor(*options_.backgroundColor);
  else if (runtime_.displayContext().isFlatTheme())
    background_->setFillColor({1, 1, 1, 1});
  else
    background_->setFill(Fill::linear({0.5, 0.5, 0.5, 1}, {0, 0, 0, 1}, Gradient::Direction::Down));

  TextStyle style{options_.font.value_or(std::string(platform::kSystemFontBold)), options_.fontSize};
  label_ = options_.title;
  title_ = &add<TextNode>(options_.title, style);
  // The node must exist before this call, since fitted measures with the style read from title_.
  title_->setText(fitted(options_.title));
  title_->setTitle(true);
  title_->setColor(options_.titleColor);
  // The title is centred in the part below the status bar. With height 50 and a status bar of 20,
  // the default cy is 35 and titleY is 45, the middle of 20 to 70.
  const double titleY = cy + statusBarHeight / 2;
  title_->setPosition(cx, titleY);

  if (options_.leftButton) left_ = makeButton(*options_.leftButton, false, titleY);
  if (options_.rightButton) right_ = makeButton(*options_.rightButton, true, titleY);

  runtime_.events().report(display::TitleShown{options_.title});
}

Button* NavigationBar::makeButton(const NavigationButton& description, bool right, double titleY) {
  ButtonOptions b;
  b.id = description.id;
  b.onEvent = description.onEvent;
  if (!description.defaultFile.empty()) {
    std::string dir = description.baseDir.empty() ? "" : description.baseDir + "/";
    b.defaultFile = dir + description.defaultFile;
    b.overFile = description.overFile.empty() ? "" : dir + description.overFile;
    b.width = description.width;
    b.height = description.height;
  } else {
    b.label = description.label.value_or(right ? "Default" : "");
    b.labelStyle = {description.font.value_or(options_.font.value_or(std::string(platform::kSystemFontBold))),
                    options_.fontSize};
    b.labelColor = description.labelColor.value_or(Color{1, 1, 1, 1});
    // A label colour given without a pressed colour serves for both, so such a label doesn't
    // change when pressed.
    b.labelOverColor = description.labelOverColor.value_or(description.labelColor ? *description.labelColor : Color{0, 0, 0, 0.5});
    b.labelAlign = right ? TextAlign::Right : TextAlign::Left;
    Size text = runtime_.measureText(b.labelStyle, b.label, 0);
    b.width = text.width;
    // The box is as wide as the measured text but at least as tall as the bar without its status
    // part, which gives short text a taller touch area.
    b.height = std::max(text.height, options_.height);
    // The label's anchor sits at the button's edge on its own side.
    b.labelOffsetX = right ? b.width / 2 : -b.width / 2;
  }
  Button& button = add<Button>(b);
  const double contentWidth = runtime_.contentWidth();
  // Leaves 15 units to the content's edge: with content 320 wide and a button of 40, the right one
  // is centred at 285 and ends at 305.
  double cx = right ? contentWidth - 15 - b.width / 2 : 15 + b.width / 2;
  button.setPosition(cx, titleY);
  return &button;
}

void NavigationBar::setLabel(const std::string& text) {
  // Compared with the full text, not the shown one, so repeating a title that was cut neither
  // measures nor reports again.
  if (text == label_) return;
  label_ = text;
  title_->setText(fitted(text));
  runtime_.events().report(display::TitleShown{text});
}

std::string NavigationBar::getLabel() const { return label_; }

std::string NavigationBar::fitted(const std::string& text) const {
  if (!options_.fitTitle) return text;
  // Read only as far as a bar could ever show, however long the text is.
  constexpr std::size_t kReadCharacters = 2000;
  const TextStyle& style = title_->style();
  const double one = runtime_.measureText(style, "X", 0).height;
  // The height a second line adds, which may differ from the height of a single line.
  const double spacing = runtime_.measureText(style, "X\nX", 0).height - one;
  const std::size_t lines =
      1 + (spacing > 0 && options_.height > one ? static_cast<std::size_t>((options_.height - one) / spacing) : 0);
  const std::string kept = leadingText(text, lines, kReadCharacters);
  // Only a line that would run past the bar is cut: one that fits shows as it always has.
  const double width = options_.width.value_or(runtime_.contentWidth());
  std::string shown;
  for (std::size_t start = 0; start <= kept.size();) {
    // The last line has no newline after it, so npos is brought down to the text's size; start
    // then moves past the size and ends the loop. Empty text still makes one pass.
    std::size_t end = std::min(kept.find('\n', start), kept.size());
    std::string line = kept.substr(start, end - start);
    if (runtime_.measureText(style, line, 0).width > width) {
      // The most characters that fit with the "…" after them.
      std::size_t fits = 0, over = characterCount(line);
      while (over - fits > 1) {
        const std::size_t mid = (fits + over) / 2;
        if (runtime_.measureText(style, characterSlice(line, 0, mid) + "\u2026", 0).width <= width)
          fits = mid;
        else
          over = mid;
      }
      line = characterSlice(line, 0, fits) + "\u2026";
    }
    if (start > 0) shown += '\n';
    shown += line;
    start = end + 1;
  }
  return shown;
}

}  // namespace veyrol::widgets
