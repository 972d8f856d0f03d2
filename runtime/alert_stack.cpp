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
  open_.push_back(alert);
  presenter_.present(alert.id, alert.content);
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

}  // namespace veyrol::display
