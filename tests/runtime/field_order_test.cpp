// The core's own order of field events, whatever order an engine reports them in, and the
// runtime's time brought up to the clock before it handles anything that comes from outside.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/field_router.h"
#include "runtime/runtime.h"
#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

using platform::NativeItem;
using platform::NativeTextField;
using platform::TextFieldEvent;
using Phase = platform::TextFieldEvent::Phase;
using Strings = std::vector<std::string>;

// An engine's input reduced to what the router sees: fields, and where the keyboard is.
class FakeField : public NativeTextField {
 public:
  explicit FakeField(std::string id) : id_(std::move(id)) {}
  const std::string& id() const override { return id_; }
  void setFrame(const platform::RectF& r) override { frame_ = r; }
  platform::RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setText(const std::string& t) override { text_ = t; }
  std::string text() const override { return text_; }
  void setFont(const std::string&, double) override {}
  void setSelection(int, int) override {}
  void setPlaceholder(const std::string&) override {}
  void setKeyboardType(platform::KeyboardType) override {}
  void setSecure(bool) override {}

 private:
  std::string id_, text_;
  platform::RectF frame_;
  bool visible_ = true;
};

class FakeInput : public platform::NativeInput {
 public:
  std::unique_ptr<NativeTextField> createField(const std::string& id) override {
    return std::make_unique<FakeField>(id);
  }
  std::unique_ptr<platform::NativeTextBox> createBox(const std::string&) override { return nullptr; }
  void setKeyboardFocus(NativeItem* item) override {
    focus = item;
    if (!item) ++releases;
  }
  NativeItem* keyboardFocus() const override { return focus; }
  NativeItem* focus = nullptr;
  int releases = 0;
};

// Two fields as a screen has them: each one, when its editing ends, keeps its text and
// releases the keyboard (as the Data and Settings screens do).
struct TwoFields {
  TwoFields() {
    for (auto* f : {&a, &b}) {
      *f = router.createField(f == &a ? "a" : "b");
      f->get()->setListener([this, f](const TextFieldEvent& e) {
        heard.push_back((*f)->id() + " " + platform::phaseName(e.phase) + " " + e.text);
        EXPECT_EQ(e.target, f->get());
        if (e.phase == Phase::Ended) router.setKeyboardFocus(nullptr);
      });
    }
    a->setText("typed into a");
    b->setText("b");
  }
  void report(std::unique_ptr<NativeTextField>& f, Phase phase) {
    router.report(*f, TextFieldEvent{phase, f.get(), f->text()});
  }
  FakeInput engine;
  display::FieldRouter router{engine};
  std::unique_ptr<NativeTextField> a, b;
  Strings heard;
};

struct MoveCase {
  const char* name;
  std::vector<std::pair<char, Phase>> reports;  // after the keyboard went from a to b
  Strings heard;
};

