/*
 * Lays out equal-width tabs and keeps icons, label colours and highlight frame in step with one
 * selected number. The constructor makes the nodes once; layout() and setSelected() only adjust
 * them afterwards. A touch goes through press() to the tab's callback and leaves the highlight
 * alone, so whoever switches screens must call setSelected(). Tabs count from 1, and 0 means none
 * is selected yet.
 */
#include "toolkit/tab_bar.h"

#include <algorithm>

#include "display/accessible_role.h"

namespace veyrol::display {

TabBar::TabBar(DisplayContext& context, const EventTrace& events, TabBarOptions options)
    : events_(events), options_(std::move(options)) {
  // Built before it joins the stage: its texts measure in the display's fonts from the start.
  setRootContext(&context);
  background_ = &add<ImageNode>(options_.background, options_.width, options_.height);
  frame_ = &add<Group>();
  frameLeft_ = &frame_->add<ImageNode>(options_.frameLeft, options_.frameWidth, options_.frameHeight);
  frameMiddle_ = &frame_->add<ImageNode>(options_.frameMiddle, 1, options_.frameHeight);
  frameRight_ = &frame_->add<ImageNode>(options_.frameRight, options_.frameWidth, options_.frameHeight);
  for (std::size_t i = 0; i < options_.tabs.size(); ++i) {
    const TabSpec& wanted = options_.tabs[i];
    Group& g = add<Group>();
    Tab tab{};
    tab.group = &g;
    // Width 1 is provisional: layout() stretches the area over the whole tab, so touches beside
    // the icon and label count too.
    tab.hitArea = &g.add<RectNode>(1, options_.height);
    tab.hitArea->setAlpha(0);
    tab.hitArea->setHitTestable(true);
    tab.normal = &g.add<ImageNode>(wanted.normalIcon, options_.iconSize, options_.iconSize);
    tab.selectedIcon = &g.add<ImageNode>(wanted.selectedIcon, options_.iconSize, options_.iconSize);
    tab.label = &g.add<TextNode>(wanted.label, options_.labelStyle);
    int n = static_cast<int>(i) + 1;
    // The number is captured by value because i is gone once the loop ends. The callback runs as
    // the finger goes down, not on release.
    g.setTouchHandler([this, n](const TouchEvent& e) {
      if (e.phase == TouchEvent::Phase::Began) press(n);
      return true;
    });
    tabs_.push_back(tab);
  }
  // selected_ is still 0 here, so layout() leaves the frame unplaced; setSelected(1) places it
  // and, if there is a tab, reports that first selection.
  layout(options_.top, options_.width);
  setSelected(1);
}

void TabBar::layout(double top, double width) {
  options_.top = top;
  options_.width = width;
  setPosition(0, top);
  background_->setSize(width, options_.height);
  background_->setPosition(width / 2, options_.height / 2);
  double tabWidth = tabs_.empty() ? width : width / tabs_.size();
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    Tab& tab = tabs_[i];
    double cx = tabWidth * (i + 0.5);
    tab.group->setPosition(cx, 0);
    tab.hitArea->setSize(tabWidth, options_.height);
    tab.hitArea->setPosition(0, options_.height / 2);
    double iconY = 4 + options_.iconSize / 2;
    tab.normal->setPosition(0, iconY);
    tab.selectedIcon->setPosition(0, iconY);
    tab.label->setPosition(0, options_.height - 3 - tab.label->textSize().height / 2);
  }
  // The frame depends on the tab width, so it is placed again; passing the same number reports no
  // event.
  if (selected_ > 0) setSelected(selected_);
}

std::pair<double, double> TabBar::tabCentre(int n) const {
  double tabWidth = tabs_.empty() ? options_.width : options_.width / tabs_.size();
  return {tabWidth * (n - 0.5), options_.top + options_.height / 2};
}

void TabBar::setSelected(int n) {
  if (n < 1 || n > tabCount()) return;
  bool changed = n != selected_;
  selected_ = n;
  for (int i = 0; i < tabCount(); ++i) {
    bool on = i + 1 == n;
    tabs_[i].normal->setVisible(!on);
    tabs_[i].selectedIcon->setVisible(on);
    tabs_[i].label->setColor(on ? options_.selectedLabelColor : options_.labelColor);
  }
  // The frame: two caps and a stretched middle around the selected tab.
  double tabWidth = options_.width / std::max(1, tabCount());
  // With width 320, 4 tabs, 20-wide caps and n = 2: left is 80, inner is 40, the caps centre on 90
  // and 150, the middle on 120.
  double left = tabWidth * (n - 1);
  double inner = std::max(0.0, tabWidth - 2 * options_.frameWidth);
  double cy = options_.height / 2;
  frameLeft_->setPosition(left + options_.frameWidth / 2, cy);
  frameMiddle_->setSize(inner, options_.frameHeight);
  frameMiddle_->setPosition(left + options_.frameWidth + inner / 2, cy);
  frameRight_->setPosition(left + tabWidth - options_.frameWidth / 2, cy);
  if (changed) events_.report(TabSelected{n});
}

bool TabBar::accessibleParts(std::vector<AccessiblePart>& parts) const {
  const double tabWidth = options_.width / std::max(1, tabCount());
  const double left = contentX(), top = contentY();
  for (int n = 1; n <= tabCount(); ++n) {
    AccessiblePart part;
    part.role = AccessibleRole::PageTab;
    // The constructor makes one Tab per entry of options_.tabs, so the same index fits both lists.
    part.name = options_.tabs[n - 1].label;
    part.frame = {left + tabWidth * (n - 1), top, tabWidth, options_.height};
    part.selected = n == selected_;
    part.part = n;
    parts.push_back(std::move(part));
  }
  return true;
}

void TabBar::press(int n) {
  if (n < 1 || n > tabCount()) return;
  auto& onPress = options_.tabs[n - 1].onPress;
  if (onPress) onPress();
}

}  // namespace veyrol::display
