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
  // A press answers without closing: the one who asked closes or updates it (a compose sheet
  // stays while its message is sent).
  bool keepOpen = false;
  // A compose sheet's text box and status line (services/alerts.h). A sheet is reported to the
  // trace by its owner, who knows its parts, not as an alert.
  bool sheet = false;
  std::string text = {};
  bool editable = false;
  std::string status = {};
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
  // Every alert shown during the run, oldest first (compose sheets are not alerts here).
  const std::vector<platform::AlertContent>& history() const { return history_; }

  // A press reported by the engine: closes that alert and answers it. False when that alert is
  // not open or has no such button.
  bool press(int alertId, int buttonIndex);
  // Presses the button of the top alert labelled so (scripts and tests).
  bool pressTop(const std::string& label);
  // Changes an open alert's title, message, buttons, status and whether its text is editable;
  // its text stays as edited. The keyboard's focus goes back to none. False when not open.
  bool update(int alertId, platform::AlertContent content);
  // Closes it without an answer; false when not open.
  bool close(int alertId);
  // The text of an open sheet as edited so far ("" when not open).
  std::string text(int alertId) const;
  // An edit reported by the engine.
  void textEdited(int alertId, const std::string& text);
  bool isOpen(int alertId) const;
  const platform::AlertContent* content(int alertId) const;

  // The back key: closes the top alert by "Cancel" or its only button; an alert with other
  // choices stays. Answers whether an alert was open.
  bool backKey();

  // The keyboard's focus among the top alert's stops: on the first as it opens (an editable
  // sheet's text box, else the first button). Moving by step from none goes to the first stop
  // (or the last, backwards); wrap says whether it goes round at the ends. Answers whether an
  // alert is open.
  bool moveFocus(int step, bool wrap);
  // The focused button of the top alert, or -1. An editable sheet's text box comes first in
  // the keyboard's order, before the buttons.
  int focusedButton() const;
  bool textFocused() const;
  // Presses the focused button of the top alert; false when none has the focus.
  bool pressFocused();

 private:
  struct Open {
    int id;
    platform::AlertContent content;
    std::function<void(int)> onComplete;
    platform::SubscriptionToken token;
    bool keepOpen = false;
    int focused = -1;  // among the text box (when editable) and the buttons
    int textStops() const { return content.sheet && content.editable ? 1 : 0; }
  };
  Open* find(int alertId);
  const Open* find(int alertId) const;
  const EventTrace& trace_;
  platform::AlertPresenter& presenter_;
  std::vector<Open> open_;
  std::vector<platform::AlertContent> history_;
  int nextId_ = 1;
};

}  // namespace veyrol::display
