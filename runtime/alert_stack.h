#pragma once
// The open alerts, in the core. While one is open nothing beneath it takes a touch, the tab
// bar included, and the back key closes the one on top (by its "Cancel", or its only button)
// before it reaches the app. The engine only draws them and reports the button pressed.

#include <functional>
#include <string>
#include <vector>

#include "runtime/event_trace.h"
#include "services/alerts.h"
#include "services/subscription.h"

namespace veyrol::display {

struct AlertRequest {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  std::function<void(int buttonIndex)> onComplete;  // may be empty
};

class AlertStack {
 public:
  // Every alert shown is reported to trace.
  AlertStack(const EventTrace& trace, platform::AlertPresenter& presenter);
  ~AlertStack();
  AlertStack(const AlertStack&) = delete;
  AlertStack& operator=(const AlertStack&) = delete;

  // Shows the alert over everything. The handle cancels the answer (the alert stays up); an
  // alert that needs no answer may drop it.
  platform::Subscription show(AlertRequest request);

  bool empty() const { return open_.empty(); }
  std::size_t size() const { return open_.size(); }
  // The alert on top, or nullptr.
  const platform::AlertContent* top() const { return open_.empty() ? nullptr : &open_.back().content; }
  int topId() const { return open_.empty() ? 0 : open_.back().id; }
  // Every alert shown during the run, oldest first.
  const std::vector<platform::AlertContent>& history() const { return history_; }

  // A press reported by the engine: closes that alert and answers it. False when that alert is
  // not open or has no such button.
  bool press(int alertId, int buttonIndex);
  // Presses the button of the top alert labelled so (scripts and tests).
  bool pressTop(const std::string& label);
  // The back key: closes the top alert by "Cancel" or its only button; an alert with other
  // choices stays. Answers whether an alert was open.
  bool backKey();

  // The keyboard's focus among the top alert's buttons: on the first as it opens. Moving by
  // step from none goes to the first button (or the last, backwards); wrap says whether it
  // goes round at the ends. Answers whether an alert is open.
  bool moveFocus(int step, bool wrap);
  // The focused button of the top alert, or -1.
  int focusedButton() const { return open_.empty() ? -1 : open_.back().focused; }
  // Presses the focused button of the top alert; false when none has the focus.
  bool pressFocused();

 private:
  struct Open {
    int id;
    platform::AlertContent content;
    std::function<void(int)> onComplete;
    platform::SubscriptionToken token;
    int focused = -1;
  };
  const EventTrace& trace_;
  platform::AlertPresenter& presenter_;
  std::vector<Open> open_;
  std::vector<platform::AlertContent> history_;
  int nextId_ = 1;
};

}  // namespace veyrol::display
