/*
 * Names the editing phases and passes an event to the item's listener, dropping it when none is
 * set.
 */
#include "services/native_input.h"

namespace veyrol::platform {

const char* phaseName(TextFieldEvent::Phase phase) {
  switch (phase) {
    case TextFieldEvent::Phase::Began: return "began";
    case TextFieldEvent::Phase::Editing: return "editing";
    case TextFieldEvent::Phase::Ended: return "ended";
    case TextFieldEvent::Phase::Submitted: return "submitted";
  }
  // Reached only by a value outside the enum.
  return "?";
}

void NativeTextInput::hear(const TextFieldEvent& event) const {
  if (!listener_) return;
  auto listener = listener_;
  listener(event);
}

}  // namespace veyrol::platform
