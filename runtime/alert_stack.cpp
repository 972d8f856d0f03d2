/*
 * Keeps the open alerts and sheets in a vector whose last entry is the top one, and mirrors each
 * change to the presenter. Showing an alert adds an entry with its completion and subscription
 * token; a press looks the entry up by id and runs the completion if the token still allows it.
 * Keyboard focus is one index per alert that counts text stops first and then buttons, with -1 for
 * none.
 */
#include "runtime/alert_stack.h"

#include <algorithm>


namespace veyrol::display {

AlertStack::AlertStack(const EventTrace& trace, platform::AlertPresenter& presenter)
    : trace_(trace), presenter_(presenter) {}

AlertStack::~AlertStack() {
  // Alerts still open are taken down without running their completions.
  for (auto& alert : open_) presenter_.dismiss(alert.id);
}

platform::Subscription AlertStack::show(AlertRequest request) {
  auto [handle, token] = platform::Subscription::make();
  Open alert{nextId_++,
             {std::move(request.title), std::move(request.message), std::move(request.buttons), request.sheet,
              std::move(request.text), request.editable, std::move(request.status)},
             std::move(request.onComplete), token, request.keepOpen};
  if (!alert.content.sheet) {
    trace_.report(AlertShown{alert.content.title, alert.content.message, alert.content.buttons});
    history_.push_back(alert.content);
  }
  // The first keyboard stop has the keyboard as the alert opens: an alert's first button (Return
  // answers it at once), an editable sheet's text box (the keys typed are the text's).
  if (alert.textStops() > 0 || !alert.content.buttons.empty()) alert.focused = 0;
  // The entry is stored before the presenter is called, so a call back by id already finds it. The
  // lines below read the local copy, which stays valid if open_ reallocates.
  open_.push_back(alert);
  presenter_.present(alert.id, alert.content);
  if (alert.focused >= 0 && alert.focused < alert.textStops())
    presenter_.focusText(alert.id);
  else if (alert.focused >= 0)
    presenter_.focusButton(alert.id, alert.focused - alert.textStops());
  return std::move(handle);
}

bool AlertStack::press(int alertId, int buttonIndex) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const Open& a) { return a.id == alertId; });
  if (it == open_.end() || buttonIndex < 0 || buttonIndex >= static_cast<int>(it->content.buttons.size()))
    return false;
  if (it->keepOpen) {
    // The answer may update or close it: it runs on a copy of what it needs.
    auto onComplete = it->onComplete;
    // The token is not marked finished here, so the same alert can be answered again.
    auto token = it->token;
    if (onComplete && platform::deliverable(token)) onComplete(buttonIndex);
    return true;
  }
  // The entry leaves the stack and the screen before its completion runs, so the completion can
  // show another alert without disturbing this one. Marking the token finished first means the
  // answer counts as given while the callback is still running.
  Open closed = std::move(*it);
  open_.erase(it);
  presenter_.dismiss(closed.id);
  if (closed.onComplete && platform::deliverable(closed.token)) {
    closed.token->finished = true;
    closed.onComplete(buttonIndex);
  }
  return true;
}

bool AlertStack::pressTop(const std::string& label) {
  if (open_.empty()) return false;
  auto& buttons = open_.back().content.buttons;
  // With duplicate labels the first matching button is pressed.
  auto it = std::find(buttons.begin(), buttons.end(), label);
  if (it == buttons.end()) return false;
  return press(open_.back().id, static_cast<int>(it - buttons.begin()));
}

// The pointer goes into open_, so it must not be kept across a show, press or close.
AlertStack::Open* AlertStack::find(int alertId) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const Open& a) { return a.id == alertId; });
  return it == open_.end() ? nullptr : &*it;
}

const AlertStack::Open* AlertStack::find(int alertId) const {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const Open& a) { return a.id == alertId; });
  return it == open_.end() ? nullptr : &*it;
}

bool AlertStack::isOpen(int alertId) const { return find(alertId) != nullptr; }

const platform::AlertContent* AlertStack::content(int alertId) const {
  const Open* alert = find(alertId);
  return alert ? &alert->content : nullptr;
}

bool AlertStack::update(int alertId, platform::AlertContent content) {
  Open* alert = find(alertId);
  if (!alert) return false;
  // The text already in the alert survives an update; the text in the new content is dropped.
  // Focus is cleared because the old index may not fit the new buttons.
  content.text = alert->content.text;
  alert->content = std::move(content);
  alert->focused = -1;
  presenter_.update(alertId, alert->content);
  return true;
}

// Closes without an answer: onComplete is not called.
bool AlertStack::close(int alertId) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const Open& a) { return a.id == alertId; });
  if (it == open_.end()) return false;
  open_.erase(it);
  presenter_.dismiss(alertId);
  return true;
}

std::string AlertStack::text(int alertId) const {
  const Open* alert = find(alertId);
  return alert ? alert->content.text : std::string();
}

void AlertStack::textEdited(int alertId, const std::string& text) {
  Open* alert = find(alertId);
  // The presenter is not told, as the edit is only recorded here for text() to return.
  if (alert && alert->content.sheet && alert->content.editable) alert->content.text = text;
}

int AlertStack::focusedButton() const {
  if (open_.empty()) return -1;
  const Open& top = open_.back();
  // With one text stop, focus 0 is the text and gives -1, while focus 2 is button 1.
  return top.focused < top.textStops() ? -1 : top.focused - top.textStops();
}

bool AlertStack::textFocused() const { return !open_.empty() && open_.back().textStops() && open_.back().focused == 0; }

bool AlertStack::backKey() {
  if (open_.empty()) return false;
  auto& buttons = open_.back().content.buttons;
  auto cancel = std::find(buttons.begin(), buttons.end(), "Cancel");
  if (cancel != buttons.end())
    press(open_.back().id, static_cast<int>(cancel - buttons.begin()));
  else if (buttons.size() == 1)
    press(open_.back().id, 0);
  // The key counts as handled whenever an alert is open, even if several buttons without a
  // "Cancel" leave it standing.
  return true;
}

bool AlertStack::moveFocus(int step, bool wrap) {
  if (open_.empty()) return false;
  Open& top = open_.back();
  const int n = top.textStops() + static_cast<int>(top.content.buttons.size());
  // Returning here also keeps the modulo and the clamp below from running with n at zero.
  if (n == 0) return true;
  int to = top.focused < 0 ? (step > 0 ? 0 : n - 1) : top.focused + step;
  // Adding n before the second modulo handles steps below zero: with three stops, going back from
  // 0 gives -1, then 2. Without wrap, focus stays at the end it reached.
  to = wrap ? ((to % n) + n) % n : std::clamp(to, 0, n - 1);
  if (to != top.focused) {
    top.focused = to;
    if (to < top.textStops())
      presenter_.focusText(top.id);
    else
      presenter_.focusButton(top.id, to - top.textStops());
  }
  return true;
}

bool AlertStack::pressFocused() {
  const int button = focusedButton();
  if (button < 0) return false;
  return press(open_.back().id, button);
}

}  // namespace veyrol::display
