/*
 * Keeps the alerts on show as a stack of records, the last one on top. Updates, focus and
 * dismissals find their record by id, while typing and presses act on the top one and report to
 * the listeners.
 */
#include "engines/headless/headless_alerts.h"

#include <algorithm>

namespace veyrol::headless {

using namespace veyrol::platform;

void HeadlessAlerts::dismiss(int alertId) {
  std::erase_if(shown_, [alertId](const Shown& s) { return s.id == alertId; });
}

void HeadlessAlerts::focusButton(int alertId, int buttonIndex) {
  for (Shown& s : shown_)
    if (s.id == alertId) s.focused = buttonIndex;
}

void HeadlessAlerts::update(int alertId, const AlertContent& content) {
  for (Shown& s : shown_)
    if (s.id == alertId) {
      // What was typed survives the update, but the focus is cleared, as its index may not fit the
      // new buttons.
      std::string text = s.content.text;
      s.content = content;
      s.content.text = std::move(text);
      s.focused = -1;
    }
}

bool HeadlessAlerts::type(const std::string& text) {
  if (shown_.empty() || !shown_.back().content.sheet || !shown_.back().content.editable) return false;
  shown_.back().content.text = text;
  if (textListener_) textListener_(shown_.back().id, text);
  return true;
}

bool HeadlessAlerts::press(const std::string& label) {
  if (shown_.empty() || !listener_) return false;
  const Shown& top = shown_.back();
  auto it = std::find(top.content.buttons.begin(), top.content.buttons.end(), label);
  if (it == top.content.buttons.end()) return false;
  // The listener may dismiss this alert or set another listener, so a copy is called and the
  // record is not read afterwards.
  auto listener = listener_;
  listener(top.id, static_cast<int>(it - top.content.buttons.begin()));
  return true;
}

}  // namespace veyrol::headless
