#pragma once
// The title bar at the top of every screen: a band with a centred title and optional buttons
// at either end. Screens relabel it with setLabel and use it as their status line.

#include <functional>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "toolkit/button.h"

namespace veyrol::widgets {

using display::Color;

struct NavigationButton {
  std::string id;
  // Image button when defaultFile is given.
  std::string defaultFile, overFile, baseDir;
  double width = 40, height = 40;
  std::optional<std::string> label;
  std::optional<Color> labelColor, labelOverColor;
  std::optional<std::string> font;
  std::function<bool(const display::ButtonEvent&)> onEvent;
};

struct NavigationBarOptions {
  std::string title;
  Color titleColor{0, 0, 0, 1};
  std::optional<std::string> font;  // the system's bold font when absent
  double fontSize = 18;
  std::optional<double> width;  // the content width when absent
  double height = 50;
  std::optional<bool> includeStatusBar;  // on unless given as false
  std::optional<double> x, y, left, top;
  std::optional<std::string> background;
  std::optional<Color> backgroundColor;
  std::optional<NavigationButton> leftButton, rightButton;
  // A status line shows at most the lines that fit the bar's height and, of each, what fits the
  // bar's width, cut with "…"; without it a title shows whole (a place's lines reach below).
  bool fitTitle = false;
};

class NavigationBar : public display::Group {
 public:
  NavigationBar(display::Runtime& runtime, NavigationBarOptions options = {});

  void setLabel(const std::string& text);
  // The label as given, before any fitting.
  std::string getLabel() const;

  // The bar's height plus the status bar's when that is included.
  double fullHeight() const { return fullHeight_; }
  display::RectNode& background() { return *background_; }
  display::TextNode& title() { return *title_; }
  display::Button* leftButton() { return left_; }
  display::Button* rightButton() { return right_; }

 private:
  display::Button* makeButton(const NavigationButton& description, bool right, double titleY);
  std::string fitted(const std::string& text) const;

  display::Runtime& runtime_;
  NavigationBarOptions options_;
  double fullHeight_ = 0;
  std::string label_;  // as given; the title node shows it fitted
  display::RectNode* background_ = nullptr;
  display::TextNode* title_ = nullptr;
  display::Button* left_ = nullptr;
  display::Button* right_ = nullptr;
};

}  // namespace veyrol::widgets
