#include "toolkit/labelled_text_field.h"

#include <algorithm>
#include <utility>

#include "display/accessible_role.h"


namespace veyrol::widgets {

namespace {
constexpr double kLiftMs = 500;
}

LabelledTextField::LabelledTextField(display::Runtime& runtime, LabelledTextFieldOptions o)
    : runtime_(runtime), listener_(std::move(o.listener)) {
  // Built before it joins the stage: its texts measure in the runtime's fonts from the start.
  setRootContext(&runtime.displayContext());
  const platform::DisplayMetrics& metrics = runtime.metrics();
  const bool flat = runtime.displayContext().isFlatTheme();
  const bool android = platform::textFact(runtime.facts().fact(platform::fact::platformName)) == "Android";

  LabelledTextFieldLayout& l = layout_;
  l.left = o.left.value_or(0);
  l.top = o.top.value_or(0);
  l.width = o.width.value_or(0.75 * metrics.contentWidth);
  l.height = o.height.value_or(20);
  l.fontSize = o.fontSize.value_or(0.67 * l.height);
  l.labelWidth = o.labelWidth.value_or(0.1 * l.width);
  l.labelFontSize = o.labelFontSize.value_or(l.fontSize);
  l.strokeWidth = o.strokeWidth.value_or(2);
  l.cornerRadius = o.cornerRadius.value_or(0.33 * l.height);
  l.labelOffset = flat ? l.labelWidth : 0;
  l.fieldWidth = l.width - l.cornerRadius - l.labelOffset;
  l.fieldHeight = l.height - 2 * l.strokeWidth - 4 + (android ? 10 : 0);
  l.densityFactor = metrics.contentWidth > 0 ? metrics.pixelWidth / metrics.contentWidth * 0.5 : 1;
  l.nativeFontSize = l.fontSize * l.densityFactor;

  setId(o.id);
  setPosition(l.left + l.width / 2, l.top + l.height / 2);

  background_ = &add<display::RectNode>(l.width, l.height, l.cornerRadius);
  background_->setFillColor(o.backgroundColor.value_or(Color{1, 1, 1, 1}));
  background_->setStroke(l.strokeWidth, o.strokeColor.value_or(Color{0, 0, 0, 1}));

  display::TextStyle labelStyle{o.labelFont.value_or(std::string(platform::kSystemFontBold)), l.labelFontSize};
  label_ = &add<display::TextNode>(o.label.value_or(""), labelStyle, l.labelWidth);
  label_->setAlign(display::TextAlign::Left);
  label_->setColor(o.labelFontColor.value_or(Color{0, 0, 0, 1}));
  // Flat: inside the field, level with it. Older: under the field.
  label_->setPosition(-l.width / 2 + l.cornerRadius + l.labelWidth / 2, flat ? 0 : l.height + 5);

  field_ = runtime.input().createField(o.id);
  field_->setFont(o.font.value_or(std::string(platform::kSystemFont)), l.nativeFontSize);
  field_->setText(o.text.value_or(""));
  field_->setKeyboardType(o.inputType.value_or(KeyboardType::Default));
  field_->setSecure(o.isSecure.value_or(false));
  if (o.placeholder) field_->setPlaceholder(*o.placeholder);
  // A reader hears the field under its label, and its placeholder, or else the first text the
  // field shows (cleared once it is edited), as its hint.
  setAccessibleName(o.label.value_or(""));
  display::AccessibleField described;
  described.fieldId = o.id;
  described.prompt = o.placeholder ? std::string() : o.text.value_or("");
  described.hint = o.placeholder ? *o.placeholder : described.prompt;
  described.text = [self = refAs<LabelledTextField>()] {
    const LabelledTextField* w = self.get();
    return w && w->field_ ? w->field_->text() : std::string();
  };
  setAccessibleField(std::move(described));
  // The field may report once more while it is being let go; by then the widget may be gone.
  field_->setListener([self = refAs<LabelledTextField>()](const TextFieldEvent& e) {
    if (LabelledTextField* w = self.get()) w->onFieldEvent(e);
  });
  // The field sits right of the label; hidden, it stands as far above the top as the widget
  // stands below it, keeping its text.
  anchor_ = std::make_unique<display::NativeAnchor>(
      runtime.scheduler(), *this, *field_,
      [this](const display::Node&) {
        double x = contentX() + layout_.labelOffset;
        double y = contentY();
        if (!effectivelyVisible()) y = -y;
        return display::RectF{x - layout_.fieldWidth / 2, y - layout_.fieldHeight / 2, layout_.fieldWidth,
                              layout_.fieldHeight};
      },
      display::NativeAnchor::WhenHidden::ShapeDecides);
  anchor_->coverLaterPainting([this](const display::Node&) { return background_->contentBounds(); });
}

LabelledTextField::~LabelledTextField() { dropField(); }

void LabelledTextField::onFieldEvent(const TextFieldEvent& event) {
  if (!field_) return;
  auto alive = refAs<LabelledTextField>();
  ++dispatchDepth_;
  if (anchor_) anchor_->follow();
  switch (event.phase) {
    case TextFieldEvent::Phase::Began: lift(); break;
    case TextFieldEvent::Phase::Ended:
    case TextFieldEvent::Phase::Submitted: lower(); break;
    case TextFieldEvent::Phase::Editing: break;
  }
  // A copy: the listener may remove the widget.
  auto listener = listener_;
  if (listener) listener(event);
  if (alive) --dispatchDepth_;
}

void LabelledTextField::lift() {
  if (yOrig_) return;  // already lifted for this edit
  display::Group* holder = parent();
  if (!holder || holder == &runtime_.stage()) return;
  display::RectF f = field_->frame();
  double fieldY = f.y + f.height / 2;
  double restY = holder->y();
  // Editing again while the group is still going back: work from where it is going.
  if (move_ && move_->node.get() == holder) {
    fieldY += move_->toY - holder->y();
    restY = move_->toY;
  }
  const double h = runtime_.contentHeight();
  if (fieldY <= h / 2) return;
  yOrig_ = restY;
  lifted_ = holder->refAs<display::Group>();
  moveHolder(*holder, restY - (fieldY - h / 4));
}

void LabelledTextField::lower() {
  if (!yOrig_) return;
  double back = *std::exchange(yOrig_, std::nullopt);
  display::Group* holder = std::exchange(lifted_, {}).get();
  if (holder) moveHolder(*holder, back);
}

void LabelledTextField::moveHolder(display::Group& holder, double toY) {
  auto move = std::make_unique<Move>();
  move->node = holder.refAs<display::Group>();
  move->fromY = holder.y();
  move->toY = toY;
  move->start = runtime_.now();
  move->frames = runtime_.onFrame([this] {
    display::Group* g = move_->node.get();
    if (!g) return;
    double p = std::clamp((runtime_.now() - move_->start) / kLiftMs, 0.0, 1.0);
    g->setY(move_->fromY + (move_->toY - move_->fromY) * p);
  });
  // The end comes from a timer, so the group stands exactly in place when the time is up.
  move->end = runtime_.after(kLiftMs, [this] {
    if (display::Group* g = move_->node.get()) g->setY(move_->toY);
    move_.reset();
  });
  move_ = std::move(move);
}

void LabelledTextField::onDetached() {
  // The widget alone was removed (not with the group holding it): a group lifted for it is
  // put back where it stood, since no ended event can come any more.
  if (!parent()) {
    if (yOrig_) {
      if (display::Group* holder = lifted_.get()) holder->setY(*yOrig_);
    } else if (move_) {
      if (display::Group* holder = move_->node.get()) holder->setY(move_->toY);
    }
  }
  yOrig_.reset();
  lifted_ = {};
  move_.reset();
  dropField();
}

void LabelledTextField::dropField() {
  anchor_.reset();
  if (!field_) return;
  if (dispatchDepth_ == 0) {
    field_.reset();
    return;
  }
  // Removed from inside one of the field's own events: let that event finish first.
  std::shared_ptr<NativeTextField> doomed(std::move(field_));
  doomed->setFrame({0, -10000, 0, 0});
  runtime_.post([doomed]() mutable { doomed.reset(); });
}

}  // namespace veyrol::widgets
