// The labelled text field: its worked-out sizes, the per-frame follow of the native field, the
// lift of the screen while a low field is edited, events passed on, and removal.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/render.h"
#include "display/theme.h"
#include "engines/headless/headless_engine.h"
#include "runtime/focus_ring.h"
#include "tests/support/headless_rig.h"
#include "tests/support/recording_canvas.h"
#include "toolkit/labelled_text_field.h"

namespace veyrol {
namespace {

using widgets::LabelledTextField;
using widgets::LabelledTextFieldOptions;
using Phase = platform::TextFieldEvent::Phase;

// The rig with a chosen platform name and pixel density, the two settings that change the native
// field's height and font size.
struct Env : test::HeadlessRig {
  explicit Env(std::string platform = "Linux", double pixelsPerUnit = 2)
      : HeadlessRig(config(std::move(platform), pixelsPerUnit)) {}
  // Static because it runs to make the base class's argument, before any part of the object
  // exists.
  static headless::HeadlessConfig config(std::string platform, double pixelsPerUnit) {
    headless::HeadlessConfig c;
    c.documentsDirectory = std::filesystem::temp_directory_path();
    c.assetDirectory = std::filesystem::temp_directory_path();
    c.platformName = std::move(platform);
    c.pixelsPerUnit = pixelsPerUnit;
    return c;
  }
};

// A widget's position is its centre, so the native frame, given by its corner, is compared by its
// centre too.
double centreX(const display::RectF& r) { return r.x + r.width / 2; }
double centreY(const display::RectF& r) { return r.y + r.height / 2; }

// With no stroke the native field is 40 - 4 = 36 high, and 220 - 6 - 40 = 174 wide beside its
// label. Many tests below find it by the id "numberField", so the id must stay in step with them.
LabelledTextFieldOptions settingsField() {
  LabelledTextFieldOptions o;
  o.id = "numberField";
  o.label = "Edit";
  o.labelWidth = 40;
  o.labelFont = "HelveticaNeue";
  o.labelFontSize = 14;
  o.text = "";
  o.inputType = platform::KeyboardType::Number;
  o.font = "HelveticaNeue-Light";
  o.fontSize = 14;
  o.width = 320 - 100;
  o.height = 40;
  o.cornerRadius = 6;
  o.strokeWidth = 0;
  return o;
}

// Keyboard and fonts are left at their defaults here. The width is 224, so the native field gets
// 224 - 2 - 60 = 162 by 30 - 4 = 26.
LabelledTextFieldOptions addKeyField() {
  LabelledTextFieldOptions o;
  o.id = "addKeyField";
  o.label = "Add Key : ";
  o.labelWidth = 60;
  o.fontSize = 12;
  o.width = 0.7 * 320;
  o.height = 30;
  o.cornerRadius = 2;
  o.strokeWidth = 0;
  return o;
}

// The native field's height is the widget's less 4 and less twice the stroke, plus 10 on Android:
// 40 - 4 + 10 = 46. Its width is the widget's less the corner radius and the label width. A font
// size left out is 0.67 of the height, so 30 high gives 20.1. The native size is scaled by half
// the pixels per unit: 14 becomes 21 at 3 and 7 at 1.
TEST(LabelledTextFieldSizes, WorkedNumbers) {
  struct Case {
    const char* name;
    LabelledTextFieldOptions options;
    std::string platform;
    double pixelsPerUnit;
    double fieldHeight, fieldWidth, labelWidth, fontSize, nativeFontSize;
  };
  LabelledTextFieldOptions bare;
  bare.id = "bare";
  LabelledTextFieldOptions wide = bare;
  wide.width = 300;
  LabelledTextFieldOptions given14 = bare;
  given14.fontSize = 14;
  LabelledTextFieldOptions strokeGiven = bare;
  strokeGiven.height = 30;
  strokeGiven.strokeWidth = 3;
  // The expected numbers follow the order of the struct's last five members: field height, field
  // width, label width, font size, native font size.
  const Case cases[] = {
      {"Settings field", settingsField(), "Linux", 2, 36, 220 - 6 - 40, 40, 14, 14},
      {"Settings field on Android", settingsField(), "Android", 2, 46, 220 - 6 - 40, 40, 14, 14},
      {"Add Key field", addKeyField(), "iPhone OS", 2, 26, 224 - 2 - 60, 60, 12, 12},
      {"Add Key field on Android", addKeyField(), "Android", 2, 36, 224 - 2 - 60, 60, 12, 12},
      // 20 high, stroke 2: 20 - 4 - 4; 0.75 × 320 wide, label 0.1 × 240, corners 0.33 × 20.
      {"all defaults", bare, "Linux", 2, 12, 240 - 6.6 - 24, 24, 13.4, 13.4},
      {"no labelWidth on a 300-wide widget", wide, "Linux", 2, 12, 300 - 6.6 - 30, 30, 13.4, 13.4},
      {"stroke counts twice", strokeGiven, "Linux", 2, 20, 240 - 9.9 - 24, 24, 20.1, 20.1},
      {"640 px over 320 units keeps the size", given14, "Linux", 2, 12, 240 - 6.6 - 24, 24, 14, 14},
      {"three pixels per unit scales by 1.5", given14, "Linux", 3, 12, 240 - 6.6 - 24, 24, 14, 21},
      {"one pixel per unit halves", given14, "Linux", 1, 12, 240 - 6.6 - 24, 24, 14, 7},
  };
  for (const Case& c : cases) {
    // Each row needs its own stack: the platform and density are fixed when it is built, and rows
    // that share the id "bare" would otherwise meet in one engine.
    Env env(c.platform, c.pixelsPerUnit);
    auto& w = env.runtime.stage().add<LabelledTextField>(env.runtime, c.options);
    auto* field = env.engine.textField(c.options.id);
    // EXPECT with a continue keeps the other rows running, where ASSERT would end the whole test
    // at the first missing field.
    EXPECT_NE(field, nullptr) << c.name;
    if (!field) continue;  // the rest of this row depends on it
    EXPECT_EQ(w.textField(), field) << c.name;
    EXPECT_NEAR(field->frame().height, c.fieldHeight, 1e-9) << c.name;
    EXPECT_NEAR(field->frame().width, c.fieldWidth, 1e-9) << c.name;
    EXPECT_NEAR(w.labelNode().wrapWidth(), c.labelWidth, 1e-9) << c.name;
    // The layout keeps the size in content units, and only the native field gets the scaled one,
    // so the two differ in the rows with 1 or 3 pixels per unit.
    EXPECT_NEAR(w.layout().fontSize, c.fontSize, 1e-9) << c.name;
    EXPECT_NEAR(field->fontSize(), c.nativeFontSize, 1e-9) << c.name;
  }
}

TEST(LabelledTextFieldSizes, OptionsReachTheNativeFieldAndTheDrawing) {
  Env env;
  LabelledTextFieldOptions o = settingsField();
  o.text = "0123";
  o.placeholder = "Number";
  o.isSecure = true;
  o.backgroundColor = display::Color{0.9, 0.9, 0.9, 1};
  o.labelFontColor = display::Color{0, 0, 1, 1};
  auto& w = env.runtime.stage().add<LabelledTextField>(env.runtime, o);
  auto* field = env.engine.textField("numberField");
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->multiline());
  // The leading zero must survive: the number keyboard changes what is offered for typing, not the
  // text, which stays a string.
  EXPECT_EQ(field->text(), "0123");
  EXPECT_EQ(field->placeholder(), "Number");
  EXPECT_TRUE(field->secure());
  EXPECT_EQ(field->keyboardType(), platform::KeyboardType::Number);
  EXPECT_EQ(field->font(), "HelveticaNeue-Light");

