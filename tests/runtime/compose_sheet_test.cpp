// The compose sheet: opened for every message with the recipient as stored and the whole body,
// editable; nothing goes before the press on Send; the sheet then says how the sending went and,
// when it failed, keeps the text (as edited) for another try. The back key is Cancel, and the
// keyboard's order runs from the text box to Cancel and Send. What the sheet showed and what was
// sent reach the trace.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

using platform::SmsOutcome;

// The fixture holds a headless rig and a listener that sorts the runtime's events into the members
// below. A test opens the sheet, types and presses through the engine's alerts, and calls answer()
// to let the sender's result in; it can then compare the sheet's content, the engine's sent
// messages and the trace with one another.
class ComposeSheetTest : public ::testing::Test {
 protected:
  ComposeSheetTest() {
    runtime.events().setListener([this](const display::TraceEvent& e) {
      if (auto* s = std::get_if<display::SheetShown>(&e)) shown.push_back(*s);
      if (auto* s = std::get_if<display::SmsSending>(&e)) sending.push_back(*s);
      if (std::holds_alternative<display::SheetClosed>(e)) ++closed;
    });
  }
  // The listener writes into members that are destroyed before the rig, so it is taken off here,
  // while they still exist.
  ~ComposeSheetTest() override { runtime.events().setListener({}); }
  // The sheet lies on the same stack as the alerts, so its content is read as the top alert's.
  const platform::AlertContent* top() const { return runtime.alerts().top(); }
  // Returns false when the press finds no such button, as it does while a message is on its way.
  bool press(const std::string& label) { return rig.engine.alerts().press(label); }
  // The sender's answer comes at the engine's next turn.
  void answer() { rig.engine.advance(runtime, 1); }

  // Declared first because the two references below are bound to parts of it.
  test::HeadlessRig rig;
  display::Runtime& runtime = rig.runtime;
  display::ComposeSheet& sheet = runtime.sms();
  std::vector<display::SheetShown> shown;
  std::vector<display::SmsSending> sending;
  int closed = 0;
};

TEST_F(ComposeSheetTest, OpensWithTheRecipientAsStoredAndTheWholeBody) {
  // The spaces, brackets and dot in the number, and the line break and trailing ", " in the body,
  // must all come through unchanged.
  ASSERT_TRUE(sheet.open("+44 (7700) 900.001", "Parked at Level 2 at 09:05:00 hrs\nLocation : , "));
  ASSERT_NE(top(), nullptr);
  EXPECT_TRUE(top()->sheet);
  EXPECT_EQ(top()->title, "New message");
  EXPECT_EQ(top()->message, "To: +44 (7700) 900.001");
  EXPECT_EQ(top()->text, "Parked at Level 2 at 09:05:00 hrs\nLocation : , ");
  EXPECT_TRUE(top()->editable);
  EXPECT_EQ(top()->buttons, (std::vector<std::string>{"Cancel", "Send"}));
  EXPECT_TRUE(rig.engine.smsSent().empty()) << "nothing goes before the press on Send";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].recipient, "+44 (7700) 900.001");
  EXPECT_TRUE(runtime.alerts().history().empty()) << "a sheet is not an alert";
}

TEST_F(ComposeSheetTest, CancelAndTheBackKeySendNothing) {
  // Both ways out run in one fixture, so the second round also shows that a closed sheet can be
  // opened again, and the counts at the end cover the two rounds together.
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "Cancel");
    ASSERT_TRUE(sheet.open("1", "r1on"));
    if (byKey)
      runtime.key({"back", display::KeyEvent::Phase::Down});
    else
      EXPECT_TRUE(press("Cancel"));
    // A turn of the engine goes by before the checks, so a late effect of closing would show as
    // well.
    answer();
    EXPECT_TRUE(runtime.alerts().empty());
    EXPECT_FALSE(sheet.isOpen());
  }
  EXPECT_TRUE(rig.engine.smsSent().empty());
  EXPECT_TRUE(sending.empty());
  EXPECT_EQ(closed, 2);
}

