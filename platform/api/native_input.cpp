/*
 * Gives each phase of a text field event its lower-case name.
 */
#include "platform/api/native_input.h"

namespace veyrol::platform {

const char* phaseName(TextFieldEvent::Phase phase) {
  switch (phase) {
    case TextFieldEvent::Phase::Began: return "began";
    case TextFieldEvent::Phase::Editing: return "editing";
    case TextFieldEvent::Phase::Ended: return "ended";
    case TextFieldEvent::Phase::Submitted: return "submitted";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}

}  // namespace veyrol::platform
