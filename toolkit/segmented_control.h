#pragma once
// A row of equal segments with labels, one of them selected. A press on a segment selects it
// and is reported, also when that segment was already selected; selecting from code reports
// nothing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/node.h"

namespace veyrol::display {

class SegmentedControl;

struct SegmentEvent {
  SegmentedControl* target = nullptr;
  int segmentNumber = 0;  // from 1 at the left
  std::string label;
};

struct SegmentedControlOptions {
  std::string id;
  // Where the control's box starts; its centre is the group's origin.
  double left = 0, top = 0;
  double width = 280;  // all segments together
  double height = 29;
  std::vector<std::string> segments;
  int defaultSegment = 1;  // 0: none selected
  TextStyle labelStyle{std::string(platform::kSystemFont), 13};
  // Looks; absent ones follow the widget theme.
  std::optional<Color> selectedFill, unselectedFill;
  std::optional<Color> selectedLabelColor, unselectedLabelColor;
  std::optional<Color> strokeColor;
  std::optional<double> strokeWidth;
  // Press: reported when the touch begins, as a native segmented control does.
  // Release: reported when the touch ends on the control, on the segment under the finger.
  enum class ReportOn { Press, Release } reportOn = ReportOn::Press;
  bool enabled = true;
  std::function<void(const SegmentEvent&)> onPress;
};

class SegmentedControl : public Group {
 public:
  SegmentedControl(DisplayContext& context, SegmentedControlOptions options);

  // Selects segment k (from 1; 0 clears the selection) without reporting it.
  void setSelected(int k);
  int selected() const { return selected_; }
  int segmentCount() const { return static_cast<int>(segments_.size()); }
  const std::string& segmentLabel(int k) const { return options_.segments.at(k - 1); }
  // A control that is not enabled lets touches pass through to what lies below.
  void setEnabled(bool enabled) { options_.enabled = enabled; }
  bool enabled() const { return options_.enabled; }

  double width() const { return options_.width; }
  double height() const { return options_.height; }
  RectNode& segmentBackground(int k) { return *segments_.at(k - 1).background; }
  TextNode& segmentText(int k) { return *segments_.at(k - 1).label; }
  // Centre of segment k in content coordinates, for scripts.
  std::pair<double, double> segmentCentre(int k) const;

  // One radio button per segment.
  bool accessibleParts(std::vector<AccessiblePart>& parts) const override;

 private:
  struct Segment {
    RectNode* background;
    TextNode* label;
  };
  bool onTouch(const TouchEvent& event);
  int segmentAt(double contentX) const;
  void press(int k);

  SegmentedControlOptions options_;
  Color selectedFill_, unselectedFill_, selectedLabel_, unselectedLabel_;
  std::vector<Segment> segments_;
  int selected_ = 0;
};

}  // namespace veyrol::display