  // The background spans the whole 220 × 40 widget, label included, while the native field covers
  // only a part of it.
  EXPECT_DOUBLE_EQ(w.background().width(), 220);
  EXPECT_DOUBLE_EQ(w.background().height(), 40);
  EXPECT_DOUBLE_EQ(w.background().cornerRadius(), 6);
  EXPECT_DOUBLE_EQ(w.background().strokeWidth(), 0);
  EXPECT_EQ(w.background().fill().color, (display::Color{0.9, 0.9, 0.9, 1}));
  EXPECT_EQ(w.labelNode().text(), "Edit");
  EXPECT_EQ(w.labelNode().style().font, "HelveticaNeue");
  EXPECT_DOUBLE_EQ(w.labelNode().style().size, 14);
  EXPECT_EQ(w.labelNode().color(), (display::Color{0, 0, 1, 1}));
  EXPECT_EQ(w.labelNode().align(), display::TextAlign::Left);
}

// No id is given, so the field is reached through the widget rather than looked up in the engine
// by name.
TEST(LabelledTextFieldSizes, DefaultFontsAndLooks) {
  Env env;
  LabelledTextFieldOptions o;
  o.label = "Name";
  auto& w = env.runtime.stage().add<LabelledTextField>(env.runtime, o);
  EXPECT_EQ(static_cast<headless::HeadlessTextField*>(w.textField())->font(), platform::kSystemFont);
  EXPECT_EQ(static_cast<headless::HeadlessTextField*>(w.textField())->keyboardType(), platform::KeyboardType::Default);
  EXPECT_EQ(w.labelNode().style().font, platform::kSystemFontBold);
  // 0.67 of the default height of 20 is 13.4.
  EXPECT_NEAR(w.labelNode().style().size, 13.4, 1e-9);
  EXPECT_DOUBLE_EQ(w.background().strokeWidth(), 2);
  EXPECT_EQ(w.background().strokeColor(), (display::Color{0, 0, 0, 1}));
  EXPECT_EQ(w.background().fill().color, (display::Color{1, 1, 1, 1}));
  EXPECT_EQ(w.labelNode().color(), (display::Color{0, 0, 0, 1}));
}

// In the Flat theme the label stands beside the field and takes 40 from its width, leaving 174
// centred at 200. In the Older theme the label sits 45 below the widget's centre, so the field
// keeps 214 and stays centred at 160.
TEST(LabelledTextFieldPlacement, LabelAndFieldPerTheme) {
  struct Case {
    display::WidgetTheme theme;
    double labelOffset, labelY;
  };
  // Settings field: 220 × 40, its top left corner at (50, 300), so its centre at (160, 320).
  for (const Case& c : {Case{display::WidgetTheme::Flat, 40, 0}, Case{display::WidgetTheme::Older, 0, 45}}) {
    Env env;
    // The theme must be set before the widget is built, since the layout is read straight after
    // construction with no frame in between.
    env.runtime.displayContext().setTheme(c.theme);
    LabelledTextFieldOptions o = settingsField();
    o.left = 50;
    o.top = 300;
    auto& w = env.runtime.stage().add<LabelledTextField>(env.runtime, o);
    const std::string name = display::themeName(c.theme);
    EXPECT_DOUBLE_EQ(w.x(), 160) << name;
    EXPECT_DOUBLE_EQ(w.y(), 320) << name;
    EXPECT_DOUBLE_EQ(w.layout().labelOffset, c.labelOffset) << name;
    // The label's left edge lies cornerRadius right of the background's left edge.
    EXPECT_DOUBLE_EQ(w.labelNode().x(), -110 + 6 + 20) << name;
    EXPECT_DOUBLE_EQ(w.labelNode().y(), c.labelY) << name;
    // Node positions are relative to the parent, but these bounds are in content space: 160 - 84 -
    // 20 = 56, which is the widget's left edge at 50 plus the corner radius of 6.
    EXPECT_DOUBLE_EQ(w.labelNode().contentBounds().x, 56) << name;
    display::RectF f = w.textField()->frame();
    EXPECT_DOUBLE_EQ(f.width, 220 - 6 - c.labelOffset) << name;
    EXPECT_DOUBLE_EQ(centreX(f), 160 + c.labelOffset) << name;
    EXPECT_DOUBLE_EQ(centreY(f), 320) << name;
  }
}

// A screen group on the stage holding a field; the field's centre starts at content y = fieldY.
struct Screen {
  // The listener captures this and reads widget, which is set once add returns. A Screen must
  // therefore stay where it was built, and events may be sent only after the constructor is done.
  Screen(Env& env, double fieldY, std::vector<platform::TextFieldEvent>* log = nullptr) : env(env) {
    group = &env.runtime.stage().add<display::Group>();
    LabelledTextFieldOptions o = settingsField();
    if (log) o.listener = [this, log](const platform::TextFieldEvent& e) {
      log->push_back(e);
      // Notes what the widget remembered at the moment of each event, which a test could not
      // recover after the whole sequence has run.
      yOrigSeen.push_back(widget->yOrig());
    };
    widget = &group->add<LabelledTextField>(env.runtime, o);
    widget->setPosition(160, fieldY);
    field = env.engine.textField("numberField");
  }
  // The Env must outlive the Screen, so tests declare it first. The stage owns the group and the
  // widget; the pointers below are borrowed and must not be used once their object is removed.
  Env& env;
  display::Group* group = nullptr;
  LabelledTextField* widget = nullptr;
  headless::HeadlessTextField* field = nullptr;
  // One entry for each logged event, at the same index as in the log; it stays empty when no log
  // is passed.
  std::vector<std::optional<double>> yOrigSeen;
};

// Moving the group leaves the widget's own position unchanged, so the native field can keep up
// only by working out its place again each frame. The centre starts at 160 + 40 = 200, the 40
// being the label offset, and a group at (-30, 55) brings it to (170, 255).
TEST(LabelledTextFieldFollow, FieldFollowsTheGroupEveryFrame) {
  Env env;
  Screen s(env, 200);
  env.engine.advance(env.runtime, 20);
  EXPECT_DOUBLE_EQ(centreX(s.field->frame()), 200);
  EXPECT_DOUBLE_EQ(centreY(s.field->frame()), 200);
  s.group->setPosition(-30, 55);
  env.engine.advance(env.runtime, 17);
  EXPECT_DOUBLE_EQ(centreX(s.field->frame()), 170);
  EXPECT_DOUBLE_EQ(centreY(s.field->frame()), 255);
}

// The native field lies above everything drawn: a text drawn after the widget, across it,
// shows nowhere on the widget (its label and background belong with the field), while one drawn
// before it lies under it as usual; hidden, the widget hides nothing.
TEST(LabelledTextFieldFollow, NothingDrawnLaterShowsOverTheField) {
  Env env;
  Screen s(env, 200);
  auto& before = s.group->add<display::TextNode>("drawn before", display::TextStyle{"system", 14});
  // The first text was added after the widget and would be painted over it. Raising the widget
  // here gives the order the test needs: first text, widget, second text.
  s.group->toFront(s.widget);
  auto& after = s.group->add<display::TextNode>("drawn after", display::TextStyle{"system", 14});
  for (display::TextNode* t : {&before, &after}) t->setPosition(160, 200);
  env.engine.advance(env.runtime, 17);
  // Both areas are copied while the widget is shown. Once hidden, the native field leaves the
  // screen, and the second case still has to ask about the place it used to cover.
  const display::RectF widget = s.widget->contentBounds(), field = s.field->frame();
  struct Case {
    const char* name;
    bool widgetShown;
    bool afterShowsOnWidget;
  };
  for (const Case& c : {Case{"shown", true, false}, Case{"hidden", false, true}}) {
    SCOPED_TRACE(c.name);
    s.widget->setVisible(c.widgetShown);
    // A change of visibility reaches the native field on the next frame, so one must pass before
    // drawing.
    env.engine.advance(env.runtime, 17);
    test::RecordingCanvas canvas;
    display::render(env.runtime.stage(), canvas);
    const auto* a = canvas.text("drawn after");
    const auto* b = canvas.text("drawn before");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(test::RecordingCanvas::showsIn(*a, widget), c.afterShowsOnWidget);
    EXPECT_EQ(test::RecordingCanvas::showsIn(*a, field), c.afterShowsOnWidget);
    // The cover holds back only what is painted after the widget, so the earlier text is not
    // clipped in either case. The canvas records boxes and clips, not which object hides another.
    EXPECT_TRUE(test::RecordingCanvas::showsIn(*b, widget));
  }
}

// The keyboard's focus on the field: the ring lies around the native field, over the label and
// background that the field's cover holds above later painting, and must show there.
TEST(LabelledTextFieldFollow, TheFocusRingShowsAroundTheFieldOverItsCover) {
  Env env;
  Screen s(env, 200);
  env.engine.advance(env.runtime, 17);
  // A whole key press, down and up, moves the focus; the frame that follows gives the ring its
  // chance to take its place around the field.
  env.runtime.key({"focusNext", display::KeyEvent::Phase::Down});
  env.runtime.key({"focusNext", display::KeyEvent::Phase::Up});
  env.engine.advance(env.runtime, 17);
  ASSERT_TRUE(env.runtime.focus().current());
  ASSERT_EQ(env.runtime.focus().current()->name, "numberField");
  const display::RectNode* ring = env.runtime.focus().ring();
  ASSERT_NE(ring, nullptr);
  test::RecordingCanvas canvas;
  display::render(env.runtime.stage(), canvas);
  // The ring is a rectangle without text, so it is looked up by its node.
  const auto* drawn = canvas.node(ring);
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(drawn->keptOut.empty()) << "the ring is kept out of the field's cover";
  EXPECT_TRUE(test::RecordingCanvas::showsIn(*drawn, s.widget->contentBounds()));
}

// The native field is not painted with the display tree, so hiding a parent does not hide it by
// itself. It is moved to the mirrored height instead: 400 becomes -400, and with 36 of height its
// lower edge lies at -382, clear of the screen.
TEST(LabelledTextFieldFollow, HiddenGroupPutsTheFieldOffTheTop) {
  struct Case {
    const char* name;
    bool hideWidget;  // else the screen holding it
  };
  for (const Case& c : {Case{"screen hidden", false}, Case{"widget hidden", true}}) {
    Env env;
    Screen s(env, 400);
    // The cast gives both arms of the choice the common base type, so one reference can stand for
    // either the widget or the group.
    display::Node& hidden = c.hideWidget ? static_cast<display::Node&>(*s.widget) : *s.group;
    hidden.setVisible(false);
    env.engine.advance(env.runtime, 17);
    EXPECT_DOUBLE_EQ(centreY(s.field->frame()), -400) << c.name;
    EXPECT_LT(s.field->frame().y + s.field->frame().height, 0) << c.name;
    hidden.setVisible(true);
    EXPECT_DOUBLE_EQ(centreY(s.field->frame()), -400) << c.name << ": not before the next frame";
    env.engine.advance(env.runtime, 17);
    EXPECT_DOUBLE_EQ(centreY(s.field->frame()), 400) << c.name;
  }
}

// The screen moves over 500 ms until the field's centre is at 142, a quarter of the height.
// Submitting and plain ending must both bring it back, so the whole course runs once for each.
TEST(LabelledTextFieldLift, LowFieldLiftsTheScreenAndPutsItBack) {
  // Content height 568: a field at 400 lifts the screen by 400 - 142 = 258.
  for (Phase ending : {Phase::Submitted, Phase::Ended}) {
    Env env;
    std::vector<platform::TextFieldEvent> log;
    Screen s(env, 400, &log);
    s.group->setY(0);
    s.field->beginEditing();
    // Beginning to edit only starts the move; the group has not shifted yet, but the place to
    // return to is already stored.
    EXPECT_DOUBLE_EQ(s.group->y(), 0);
    EXPECT_TRUE(s.widget->yOrig());
    if (!(s.widget->yOrig())) continue;  // the rest of this row depends on it
    EXPECT_DOUBLE_EQ(*s.widget->yOrig(), 0);
    env.engine.advance(env.runtime, 250);
    // Half of the 500 ms gives half of the way, 258 / 2 = 129.
    EXPECT_NEAR(s.group->y(), -129, 1e-6);
    env.engine.advance(env.runtime, 250);
    EXPECT_DOUBLE_EQ(s.group->y(), -258);
    // One more frame lets the native field catch up with the group's final position.
    env.engine.advance(env.runtime, 17);
    EXPECT_DOUBLE_EQ(centreY(s.field->frame()), 142) << "the field stands at a quarter of the height";

    s.field->type("0123");
    EXPECT_DOUBLE_EQ(s.group->y(), -258) << "typing moves nothing";
    if (ending == Phase::Submitted)
      s.field->submit();
    else
      s.field->endEditing();
    // The remembered place is cleared as soon as the return starts, not when it arrives.
    EXPECT_FALSE(s.widget->yOrig());
    env.engine.advance(env.runtime, 250);
    // Between the ends the group moves frame by frame; this return did not start on a frame.
    EXPECT_NEAR(s.group->y(), -129, 258 * display::kFrameIntervalMs / 500);
    env.engine.advance(env.runtime, 250);
    EXPECT_DOUBLE_EQ(s.group->y(), 0);
    // A further second shows that no leftover move is waiting to shift the group again.
    env.engine.advance(env.runtime, 1000);
    EXPECT_DOUBLE_EQ(s.group->y(), 0);
    // The three events are the beginning, one edit for the typed text, and the ending under test.
    EXPECT_EQ(log.size(), 3u);
    if (log.size() != 3u) continue;  // the rest of this row depends on it
    EXPECT_EQ(log[2].phase, ending);
  }
}

// The lift is relative to the group's position, and so is the return: 300 + 100 puts the field at
// 400, the group goes from 100 to -158, and comes back to 100 rather than 0.
TEST(LabelledTextFieldLift, LiftStartsFromWhereTheScreenStands) {
  Env env;
  Screen s(env, 300);
  s.group->setY(100);  // the field stands at 400
  s.field->beginEditing();
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), 100 - 258);
  s.field->endEditing();
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), 100);
}