TEST_F(ComposeSheetTest, SendSendsTheTextAsEditedAndSaysSent) {
  ASSERT_TRUE(sheet.open("+49 170 1234", "r1on"));
  // Typing replaces the whole text and does not append: "r1on" becomes "r1on\nplease", which is
  // the body expected below.
  EXPECT_TRUE(rig.engine.alerts().type("r1on\nplease"));
  EXPECT_TRUE(press("Send"));
  // The engine has the message as soon as Send is pressed; what waits for answer() is the outcome.
  ASSERT_EQ(rig.engine.smsSent().size(), 1u);
  EXPECT_EQ(rig.engine.smsSent()[0].recipients, std::vector<std::string>{"+49 170 1234"});
  EXPECT_EQ(rig.engine.smsSent()[0].body, "r1on\nplease");
  EXPECT_EQ(top()->status, "Sending…");
  // With no buttons and no editing while the message is on its way, a second press has nothing to
  // hit and the text cannot drift from what was sent.
  EXPECT_TRUE(top()->buttons.empty());
  EXPECT_FALSE(top()->editable);
  EXPECT_FALSE(press("Send")) << "one press, one message";
  answer();
  EXPECT_EQ(top()->status, "Sent.");
  EXPECT_EQ(top()->buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(press("OK"));
  EXPECT_TRUE(runtime.alerts().empty());
  ASSERT_EQ(sending.size(), 1u);
  EXPECT_EQ(sending[0].body, "r1on\nplease");
  // Still one: OK closes the sheet and sends nothing more.
  EXPECT_EQ(rig.engine.smsSent().size(), 1u);
}

// One answer from the sender and the sheet expected after it. The outcome's parts are its kind,
// the reason for a failure, and whether the message was copied.
struct OutcomeCase {
  const char* name;
  SmsOutcome outcome;
  bool stays;  // the sheet stays open after the answer
  // This and the two fields below are compared only when the sheet stays open.
  std::string status;
  std::vector<std::string> buttons;
  bool editable;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// A class of its own keeps the cases away from the plain tests, which run once on the base
// fixture.
class ComposeSheetOutcomeTest : public ComposeSheetTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ComposeSheetOutcomeTest, TheSheetSaysWhatHappened) {
  const OutcomeCase& c = GetParam();
  // Set before the press, so that the answer to this sending is the case's own.
  rig.engine.sms().setOutcome(c.outcome);
  ASSERT_TRUE(sheet.open("007", "Starting at 09:05:00 hrs\n"));
  EXPECT_TRUE(rig.engine.alerts().type("Starting at 09:05:00 hrs\nedited"));
  EXPECT_TRUE(press("Send"));
  answer();
  EXPECT_EQ(sheet.isOpen(), c.stays);
  // A closed sheet leaves no content to compare with the remaining fields.
  if (!c.stays) return;
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->status, c.status);
  EXPECT_EQ(top()->buttons, c.buttons);
  EXPECT_EQ(top()->editable, c.editable);
  EXPECT_EQ(top()->text, "Starting at 09:05:00 hrs\nedited") << "the text stays as edited";
}

