/*
 * Runs a message from an editable sheet to its outcome. The alert stack holds the text and
 * buttons, while a map keyed by alert id holds the recipient and the two subscriptions. A press
 * either closes the sheet or sends the text, and the sender's outcome then updates or closes the
 * same alert.
 */
#include "runtime/compose_sheet.h"

namespace veyrol::display {

namespace {
std::string toLine(const std::string& recipient) { return "To: " + recipient; }
}  // namespace

bool ComposeSheet::open(const std::string& recipient, const std::string& body) {
  const bool shown = sender_.available();
  // Reported before the check, so a refused request is traced too, with shown false.
  trace_.report(SmsHandedOver{{recipient}, body, shown});
  if (!shown) return false;
  AlertRequest request{kTitle, toLine(recipient), {kCancel, kSend}, {}};
  request.keepOpen = true;
  request.sheet = true;
  request.text = body;
  request.editable = true;
  // The alert's id is known only once it is shown; the answer looks its sheet up by it.
  auto idOf = std::make_shared<int>(0);
  request.onComplete = [this, idOf](int button) { pressed(*idOf, button); };
  platform::Subscription answer = alerts_.show(std::move(request));
  *idOf = alerts_.topId();
  Sheet& sheet = sheets_[*idOf];
  sheet.recipient = recipient;
  // Kept with the sheet, since dropping the handle would cancel its button presses.
  sheet.answer = std::move(answer);
  trace_.report(SheetShown{recipient, body, "", {kCancel, kSend}});
  return true;
}

void ComposeSheet::pressed(int alertId, int button) {
  auto it = sheets_.find(alertId);
  if (it == sheets_.end()) return;
  const platform::AlertContent* content = alerts_.content(alertId);
  // The label decides, not the index, because the buttons change with the status: button 0 is
  // "Cancel" at first but "OK" once sent.
  const std::string label =
      content && button >= 0 && button < static_cast<int>(content->buttons.size()) ? content->buttons[button] : "";
  if (label == kSend)
    send(alertId);
  else
    close(alertId);  // "Cancel", or "OK" once sent
}

void ComposeSheet::send(int alertId) {
  Sheet& sheet = sheets_.at(alertId);
  platform::SmsMessage message{{sheet.recipient}, alerts_.text(alertId)};
  trace_.report(SmsSending{message.recipients, message.body});
  // With no buttons and a locked text, a second press cannot send the message twice.
  show(alertId, kSending, {}, false);
  sheet.sending = sender_.send(message, [this, alertId](const platform::SmsOutcome& outcome) { finished(alertId, outcome); });
}

void ComposeSheet::finished(int alertId, const platform::SmsOutcome& outcome) {
  using Kind = platform::SmsOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Sent: show(alertId, kSent, {kOk}, false); break;
    case Kind::HandedOver:
      // The SMS app is in front now; only a body it drops needs saying.
      if (outcome.copied)
        show(alertId, kCopied, {kOk}, false);
      else
        close(alertId);
      break;
    // The edited text and "Send" come back, so another press sends again from the same sheet.
    case Kind::Failed: show(alertId, kNotSent + outcome.reason, {kCancel, kSend}, true); break;
  }
}

void ComposeSheet::show(int alertId, const std::string& status, std::vector<std::string> buttons, bool editable) {
  auto it = sheets_.find(alertId);
  if (it == sheets_.end()) return;
  // The empty text here erases nothing: update keeps the text as edited.
  platform::AlertContent content{kTitle, toLine(it->second.recipient), buttons, true, {}, editable, status};
  alerts_.update(alertId, content);
  trace_.report(SheetShown{it->second.recipient, alerts_.text(alertId), status, std::move(buttons)});
}

void ComposeSheet::close(int alertId) {
  // Dropping the sheet drops the answer of a send still under way.
  sheets_.erase(alertId);
  alerts_.close(alertId);
  trace_.report(SheetClosed{});
}

}  // namespace veyrol::display