// Half way back the group is at -129. Taking that as the resting place would leave the screen too
// high for good, and the field at 400 - 129 = 271 would even count as being in the upper half. The
// widget must use the 0 the return is heading for, for the decision as well as for the way back.
TEST(LabelledTextFieldLift, EditingAgainWhileGoingBackRemembersTheRestingPlace) {
  Env env;
  Screen s(env, 400);
  s.field->beginEditing();
  env.engine.advance(env.runtime, 500);
  s.field->submit();
  env.engine.advance(env.runtime, 250);  // half way back
  s.field->beginEditing();
  ASSERT_TRUE(s.widget->yOrig());
  EXPECT_DOUBLE_EQ(*s.widget->yOrig(), 0);
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), -258);
  s.field->endEditing();
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), 0);
}

// A repeated beginning must neither add another 258 nor store -258 as the place to return to; the
// final 0 checks the second part.
TEST(LabelledTextFieldLift, SecondBeganWhileLiftedDoesNotLiftAgain) {
  Env env;
  Screen s(env, 400);
  s.field->beginEditing();
  env.engine.advance(env.runtime, 500);
  s.field->beginEditing();
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), -258);
  s.field->submit();
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), 0);
}

// The limit itself belongs to the upper half: only a centre below 284 lifts the screen. Submitting
// and then ending must not start a return either, as nothing was stored, yet the listener still
// hears of each event.
TEST(LabelledTextFieldLift, FieldInTheUpperHalfNeverMovesTheScreen) {
  for (double y : {100.0, 284.0}) {  // 284: exactly half of 568
    Env env;
    std::vector<platform::TextFieldEvent> log;
    Screen s(env, y, &log);
    s.field->beginEditing();
    EXPECT_FALSE(s.widget->yOrig()) << y;
    env.engine.advance(env.runtime, 600);
    s.field->submit();
    env.engine.advance(env.runtime, 600);
    s.field->endEditing();
    env.engine.advance(env.runtime, 600);
    EXPECT_DOUBLE_EQ(s.group->y(), 0) << y;
    EXPECT_EQ(log.size(), 3u) << y;
  }
}

