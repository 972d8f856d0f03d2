#include "engines/headless/headless_input.h"

#include <utility>

namespace veyrol::headless {

using namespace veyrol::platform;

HeadlessTextItem::HeadlessTextItem(HeadlessInput& input, std::string id, bool multiline)
    : input_(input), id_(std::move(id)), multiline_(multiline) {
  input_.items_.push_back(this);
}

HeadlessTextItem::~HeadlessTextItem() {
  std::erase(input_.items_, this);
  if (input_.focus_ == this) input_.focus_ = nullptr;
}

void HeadlessTextItem::notify(TextFieldEvent::Phase phase) {
  TextFieldEvent event{phase, &item(), text_};
  // Through the runtime, which orders the fields' events and finishes the event as a touch does.
  if (input_.sink_)
    input_.sink_->deliverFieldEvent(item(), event);
  else
    item().hear(event);
}

void HeadlessTextItem::notifyLater(TextFieldEvent::Phase phase) {
  // With the text the item holds when the event happens; an item that is gone reports nothing.
  input_.pending_.push_back([this, alive = std::weak_ptr<int>(life_), phase, text = text_] {
    if (alive.expired()) return;
    TextFieldEvent event{phase, &item(), text};
    if (input_.sink_)
      input_.sink_->deliverFieldEvent(item(), event);
    else
      item().hear(event);
  });
}

void HeadlessTextItem::beginEditing() {
  // The field that had the keyboard ends in the core, before this one begins.
  input_.focus_ = this;
  notify(TextFieldEvent::Phase::Began);
}

void HeadlessTextItem::type(const std::string& text) {
  text_ = text;
  // The cursor ends after what was typed, in characters.
  int length = 0;
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) ++length;
  selectionStart_ = selectionEnd_ = length;
  notify(TextFieldEvent::Phase::Editing);
}

void HeadlessTextItem::submit() { notify(TextFieldEvent::Phase::Submitted); }

void HeadlessTextItem::endEditing() {
  if (input_.focus_ == this) input_.focus_ = nullptr;
  notify(TextFieldEvent::Phase::Ended);
}

std::unique_ptr<NativeTextField> HeadlessInput::createField(const std::string& id) {
  return std::make_unique<HeadlessTextField>(*this, id);
}

std::unique_ptr<NativeTextBox> HeadlessInput::createBox(const std::string& id) {
  return std::make_unique<HeadlessTextBox>(*this, id);
}

void HeadlessInput::releaseKeyboard() {
  ++keyboardReleases_;
  setKeyboardFocus(nullptr);
}

void HeadlessInput::setKeyboardFocus(NativeItem* native) {
  HeadlessTextItem* to = nullptr;
  for (auto* i : items_)
    if (&i->item() == native) to = i;
  HeadlessTextItem* had = std::exchange(focus_, to);
  if (to == had) return;
  // The keyboard moving on ends the field that had it in the core; only a release is the
  // engine's own to report.
  if (to)
    to->notifyLater(TextFieldEvent::Phase::Began);
  else if (had)
    had->notifyLater(TextFieldEvent::Phase::Ended);
}

void HeadlessInput::deliverPending() {
  // A handler may move the focus again, which queues more.
  while (!pending_.empty()) {
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& fn : batch) fn();
  }
}

HeadlessTextItem* HeadlessInput::item(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id) return i;
  return nullptr;
}

HeadlessTextField* HeadlessInput::textField(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id && !i->multiline()) return static_cast<HeadlessTextField*>(i);
  return nullptr;
}

}  // namespace veyrol::headless
