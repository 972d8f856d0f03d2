#include "runtime/alert_stack.h"

#include <algorithm>


namespace veyrol::display {

AlertStack::AlertStack(const EventTrace& trace, platform::AlertPresenter& presenter)
    : trace_(trace), presenter_(presenter) {}

AlertStack::~AlertStack() {
  for (auto& alert : open_) presenter_.dismiss(alert.id);
}

platform::Subscription AlertStack::show(AlertRequest request) {
  auto [handle, token] = platform::Subscription::make();
  Open alert{nextId_++, {std::move(request.title), std::move(request.message), std::move(request.buttons)},
             std::move(request.onComplete), token};
  trace_.report(AlertShown{alert.content.title, alert.content.message, alert.content.buttons});
  history_.push_back(alert.content);
  // The first button has the keyboard as the alert opens: Return answers it at once.
  if (!alert.content.buttons.empty()) alert.focused = 0;
  open_.push_back(alert);
  presenter_.present(alert.id, alert.content);
  if (alert.focused >= 0) presenter_.focusButton(alert.id, alert.focused);
  return std::move(handle);
}

bool AlertStack::press(int alertId, int buttonIndex) {
  auto it = std::find_if(open_.begin(), open_.end(), [alertId](const Open& a) { return a.id == alertId; });
  if (it == open_.end() || buttonIndex < 0 || buttonIndex >= static_cast<int>(it->content.buttons.size()))
    return false;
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
  auto it = std::find(buttons.begin(), buttons.end(), label);
  if (it == buttons.end()) return false;
  return press(open_.back().id, static_cast<int>(it - buttons.begin()));
}

bool AlertStack::backKey() {
  if (open_.empty()) return false;
  auto& buttons = open_.back().content.buttons;
  auto cancel = std::find(buttons.begin(), buttons.end(), "Cancel");
  if (cancel != buttons.end())
    press(open_.back().id, static_cast<int>(cancel - buttons.begin()));
  else if (buttons.size() == 1)
    press(open_.back().id, 0);
  return true;
}

bool AlertStack::moveFocus(int step, bool wrap) {
  if (open_.empty()) return false;
  Open& top = open_.back();
  const int n = static_cast<int>(top.content.buttons.size());
  if (n == 0) return true;
  int to = top.focused < 0 ? (step > 0 ? 0 : n - 1) : top.focused + step;
  to = wrap ? ((to % n) + n) % n : std::clamp(to, 0, n - 1);
  if (to != top.focused) {
    top.focused = to;
    presenter_.focusButton(top.id, to);
  }
  return true;
}

bool AlertStack::pressFocused() {
  if (open_.empty() || open_.back().focused < 0) return false;
  return press(open_.back().id, open_.back().focused);
}

}  // namespace veyrol::display
