#include "runtime/field_router.h"

#include <algorithm>
#include <utility>

namespace veyrol::display {

using platform::NativeItem;
using platform::NativeTextInput;
using platform::TextFieldEvent;
using Phase = platform::TextFieldEvent::Phase;

void FieldRouter::setKeyboardFocus(NativeItem* item) {
  if (!item && !releaseAllowed()) return;
  engine_.setKeyboardFocus(item);
}

void FieldRouter::releaseKeyboard() {
  if (releaseAllowed()) engine_.releaseKeyboard();
}

void FieldRouter::remember(NativeTextInput* item) {
  std::erase_if(made_, [](const Held& h) { return !h.get(); });
  if (item) made_.push_back(hold(item));
}

std::vector<NativeTextInput*> FieldRouter::inputs() const {
  std::erase_if(made_, [](const Held& h) { return !h.get(); });
  std::vector<NativeTextInput*> out;
  for (const Held& h : made_) out.push_back(h.get());
  return out;
}

NativeTextInput* FieldRouter::editing() const { return editing_.get(); }

bool FieldRouter::releaseAllowed() const {
  NativeTextInput* ending = ending_.get();
  if (!ending) return true;
  // Ending because the keyboard went on: the item that has it now keeps it.
  NativeItem* holder = engine_.keyboardFocus();
  return !holder || holder == ending;
}

void FieldRouter::report(NativeTextInput& item, const TextFieldEvent& event) {
  std::erase_if(endedAhead_, [](const Held& h) { return !h.get(); });
  auto wasEndedAhead = [this, &item] {
    return std::erase_if(endedAhead_, [&item](const Held& h) { return h.item == &item; }) > 0;
  };
  switch (event.phase) {
    case Phase::Began: {
      wasEndedAhead();  // a new edit: its ended event counts again
      NativeTextInput* losing = editing_.get();
      if (losing && losing != &item) {
        // The engine told of the new item first: the old one ends now, and its own ended
        // event, when the engine sends it, is not told again.
        editing_ = {};
        endedAhead_.push_back(hold(losing));
        auto newAlive = item.lifetime();
        deliverEnded(*losing, TextFieldEvent{Phase::Ended, losing, losing->text()});
        if (newAlive.expired()) return;  // the old item's listener took the new one away
      }
      editing_ = hold(&item);
      auto alive = item.lifetime();
      item.hear(event);
      if (alive.expired()) return;
      begun_ = hold(&item);
      begunText_ = resuming(item) ? resumedFrom_ : item.text();
      if (resuming(item)) resuming_ = {};
      return;
    }
    case Phase::Ended:
      if (wasEndedAhead()) return;
      if (editing_.get() == &item) editing_ = {};
      deliverEnded(item, event);
      return;
    case Phase::Editing:
    case Phase::Submitted:
      item.hear(event);
      return;
  }
}

bool FieldRouter::changedSinceBegan(const NativeTextInput& item) const {
  return begun_.get() != &item || item.text() != begunText_;
}

FieldRouter::CarriedEdit FieldRouter::carry(const NativeTextInput& item) const {
  // Being edited as the engine has it too: an edit whose end is still on its way is over.
  CarriedEdit edit{item.text(), editing() == &item && engine_.keyboardFocus() == &item, item.text()};
  if (edit.editing && begun_.get() == &item) edit.begunText = begunText_;
  return edit;
}

void FieldRouter::resume(NativeTextInput& item, const CarriedEdit& edit) {
  item.setText(edit.text);
  if (!edit.editing) return;
  resuming_ = hold(&item);
  resumedFrom_ = edit.begunText;
  setKeyboardFocus(&item);
}

void FieldRouter::deliverEnded(NativeTextInput& item, const TextFieldEvent& event) {
  Held outer = std::exchange(ending_, hold(&item));
  item.hear(event);
  ending_ = outer;
}

}  // namespace veyrol::display
