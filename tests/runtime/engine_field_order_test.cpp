// The headless engine leaves the order of field events to the core: whichever way the keyboard
// goes from one field to another, the field losing it ends exactly once before the other begins,
// and a release ends the field that had it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

using Strings = std::vector<std::string>;

class EngineFieldOrderTest : public ::testing::Test {
 public:
  EngineFieldOrderTest() {
    a = make("a");
    b = make("b");
  }
  std::unique_ptr<platform::NativeTextField> make(const std::string& id) {
    auto field = rig.runtime.input().createField(id);
    field->setListener([this, id](const platform::TextFieldEvent& e) {
      log.push_back(id + " " + platform::phaseName(e.phase));
    });
    return field;
  }
  headless::HeadlessTextItem& record(const std::string& id) { return *rig.engine.input().item(id); }

  test::HeadlessRig rig;
  std::unique_ptr<platform::NativeTextField> a, b;
  Strings log;
};

struct Move {
  const char* name;
  std::function<void(EngineFieldOrderTest&)> toB;
  friend void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }
};

class KeyboardMoves : public EngineFieldOrderTest, public ::testing::WithParamInterface<Move> {
 protected:
  void toA() { record("a").beginEditing(); }
};

TEST_P(KeyboardMoves, TheFieldLosingTheKeyboardEndsOnceBeforeTheOtherBegins) {
  toA();
  rig.advance(1);
  log.clear();
  GetParam().toB(*this);
  rig.advance(1);
  EXPECT_EQ(log, (Strings{"a ended", "b began"}));
  EXPECT_EQ(rig.engine.keyboardFocus(), b.get());
}

INSTANTIATE_TEST_SUITE_P(Ways, KeyboardMoves,
                         ::testing::Values(
                             Move{"OwnerTapsTheOther",
                                  [](EngineFieldOrderTest& t) { t.record("b").beginEditing(); }},
                             Move{"AppMovesTheFocus",
                                  [](EngineFieldOrderTest& t) { t.rig.runtime.input().setKeyboardFocus(t.b.get()); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineFieldOrderTest, AReleaseEndsTheFieldThatHadTheKeyboard) {
  record("a").beginEditing();
  rig.advance(1);
  log.clear();
  rig.runtime.input().setKeyboardFocus(nullptr);
  rig.advance(1);
  EXPECT_EQ(log, Strings{"a ended"});
  EXPECT_EQ(rig.engine.keyboardFocus(), nullptr);
}

}  // namespace
}  // namespace veyrol