// The centre at 480 + 20 = 500 is low enough for a lift, but the widget's parent is the stage
// itself, which must not be moved, so no place is remembered.
TEST(LabelledTextFieldLift, WidgetOnTheStageItselfNeverMoves) {
  Env env;
  LabelledTextFieldOptions o = settingsField();
  o.top = 480;
  auto& w = env.runtime.stage().add<LabelledTextField>(env.runtime, o);
  auto* field = env.engine.textField("numberField");
  field->beginEditing();
  env.engine.advance(env.runtime, 600);
  EXPECT_DOUBLE_EQ(env.runtime.stage().y(), 0);
  EXPECT_DOUBLE_EQ(w.y(), 500);
  EXPECT_FALSE(w.yOrig());
  field->endEditing();
  env.engine.advance(env.runtime, 600);
  EXPECT_DOUBLE_EQ(w.y(), 500);
}

// No time is advanced here, so the events must arrive during the calls themselves. Typing hands
// over the field's whole new text, which is why "12" followed by "123" is logged as "123" and not
// "12123".
TEST(LabelledTextFieldEvents, EveryEventReachesTheListenerAfterTheWidgetsOwnHandling) {
  Env env;
  std::vector<platform::TextFieldEvent> log;
  Screen s(env, 400, &log);
  s.field->beginEditing();
  s.field->type("12");
  s.field->type("123");
  s.field->submit();
  s.field->endEditing();
  // The size has to be certain before the loop and the checks on yOrigSeen use fixed indices.
  ASSERT_EQ(log.size(), 5u);
  const Phase phases[] = {Phase::Began, Phase::Editing, Phase::Editing, Phase::Submitted, Phase::Ended};
  const char* texts[] = {"", "12", "123", "123", "123"};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].phase, phases[i]) << i;
    EXPECT_EQ(log[i].target, s.field) << i;
    EXPECT_EQ(log[i].text, texts[i]) << i;
  }
  // The began event of the lifting field comes after the lift was decided.
  ASSERT_TRUE(s.yOrigSeen[0]);
  // By the submitted event, the fourth, the widget has already begun the return and forgotten the
  // stored place.
  EXPECT_FALSE(s.yOrigSeen[3]);
}

