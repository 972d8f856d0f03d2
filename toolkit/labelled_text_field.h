#pragma once
// The single-line entry widget: a rounded, filled background with a short label at its left,
// and the platform's native field laid over it. The native field follows the widget's place on
// screen every frame (off the top of the screen while the widget is hidden), lifts the group
// holding the widget while a field in the lower half of the screen is being edited, passes
// every editing event on to the caller, and goes when the widget is removed.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/native_anchor.h"
#include "runtime/runtime.h"
#include "services/native_input.h"

namespace veyrol::widgets {

using display::Color;
using platform::KeyboardType;
using platform::NativeTextField;
using platform::TextFieldEvent;

// Every option may be left out; one given as 0 is used as 0.
struct LabelledTextFieldOptions {
  std::string id = "textField";  // names the native field
  std::optional<double> left, top;
  std::optional<double> width;   // 0.75 × content width
  std::optional<double> height;  // 20
  std::optional<std::string> text;
  std::optional<KeyboardType> inputType;
  std::optional<bool> isSecure;
  std::optional<std::string> placeholder;
  std::optional<std::string> font;          // the system font
  std::optional<double> fontSize;           // 0.67 × height
  std::optional<std::string> label;
  std::optional<double> labelWidth;         // 0.1 × width
  std::optional<std::string> labelFont;     // the bold system font
  std::optional<double> labelFontSize;      // fontSize
  std::optional<Color> labelFontColor;      // black
  std::optional<double> strokeWidth;        // 2
  std::optional<Color> strokeColor;         // black
  std::optional<double> cornerRadius;       // 0.33 × height
  std::optional<Color> backgroundColor;     // white
  std::function<void(const TextFieldEvent&)> listener;
};

// The options with every default worked out.
struct LabelledTextFieldLayout {
  double left, top, width, height;
  double fontSize, labelWidth, labelFontSize, strokeWidth, cornerRadius;
  double labelOffset;      // L: labelWidth with the flat theme, 0 with the older one
  double fieldWidth;       // width − cornerRadius − L
  double fieldHeight;      // height − 2 × strokeWidth − 4, plus 10 on Android
  double densityFactor;    // pixel width ÷ content width × 0.5
  double nativeFontSize;   // fontSize × densityFactor
};

class LabelledTextField : public display::Group {
 public:
  LabelledTextField(display::Runtime& runtime, LabelledTextFieldOptions options = {});
  ~LabelledTextField() override;

  // The native field; nullptr once the widget has been removed.
  NativeTextField* textField() const { return field_.get(); }
  const LabelledTextFieldLayout& layout() const { return layout_; }
  display::RectNode& background() { return *background_; }
  display::TextNode& labelNode() { return *label_; }
  // Where the lifted group stood before the lift, while it is lifted.
  std::optional<double> yOrig() const { return yOrig_; }

 protected:
  void onDetached() override;

 private:
  void onFieldEvent(const TextFieldEvent& event);
  void lift();
  void lower();
  void moveHolder(display::Group& holder, double toY);
  void dropField();

  display::Runtime& runtime_;
  std::function<void(const TextFieldEvent&)> listener_;
  LabelledTextFieldLayout layout_;
  display::RectNode* background_ = nullptr;
  display::TextNode* label_ = nullptr;
  std::unique_ptr<NativeTextField> field_;
  std::unique_ptr<display::NativeAnchor> anchor_;
  // The group lifted for this field and where it stood.
  display::NodeRef<display::Group> lifted_;
  std::optional<double> yOrig_;
  // The lift or the return under way.
  struct Move {
    display::NodeRef<display::Group> node;
    double fromY, toY, start;
    display::Subscription frames;
    display::Subscription end;
  };
  std::unique_ptr<Move> move_;
  int dispatchDepth_ = 0;
};

}  // namespace veyrol::widgets