// A failure's status is "Not sent: " followed by the reason, and the sheet becomes editable again
// with both buttons. A message handed over closes the sheet, unless it was copied: then the sheet
// stays to say so, with OK alone.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ComposeSheetOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Sent", {SmsOutcome::Kind::Sent, "", false}, true, "Sent.", {"OK"}, false},
        OutcomeCase{"NoModem", {SmsOutcome::Kind::Failed, "no modem", false}, true, "Not sent: no modem",
                    {"Cancel", "Send"}, true},
        OutcomeCase{"Refused",
                    {SmsOutcome::Kind::Failed, "the network refused it", false},
                    true,
                    "Not sent: the network refused it",
                    {"Cancel", "Send"},
                    true},
        OutcomeCase{"HandedOver", {SmsOutcome::Kind::HandedOver, "", false}, false, "", {}, false},
        OutcomeCase{"HandedOverCopied",
                    {SmsOutcome::Kind::HandedOver, "", true},
                    true,
                    "Message copied: paste it into the conversation",
                    {"OK"},
                    false}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(ComposeSheetTest, AFailedSendCanBeTriedAgain) {
  rig.engine.sms().setOutcome({SmsOutcome::Kind::Failed, "not registered", false});
  ASSERT_TRUE(sheet.open("007", "r2on"));
  EXPECT_TRUE(press("Send"));
  answer();
  EXPECT_EQ(top()->status, "Not sent: not registered");
  // The outcome changes between two presses on the same open sheet, so the second try goes through
  // without the sheet being opened again.
  rig.engine.sms().setOutcome({SmsOutcome::Kind::Sent, "", false});
  EXPECT_TRUE(press("Send"));
  answer();
  EXPECT_EQ(top()->status, "Sent.");
  // The engine records the failed try too, hence two messages; the second has the same body
  // because the failure kept the text.
  ASSERT_EQ(rig.engine.smsSent().size(), 2u);
  EXPECT_EQ(rig.engine.smsSent()[1].body, "r2on");
}

TEST_F(ComposeSheetTest, ClosedWhileSendingTheLateAnswerIsDropped) {
  ASSERT_TRUE(sheet.open("007", "r3on"));
  EXPECT_TRUE(press("Send"));
  runtime.key({"back", display::KeyEvent::Phase::Down});  // no Cancel while sending: the sheet stays
  EXPECT_TRUE(sheet.isOpen());
  answer();
  EXPECT_TRUE(press("OK"));
  EXPECT_FALSE(sheet.isOpen());
  // One more turn after the sheet has closed must not bring anything back.
  answer();
  EXPECT_TRUE(runtime.alerts().empty());
}

TEST_F(ComposeSheetTest, NothingToSendWithOpensNoSheet) {
  // Set before open(), which then returns false and leaves neither a sheet nor a SheetShown event.
  rig.engine.sms().setAvailable(false);
  EXPECT_FALSE(sheet.open("007", "r4on"));
  EXPECT_TRUE(runtime.alerts().empty());
  EXPECT_TRUE(shown.empty());
}

// The text box is the first stop and has the keyboard as the sheet opens (an alert's first
// button has it as an alert opens): Return there is the text's, never Cancel's.
TEST_F(ComposeSheetTest, TheKeyboardGoesFromTheTextToCancelAndSend) {
  ASSERT_TRUE(sheet.open("007", "r1on"));
  EXPECT_TRUE(runtime.alerts().textFocused());
  // Buttons are numbered from 0, Cancel then Send; -1 means that none of them has the keyboard, as
  // while the text box has it.
  EXPECT_EQ(runtime.alerts().focusedButton(), -1);
  EXPECT_FALSE(runtime.alerts().pressFocused()) << "no button has the keyboard";
  EXPECT_TRUE(runtime.alerts().isOpen(runtime.alerts().topId()));
  runtime.alerts().moveFocus(1, true);
  EXPECT_EQ(runtime.alerts().focusedButton(), 0);
  runtime.alerts().moveFocus(1, true);
  EXPECT_EQ(runtime.alerts().focusedButton(), 1);
  EXPECT_TRUE(runtime.alerts().pressFocused());
  EXPECT_EQ(rig.engine.smsSent().size(), 1u) << "Send pressed from the keyboard";
}

// Backwards from the text box the keyboard wraps round to Send.
TEST_F(ComposeSheetTest, ShiftTabFromTheTextGoesToSend) {
  ASSERT_TRUE(sheet.open("007", "r1on"));
  // One step back from the first stop lands on the last one, button 1, and not on Cancel.
  runtime.alerts().moveFocus(-1, true);
  EXPECT_FALSE(runtime.alerts().textFocused());
  EXPECT_EQ(runtime.alerts().focusedButton(), 1);
}

}  // namespace
}  // namespace veyrol