// A listener may change the field from inside the event it is handling, here to clear a hint text
// as editing begins.
TEST(LabelledTextFieldEvents, ListenerCanSetTextAndCursor) {
  Env env;
  LabelledTextFieldOptions o = addKeyField();
  o.text = "Type here...";
  o.listener = [](const platform::TextFieldEvent& e) {
    auto* field = dynamic_cast<platform::NativeTextField*>(e.target);
    if (e.phase == Phase::Began && field) {
      field->setText("");
      field->setSelection(0, 0);
    }
  };
  env.runtime.stage().add<display::Group>().add<LabelledTextField>(env.runtime, o);
  auto* field = env.engine.textField("addKeyField");
  // Starting from a selection of 3 to 5 makes the 0 and 0 below proof of a change rather than a
  // starting value.
  field->setSelection(3, 5);
  field->beginEditing();
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->selectionStart(), 0);
  EXPECT_EQ(field->selectionEnd(), 0);
}

// The engine holds the native field apart from the display tree, so each way of losing the widget
// has to release it: its own removal, removal of its group, and destruction of the group without
// removeSelf.
TEST(LabelledTextFieldRemoval, RemovingTheScreenLeavesNoNativeField) {
  struct Case {
    const char* name;
    bool removeWidgetOnly;
    bool destroyScreen;  // dropped outright instead of removeSelf
  };
  for (const Case& c : {Case{"screen removed", false, false}, Case{"widget removed", true, false},
                        Case{"screen destroyed", false, true}}) {
    Env env;
    Screen s(env, 400);
    env.engine.advance(env.runtime, 50);
    // The single item confirms that there was a native field to lose, or the empty checks below
    // would prove nothing.
    ASSERT_EQ(env.engine.input().items().size(), 1u);
    if (c.removeWidgetOnly)
      s.widget->removeSelf();
    else if (c.destroyScreen)
      env.runtime.stage().detach(s.group).reset();
    else
      s.group->removeSelf();
    EXPECT_TRUE(env.engine.input().items().empty()) << c.name;
    env.engine.advance(env.runtime, 100);  // no follow left to run
    EXPECT_TRUE(env.engine.input().items().empty()) << c.name;
  }
}