TEST(FieldOrder, TheFieldLosingTheKeyboardEndsOnceBeforeTheOneTakingItBeginsAndTheNewOneKeepsIt) {
  const std::vector<MoveCase> cases = {
      {"the window tells of the new field first",
       {{'b', Phase::Began}, {'a', Phase::Ended}},
       {"a ended typed into a", "b began b"}},
      {"the headless engine tells of the old field first",
       {{'a', Phase::Ended}, {'b', Phase::Began}},
       {"a ended typed into a", "b began b"}},
      {"the window, and b edited at once",
       {{'b', Phase::Began}, {'b', Phase::Editing}, {'a', Phase::Ended}},
       {"a ended typed into a", "b began b", "b editing b"}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFields s;
    s.engine.focus = s.a.get();
    s.report(s.a, Phase::Began);
    s.heard.clear();
    s.engine.focus = s.b.get();
    for (auto [which, phase] : c.reports) s.report(which == 'a' ? s.a : s.b, phase);
    EXPECT_EQ(s.heard, c.heard);
    EXPECT_EQ(s.engine.keyboardFocus(), s.b.get()) << "the new field keeps the keyboard";
    EXPECT_EQ(s.engine.releases, 0);
    EXPECT_EQ(s.router.editing(), s.b.get());
  }
}

TEST(FieldOrder, AFieldThatEndsWithNothingTakingTheKeyboardReleasesIt) {
  TwoFields s;
  s.engine.focus = s.a.get();
  s.report(s.a, Phase::Began);
  s.engine.focus = nullptr;
  s.report(s.a, Phase::Ended);
  EXPECT_EQ(s.heard, (Strings{"a began typed into a", "a ended typed into a"}));
  EXPECT_EQ(s.engine.releases, 1);
  EXPECT_EQ(s.router.editing(), nullptr);
  EXPECT_TRUE(s.router.releaseAllowed());
}

TEST(FieldOrder, AFieldThatWentIsNeverToldItEnded) {
  TwoFields s;
  s.engine.focus = s.a.get();
  s.report(s.a, Phase::Began);
  s.a.reset();
  s.engine.focus = s.b.get();
  s.report(s.b, Phase::Began);
  EXPECT_EQ(s.heard, (Strings{"a began typed into a", "b began b"}));
  EXPECT_EQ(s.router.editing(), s.b.get());
}

TEST(FieldOrder, EachEditEndsExactlyOnceAsTheKeyboardGoesBackAndForth) {
  // a to b and back to a, both in the window's order: every late ended event is one already told.
  TwoFields s;
  s.engine.focus = s.a.get();
  s.report(s.a, Phase::Began);
  s.engine.focus = s.b.get();
  s.report(s.b, Phase::Began);
  s.report(s.a, Phase::Ended);
  s.engine.focus = s.a.get();
  s.report(s.a, Phase::Began);
  s.report(s.b, Phase::Ended);
  EXPECT_EQ(s.heard, (Strings{"a began typed into a", "a ended typed into a", "b began b", "b ended b",
                              "a began typed into a"}));
  EXPECT_EQ(s.router.editing(), s.a.get());
  s.engine.focus = nullptr;
  s.report(s.a, Phase::Ended);
  EXPECT_EQ(s.heard.back(), "a ended typed into a") << "the last edit ends as well";
  EXPECT_EQ(s.engine.releases, 1);
}

// Whatever comes from outside happens at the clock's time, not at the time of the last frame
// or timer: a window sleeps while nothing moves, and its runtime's time stands still meanwhile.
struct OutsideEvent {
  const char* name;
  void (*send)(test::HeadlessRig& rig, display::Node& target);
};

TEST(RuntimeTime, ComesUpToTheClockBeforeAnEventFromOutsideAndWhatFellDueRunsFirst) {
  const std::vector<OutsideEvent> events = {
      {"a touch", [](test::HeadlessRig& rig, display::Node&) {
         rig.runtime.touch(display::TouchEvent::Phase::Began, 50, 50);
       }},
      {"a key", [](test::HeadlessRig& rig, display::Node&) {
         rig.runtime.key({"menu", display::KeyEvent::Phase::Down});
       }},
      {"a scroll", [](test::HeadlessRig& rig, display::Node&) { rig.runtime.scroll(50, 50, 10); }},
      {"a later result", [](test::HeadlessRig& rig, display::Node& target) {
         rig.runtime.deliver([&rig, &target] { target.touchHandler()({}); });
       }},
      {"a field's event", [](test::HeadlessRig& rig, display::Node&) {
         rig.engine.textField("field")->beginEditing();
       }},
  };
  for (const OutsideEvent& e : events) {
    SCOPED_TRACE(e.name);
    test::HeadlessRig rig;
    Strings log;
    double fadeEnds = 0;
    auto& target = rig.runtime.stage().add<display::RectNode>(100, 100);
    target.setAnchor(0, 0);
    auto handle = [&] {
      log.push_back("event at " + std::to_string(static_cast<int>(rig.runtime.now())));
      rig.runtime.transition(target, {.alpha = 0.0}, 250);
      fadeEnds = rig.runtime.nextOneShotDue();
      return true;
    };
    target.setTouchHandler([&](const display::TouchEvent&) { return handle(); });
    target.setScrollHandler([&](double) { return handle(); });
    rig.runtime.setKeyHandler([&](const display::KeyEvent&) { return handle(); });
    auto field = rig.runtime.input().createField("field");
    field->setListener([&](const TextFieldEvent&) { handle(); });
    auto due = rig.runtime.after(300, [&] { log.push_back("timer"); });
    // The clock runs on 1000 ms while nothing drives the runtime.
    rig.engine.clock().setNow(1000);
    e.send(rig, target);
    EXPECT_EQ(log, (Strings{"timer", "event at 1000"}));
    EXPECT_EQ(fadeEnds, 1250) << "a fade the event starts takes its whole time from the event on";
  }
}

}  // namespace
}  // namespace veyrol
