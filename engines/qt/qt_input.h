#pragma once
// Native fields and boxes: Quick Controls items on the overlay, their editing events queued on
// the event loop, and the keyboard focus.

#include <QPointer>
#include <QQuickItem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/native_input.h"

namespace veyrol::qt {

class QtEngine;
class FieldBridge;

class QtInput;

// What a Quick Controls field and box share: the item on the overlay and its bridge. The shared
// setters of both kinds land here.
class QtTextItem : public platform::TextInputItem {
 public:
  // The item may be null, when its QML could not be created, but the bridge may not: the
  // destructor uses it unchecked.
  QtTextItem(QtInput& input, std::string id, bool multiline, QQuickItem* item, FieldBridge* bridge);
  ~QtTextItem() override;
  virtual platform::NativeTextInput& native() = 0;

  const std::string& itemId() const override { return id_; }
  void placeAt(const platform::RectF& r) override;
  platform::RectF placedFrame() const override { return frame_; }
  void showItem(bool v) override;
  bool itemShown() const override { return visible_; }
  void putText(const std::string& text) override;
  std::string itemText() const override { return currentText(); }
  void putFont(const std::string& font, double nativeSize) override;
  // Clamps both ends to the text: 3 to 99 in a text of 5 selects 3 to 5.
  void putSelection(int start, int end) override;

  bool multiline() const { return multiline_; }
  QQuickItem* item() const { return item_; }
  std::string currentText() const;

 protected:
  friend class QtInput;
  void post(platform::TextFieldEvent::Phase phase);
  // A box's text with a longer line is shown unwrapped.
  static constexpr int kLongestWrappedLine = 20000;
  // A longer text takes Qt's text layout more than a frame's worth of time (a second for two
  // megabytes): the box shows its beginning, read-only, and the text is kept whole here, so what
  // the app reads back and saves is the whole value.
  static constexpr int kLongestEditable = 50000;
  // Of a longer text the box shows this many characters: a screenful many times over, and laid
  // out and drawn well inside a frame.
  static constexpr int kShownOfLong = 5000;
  std::optional<std::string> whole_;
  QtInput& input_;
  std::string id_;
  bool multiline_;
  QPointer<QQuickItem> item_;
  FieldBridge* bridge_;
  platform::RectF frame_;
  bool visible_ = true;
};

class QtTextField : public QtTextItem, public platform::TextInputOn<platform::NativeTextField> {
 public:
  QtTextField(QtInput& input, std::string id, QQuickItem* item, FieldBridge* bridge)
      : QtTextItem(input, std::move(id), false, item, bridge),
        platform::TextInputOn<platform::NativeTextField>(static_cast<platform::TextInputItem&>(*this)) {}
  platform::NativeTextInput& native() override { return *this; }
  void setPlaceholder(const std::string& text) override;
  void setKeyboardType(platform::KeyboardType type) override;
  // Changes two flags within the current hints, so a keyboard type set earlier survives.
  void setSecure(bool secure) override;
};

class QtTextBox : public QtTextItem, public platform::TextInputOn<platform::NativeTextBox> {
 public:
  QtTextBox(QtInput& input, std::string id, QQuickItem* item, FieldBridge* bridge)
      : QtTextItem(input, std::move(id), true, item, bridge),
        platform::TextInputOn<platform::NativeTextBox>(static_cast<platform::TextInputItem&>(*this)) {}
  platform::NativeTextInput& native() override { return *this; }
  void setEditable(bool editable) override;
};

class QtInput : public platform::NativeInput {
 public:
  explicit QtInput(QtEngine& engine) : engine_(engine) {}
  std::unique_ptr<platform::NativeTextField> createField(const std::string& id) override;
  std::unique_ptr<platform::NativeTextBox> createBox(const std::string& id) override;
  void setKeyboardFocus(platform::NativeItem* item) override;
  platform::NativeItem* keyboardFocus() const override;
  // Compiles the field's QML, and loads Quick Controls with it, in the background.
  void prepareField() override;

  QtTextItem* item(const std::string& id) const;
  // Boxes are skipped, which is what makes the downcast to QtTextField valid.
  QtTextField* textField(const std::string& id) const;
  const std::vector<QtTextItem*>& items() const { return items_; }

 private:
  friend class QtTextItem;
  QQuickItem* makeItem(bool multiline, const std::string& id, FieldBridge* bridge);
  QtEngine& engine_;
  std::vector<QtTextItem*> items_;
};

}  // namespace veyrol::qt
