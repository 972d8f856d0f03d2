#pragma once
// Native fields and boxes as records, with what the owner does to them (begin, type, submit,
// end) delivered through the event sink.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/event_sink.h"
#include "services/native_input.h"

namespace veyrol::headless {

class HeadlessInput;

// What the owner does with a field or box: the events go through the event sink. The record
// behind both kinds: their shared setters land here.
class HeadlessTextItem : public platform::TextInputItem {
 public:
  HeadlessTextItem(HeadlessInput& input, std::string id, bool multiline);
  ~HeadlessTextItem() override;
  virtual platform::NativeTextInput& item() = 0;

  const std::string& itemId() const override { return id_; }
  void placeAt(const platform::RectF& r) override { frame_ = r; }
  platform::RectF placedFrame() const override { return frame_; }
  void showItem(bool v) override { visible_ = v; }
  bool itemShown() const override { return visible_; }
  void putText(const std::string& t) override { text_ = t; }
  std::string itemText() const override { return text_; }
  void putFont(const std::string& font, double size) override {
    font_ = font;
    fontSize_ = size;
  }
  void putSelection(int start, int end) override {
    selectionStart_ = start;
    selectionEnd_ = end;
  }

  bool multiline() const { return multiline_; }
  const std::string& currentText() const { return text_; }
  platform::RectF itemFrame() const { return frame_; }
  const std::string& font() const { return font_; }
  double fontSize() const { return fontSize_; }
  int selectionStart() const { return selectionStart_; }
  int selectionEnd() const { return selectionEnd_; }

  // What the owner does; each event reaches the app at once, as the owner's own input does.
  void beginEditing();
  void type(const std::string& text);  // the text becomes this, with the change event
  void submit();
  void endEditing();

 protected:
  friend class HeadlessInput;
  void notify(platform::TextFieldEvent::Phase phase);
  // An event the app caused (by moving the keyboard focus): it reaches the app later, once the
  // engine runs on, never inside the app's own call.
  void notifyLater(platform::TextFieldEvent::Phase phase);
  HeadlessInput& input_;
  std::string id_;
  bool multiline_;
  platform::RectF frame_;
  bool visible_ = true;
  std::string text_, font_;
  double fontSize_ = 0;
  int selectionStart_ = 0, selectionEnd_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class HeadlessTextField : public HeadlessTextItem, public platform::TextInputOn<platform::NativeTextField> {
 public:
  HeadlessTextField(HeadlessInput& input, std::string id)
      : HeadlessTextItem(input, std::move(id), false),
        platform::TextInputOn<platform::NativeTextField>(static_cast<platform::TextInputItem&>(*this)) {}
  platform::NativeTextInput& item() override { return *this; }
  void setPlaceholder(const std::string& t) override { placeholder_ = t; }
  void setKeyboardType(platform::KeyboardType k) override { keyboard_ = k; }
  void setSecure(bool s) override { secure_ = s; }

  const std::string& placeholder() const { return placeholder_; }
  platform::KeyboardType keyboardType() const { return keyboard_; }
  bool secure() const { return secure_; }

 private:
  std::string placeholder_;
  platform::KeyboardType keyboard_ = platform::KeyboardType::Default;
  bool secure_ = false;
};

class HeadlessTextBox : public HeadlessTextItem, public platform::TextInputOn<platform::NativeTextBox> {
 public:
  HeadlessTextBox(HeadlessInput& input, std::string id)
      : HeadlessTextItem(input, std::move(id), true),
        platform::TextInputOn<platform::NativeTextBox>(static_cast<platform::TextInputItem&>(*this)) {}
  platform::NativeTextInput& item() override { return *this; }
  void setEditable(bool editable) override { editable_ = editable; }
  bool editable() const { return editable_; }

 private:
  bool editable_ = true;
};

class HeadlessInput : public platform::NativeInput {
 public:
  std::unique_ptr<platform::NativeTextField> createField(const std::string& id) override;
  std::unique_ptr<platform::NativeTextBox> createBox(const std::string& id) override;
  // The focus moves at once, its events come later (deliverPending): a release ends the field
  // that had the keyboard; a move begins the new one, and the core ends the old one first.
  void setKeyboardFocus(platform::NativeItem* item) override;
  platform::NativeItem* keyboardFocus() const override { return focus_ ? &focus_->item() : nullptr; }
  // As on a phone: the field that had the keyboard ends its editing.
  void releaseKeyboard() override;
  int keyboardReleases() const { return keyboardReleases_; }

  void attach(platform::EventSink* sink) { sink_ = sink; }
  // The field or box with this id, or nullptr.
  HeadlessTextItem* item(const std::string& id) const;
  HeadlessTextField* textField(const std::string& id) const;
  HeadlessTextItem* focusedItem() const { return focus_; }
  const std::vector<HeadlessTextItem*>& items() const { return items_; }
  // Hands the events the app caused to the event sink, in order, also those they cause.
  void deliverPending();
  bool hasPending() const { return !pending_.empty(); }

 private:
  friend class HeadlessTextItem;
  platform::EventSink* sink_ = nullptr;
  std::vector<std::function<void()>> pending_;
  std::vector<HeadlessTextItem*> items_;
  HeadlessTextItem* focus_ = nullptr;
  int keyboardReleases_ = 0;
};

}  // namespace veyrol::headless