// The widget goes while its own event is still being delivered, so that delivery must not depend
// on it once the listener returns.
TEST(LabelledTextFieldRemoval, RemovedFromItsOwnListener) {
  Env env;
  auto& screen = env.runtime.stage().add<display::Group>();
  LabelledTextFieldOptions o = settingsField();
  LabelledTextField* widget = nullptr;
  int calls = 0;
  o.listener = [&](const platform::TextFieldEvent& e) {
    ++calls;
    if (e.phase == Phase::Submitted) widget->removeSelf();
  };
  widget = &screen.add<LabelledTextField>(env.runtime, o);
  auto* field = env.engine.textField("numberField");
  field->submit();
  // One submit makes one call; the removal must not send the listener a further event.
  EXPECT_EQ(calls, 1);
  // The checks wait for an advance of no length, which leaves room for clean-up put off until the
  // event is over.
  env.engine.advance(env.runtime, 0);
  EXPECT_TRUE(env.engine.input().items().empty());
  EXPECT_EQ(screen.size(), 0u);
}

// At 300 ms the lift still has 200 ms to run. Removal must put the group back at once, without a
// gradual return, and also stop the running move; the second check would catch one that went on.
TEST(LabelledTextFieldRemoval, RemovingTheWidgetWhileLiftedPutsTheScreenBack) {
  Env env;
  Screen s(env, 400);
  s.field->beginEditing();
  env.engine.advance(env.runtime, 300);
  s.widget->removeSelf();
  EXPECT_DOUBLE_EQ(s.group->y(), 0);
  env.engine.advance(env.runtime, 500);
  EXPECT_DOUBLE_EQ(s.group->y(), 0);
}

}  // namespace
}  // namespace veyrol
