#pragma once
// A button: an image (normal and pressed) or a plain shape, with an optional label. It reports
// the press at once and the release only when the touch ends on it.

#include <functional>
#include <optional>
#include <string>

#include "display/node.h"

namespace veyrol::display {

class Button;

struct ButtonEvent {
  enum class Phase { Press, Moved, Release, Cancelled };
  Phase phase = Phase::Press;
  Button* target = nullptr;
};

struct ButtonOptions {
  std::string id;
  double width = 60, height = 40;
  // Image button when defaultFile is given; otherwise the label alone (a text button).
  std::string defaultFile, overFile;
  std::string label;
  TextStyle labelStyle;
  Color labelColor{0, 0, 0, 1};
  Color labelOverColor{0, 0, 0, 0.5};
  TextAlign labelAlign = TextAlign::Center;
  // Where the label's anchor sits, from the button's centre.
  double labelOffsetX = 0, labelOffsetY = 0;
  // Set: the label's visible words end labelGap left of the image, whatever the font measures
  // at the window's scale (the blanks a label ends with are not drawn, so they may reach over it).
  bool labelLeftOfImage = false;
  double labelGap = 3;
  // Each answers whether it handled the event.
  std::function<bool(const ButtonEvent&)> onPress, onRelease, onEvent;
};

class Button : public Group {
 public:
  explicit Button(ButtonOptions options);

  bool pressed() const { return pressed_; }
  TextNode* labelNode() { return label_; }
  std::string labelText() const { return label_ ? label_->text() : std::string(); }
  void setLabel(const std::string& text);
  bool accessibleParts(std::vector<AccessiblePart>& parts) const override;
  // A button that turns something on and off: a reader hears it pressed while it is on.
  void setToggled(bool on);

 private:
  void onContextChanged() override { placeLabel(); }
  void placeLabel();
  std::optional<bool> toggled_;
  bool onTouch(const TouchEvent& event);
  void setPressedLook(bool pressed);
  void fire(ButtonEvent::Phase phase);

  ButtonOptions options_;
  ImageNode* normal_ = nullptr;
  ImageNode* over_ = nullptr;
  RectNode* hitArea_ = nullptr;
  TextNode* label_ = nullptr;
  bool pressed_ = false;
};

}  // namespace veyrol::display
