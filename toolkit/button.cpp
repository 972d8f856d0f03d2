/*
 * Builds a touchable control from child nodes: two stacked images, or an invisible rectangle, plus
 * an optional text node. Touches enter through onTouch, which first updates the pressed look and
 * then reports a phase through fire to the caller's handlers. Label text and placement stay
 * adjustable after construction, and accessibleParts describes the same nodes to a screen reader.
 */
#include "toolkit/button.h"

#include "display/accessible_role.h"

namespace veyrol::display {

Button::Button(ButtonOptions options) : options_(std::move(options)) {
  setId(options_.id);
  if (!options_.defaultFile.empty()) {
    normal_ = &add<ImageNode>(options_.defaultFile, options_.width, options_.height);
    // Without its own pressed picture the button reuses the normal one, so normal_ and over_ are
    // either both set or both null.
    over_ = &add<ImageNode>(options_.overFile.empty() ? options_.defaultFile : options_.overFile,
                            options_.width, options_.height);
    over_->setVisible(false);
  } else {
    // A text button takes touches over its whole box, not only on the glyphs.
    hitArea_ = &add<RectNode>(options_.width, options_.height);
    hitArea_->setAlpha(0);
    hitArea_->setHitTestable(true);
  }
  // A text button gets its label node even when the text is empty, so setLabel can fill it later.
  // An image button built without a label has none, and setLabel then does nothing.
  if (!options_.label.empty() || options_.defaultFile.empty()) {
    label_ = &add<TextNode>(options_.label, options_.labelStyle);
    label_->setColor(options_.labelColor);
    label_->setAlign(options_.labelAlign);
    double ax = options_.labelAlign == TextAlign::Left ? 0 : options_.labelAlign == TextAlign::Right ? 1 : 0.5;
    label_->setAnchor(ax, 0.5);
    label_->setPosition(options_.labelOffsetX, options_.labelOffsetY);
    if (options_.labelLeftOfImage) {
      label_->setAlign(TextAlign::Left);
      label_->setAnchor(0, 0.5);
      placeLabel();
    }
  }
  setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

// The first call with false still counts as a change, because an unset toggled_ differs from
// false; from then on the button is announced as checkable.
void Button::setToggled(bool on) {
  if (toggled_ == on) return;
  toggled_ = on;
  changed();
}

bool Button::accessibleParts(std::vector<AccessiblePart>& parts) const {
  AccessiblePart part;
  part.role = AccessibleRole::Button;
  part.name = accessibleName();
  if (part.name.empty() && label_) part.name = visibleText(*label_);
  if (part.name.empty()) part.name = id();
  part.frame = contentBounds();
  if (toggled_) {
    part.checkable = true;
    part.checked = *toggled_;
  }
  // The image (or the text button's box) takes the touch; a label beside it may leave a gap.
  const Node* face = hitArea_;
  if (normal_) face = normal_->visible() ? static_cast<const Node*>(normal_) : over_;
  if (face) {
    RectF b = face->contentBounds();
    part.hasPressPoint = true;
    part.pressX = b.x + b.width / 2;
    part.pressY = b.y + b.height / 2;
  }
  parts.push_back(std::move(part));
  return true;
}

void Button::setLabel(const std::string& text) {
  if (!label_) return;
  label_->setText(text);
  placeLabel();
}

void Button::placeLabel() {
  if (!label_ || !options_.labelLeftOfImage) return;
  // Measured without the trailing blanks: only the drawn words must keep clear of the image.
  const std::string& text = label_->text();
  // For a text of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the
  // measured words are empty.
  const std::string words = text.substr(0, text.find_last_not_of(' ') + 1);
  const double width = context() ? context()->measureText(label_->style(), words, 0).width : 0;
  // With width 60, gap 3 and words 40 wide, x is -30 - 3 - 40 = -73; the words end at -33, 3 short
  // of the image's edge at -30.
  label_->setPosition(-options_.width / 2 - options_.labelGap - width, options_.labelOffsetY);
}

void Button::setPressedLook(bool pressed) {
  pressed_ = pressed;
  if (normal_) {
    normal_->setVisible(!pressed);
    over_->setVisible(pressed);
  }
  if (label_) label_->setColor(pressed ? options_.labelOverColor : options_.labelColor);
}

// The general handler runs before the phase's own one, and the answers of both are ignored. Moved
// and Cancelled reach onEvent alone.
void Button::fire(ButtonEvent::Phase phase) {
  ButtonEvent event{phase, this};
  if (options_.onEvent) options_.onEvent(event);
  if (phase == ButtonEvent::Phase::Press && options_.onPress) options_.onPress(event);
  if (phase == ButtonEvent::Phase::Release && options_.onRelease) options_.onRelease(event);
}

bool Button::onTouch(const TouchEvent& event) {
  switch (event.phase) {
    case TouchEvent::Phase::Began:
      setPressedLook(true);
      fire(ButtonEvent::Phase::Press);
      break;
    case TouchEvent::Phase::Moved:
      // Sliding off the button restores the normal look and sliding back presses it again; only
      // the position at the end decides between Release and Cancelled.
      setPressedLook(event.inside);
      fire(ButtonEvent::Phase::Moved);
      break;
    case TouchEvent::Phase::Ended:
      setPressedLook(false);
      fire(event.inside ? ButtonEvent::Phase::Release : ButtonEvent::Phase::Cancelled);
      break;
    case TouchEvent::Phase::Cancelled:
      setPressedLook(false);
      fire(ButtonEvent::Phase::Cancelled);
      break;
  }
  return true;
}

}  // namespace veyrol::display
