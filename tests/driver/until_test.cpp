// `until "TEXT" [MAX_MS]` on the headless engine: the clock runs until a line with the text has
// been written since the previous command began, or the most it may run, and the transcript
// holds nothing of its own but an @error when the line never came.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

class UntilTest : public ::testing::Test {
 protected:
  UntilTest() {
    rig.setOutput([this](const std::string& line) { lines.push_back(line); });
    // `console MS TEXT` and `event MS TEXT`: a console line or a driver line MS from now.
    rig.driver.addCommand("console", [this](const script::ScriptDriver::Args& a) {
      const double ms = std::stod(a.at(0));
      const std::string text = a.at(1);
      timers.push_back(rig.runtime.after(ms, [this, text] { rig.engine.console().writeLine(text); }));
      return std::string();
    });
    rig.driver.addCommand("event", [this](const script::ScriptDriver::Args& a) {
      const double ms = std::stod(a.at(0));
      const std::string text = a.at(1);
      timers.push_back(rig.runtime.after(ms, [this, text] { rig.driver.output(text); }));
      return std::string();
    });
  }
  ~UntilTest() override { test::resetConsole(); }

  int run(const std::string& script) {
    std::istringstream in(script);
    return rig.driver.run(in);
  }

  test::HeadlessRig rig;
  std::vector<std::string> lines;
  std::vector<platform::Subscription> timers;
};

TEST_F(UntilTest, StopsSoonAfterTheLineCame) {
  const struct {
    const char* name;
    const char* schedule;
    const char* until;
  } cases[] = {{"ConsoleLine", "console 2500 \"Loaded user data\"", "until \"user data\" 5000"},
               {"EventLine", "event 2500 \"@scene \\\"menu\\\"\"", "until \"@scene \\\"menu\" 5000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    const double start = rig.engine.nowMs();
    EXPECT_EQ(run(std::string(c.schedule) + "\n" + c.until + "\n"), 0) << ::testing::PrintToString(lines);
    const double waited = rig.engine.nowMs() - start;
    // Not before the line, and within the frame it came in.
    EXPECT_GE(waited, 2500);
    EXPECT_LE(waited, 2500 + display::kFrameIntervalMs);
    EXPECT_EQ(lines.size(), 1u);
  }
}

TEST_F(UntilTest, TimesOutWithAnErrorAfterItsMost) {
  const double start = rig.engine.nowMs();
  EXPECT_EQ(run("console 900 \"too late\"\nuntil \"too late\" 800\n"), 1);
  EXPECT_DOUBLE_EQ(rig.engine.nowMs() - start, 800);
  EXPECT_EQ(lines, (std::vector<std::string>{"@error \"no line with \\\"too late\\\" came within 800 ms\""}));
}

TEST_F(UntilTest, WaitsTenSecondsWhenNoMostIsGiven) {
  const double start = rig.engine.nowMs();
  EXPECT_EQ(run("until never\n"), 1);
  EXPECT_DOUBLE_EQ(rig.engine.nowMs() - start, 10000);
}

// A line the previous command brought counts; one from before it does not.
TEST_F(UntilTest, LooksBackToThePreviousCommandOnly) {
  EXPECT_EQ(run("console 100 first\nwait 200\nuntil first 1000\n"), 0);
  const double afterFirst = rig.engine.nowMs();
  EXPECT_EQ(run("console 100 second\nwait 200\nwait 0\nuntil second 1000\n"), 1);
  EXPECT_DOUBLE_EQ(rig.engine.nowMs() - afterFirst, 200 + 1000);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "@error \"no line with \\\"second\\\" came within 1000 ms\""}));
}

TEST_F(UntilTest, RefusesWhatItCannotWaitFor) {
  const struct {
    const char* name;
    const char* line;
    const char* error;
  } cases[] = {
      {"NoText", "until", "until needs a text and at most a number of milliseconds"},
      {"EmptyText", "until \"\"", "until needs a text and at most a number of milliseconds"},
      {"NotANumber", "until x soon", "until needs a text and at most a number of milliseconds"},
      {"Negative", "until x -1", "until needs a text and at most a number of milliseconds"},
      {"Infinite", "until x inf", "until needs a text and at most a number of milliseconds"},
      {"TooManyWords", "until x 10 20", "until needs a text and at most a number of milliseconds"},
      {"LongerThanAMinute", "until x 60001", "until waits at most 60000 ms for a line"},
      {"FarPastTheClocksEnd", "until x 1e307", "until waits at most 60000 ms for a line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    const double start = rig.engine.nowMs();
    rig.driver.runLine(c.line);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("@error \"") + c.error + "\""}));
    EXPECT_EQ(rig.engine.nowMs(), start);
  }
}

// `clock` writes the app's clock, now or when the latest line with a text was written, so a
// script measures in the app's time what took how long.
TEST_F(UntilTest, ClockTellsWhenALineWasWritten) {
  const double start = rig.engine.nowMs();
  EXPECT_EQ(run("event 300 \"@tab 5\"\nevent 550 \"@scene \\\"database\\\"\"\nwait 1000\nclock \"@tab\"\n"
                "clock \"@scene\"\nclock\n"),
            0);
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[2], "clock " + numberText(start + 300));
  EXPECT_EQ(lines[3], "clock " + numberText(start + 550));
  EXPECT_EQ(lines[4], "clock " + numberText(start + 1000));
}

TEST_F(UntilTest, ClockRefusesWhatItCannotTell) {
  const struct {
    const char* name;
    const char* line;
    const char* error;
  } cases[] = {
      {"NeverWritten", "clock \"@never\"", "no line with \\\"@never\\\" was written"},
      {"EmptyText", "clock \"\"", "clock needs at most a text"},
      {"TwoTexts", "clock a b", "clock needs at most a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    rig.driver.runLine(c.line);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("@error \"") + c.error + "\""}));
  }
}

}  // namespace
}  // namespace veyrol
