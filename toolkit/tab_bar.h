#pragma once
// The tab bar along the bottom: a background image, one tab per screen, and a frame of three
// images around the selected tab.

#include <functional>
#include <string>
#include <vector>

#include "display/node.h"
#include "runtime/event_trace.h"

namespace veyrol::display {

struct TabSpec {
  std::string label;
  std::string normalIcon, selectedIcon;
  std::function<bool()> onPress;
};

struct TabBarOptions {
  double top = 0, width = 320, height = 50;
  std::string background;
  std::string frameLeft, frameMiddle, frameRight;
  double frameWidth = 20, frameHeight = 50;
  double iconSize = 32;
  Color labelColor{0.25, 0.25, 0.25, 1};
  Color selectedLabelColor{0.768, 0.516, 0.25, 1};
  TextStyle labelStyle{std::string(platform::kSystemFont), 10};
  std::vector<TabSpec> tabs;
};

class TabBar : public Group {
 public:
  // A change of tab is reported to events.
  TabBar(DisplayContext& context, const EventTrace& events, TabBarOptions options);

  // Moves the highlight to tab n (from 1); the tab's press does not run.
  void setSelected(int n);
  int selected() const { return selected_; }
  int tabCount() const { return static_cast<int>(tabs_.size()); }
  // Centre of tab n in content coordinates, for scripts.
  std::pair<double, double> tabCentre(int n) const;
  // Lays the bar out again for a new content width and bottom.
  void layout(double top, double width);
  // One page tab per tab, the selected one marked.
  bool accessibleParts(std::vector<AccessiblePart>& parts) const override;

 private:
  struct Tab {
    Group* group;
    ImageNode* normal;
    ImageNode* selectedIcon;
    TextNode* label;
    RectNode* hitArea;
  };
  void press(int n);

  const EventTrace& events_;
  TabBarOptions options_;
  ImageNode* background_ = nullptr;
  Group* frame_ = nullptr;
  ImageNode* frameLeft_ = nullptr;
  ImageNode* frameMiddle_ = nullptr;
  ImageNode* frameRight_ = nullptr;
  std::vector<Tab> tabs_;
  int selected_ = 0;
};

}  // namespace veyrol::display
