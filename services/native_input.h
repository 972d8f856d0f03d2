#pragma once
// Native text input: a single-line field, a multi-line box, their editing events and the
// keyboard focus. Events reach the listener through the runtime's event sink, never inside
// the call that caused them; a field that is gone reports nothing.

#include <functional>
#include <memory>
#include <string>

#include "services/native_item.h"

namespace veyrol::platform {

enum class KeyboardType { Default, Number, Phone, Decimal, Email, Url };

struct TextFieldEvent {
  enum class Phase { Began, Editing, Ended, Submitted };
  Phase phase = Phase::Began;
  NativeItem* target = nullptr;
  std::string text;  // the field's text when the event happened
};

const char* phaseName(TextFieldEvent::Phase phase);

using TextFieldListener = std::function<void(const TextFieldEvent&)>;

// What a single-line field and a multi-line box share. Font sizes are native sizes (points of
// a two-pixels-per-point phone). The engine hands each editing event to its event sink, and the
// listener hears it when the core passes it on (EventSink::deliverFieldEvent).
class NativeTextInput : public NativeItem {
 public:
  using Listener = TextFieldListener;
  virtual void setText(const std::string& text) = 0;
  virtual std::string text() const = 0;
  virtual void setFont(const std::string& font, double nativeSize) = 0;
  virtual void setSelection(int start, int end) = 0;

  void setListener(Listener listener) { listener_ = std::move(listener); }
  // The listener hears the event (through a copy: it may replace itself or drop the item).
  void hear(const TextFieldEvent& event) const;
  // Expires when the item goes, for whoever must not reach it after that.
  std::weak_ptr<const void> lifetime() const { return life_; }

 private:
  Listener listener_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

class NativeTextField : public NativeTextInput {
 public:
  virtual void setPlaceholder(const std::string& text) = 0;
  virtual void setKeyboardType(KeyboardType type) = 0;
  virtual void setSecure(bool secure) = 0;
};

// A multi-line box: line breaks are part of its text.
class NativeTextBox : public NativeTextInput {
 public:
  virtual void setEditable(bool editable) = 0;
};

// An engine's own record of one field or box: what both kinds share, which each engine writes
// once and TextInputOn hands to either kind.
class TextInputItem {
 public:
  virtual ~TextInputItem() = default;
  virtual const std::string& itemId() const = 0;
  virtual void placeAt(const RectF& contentRect) = 0;
  virtual RectF placedFrame() const = 0;
  virtual void showItem(bool visible) = 0;
  virtual bool itemShown() const = 0;
  virtual void putText(const std::string& text) = 0;
  virtual std::string itemText() const = 0;
  virtual void putFont(const std::string& font, double nativeSize) = 0;
  virtual void putSelection(int start, int end) = 0;
};

// A field or a box (Kind: NativeTextField or NativeTextBox) whose shared setters go to the
// engine's record; the engine adds only what the kind has of its own.
template <typename Kind>
class TextInputOn : public Kind {
 public:
  explicit TextInputOn(TextInputItem& record) : record_(record) {}
  const std::string& id() const final { return record_.itemId(); }
  void setFrame(const RectF& r) final { record_.placeAt(r); }
  RectF frame() const final { return record_.placedFrame(); }
  void setVisible(bool v) final { record_.showItem(v); }
  bool visible() const final { return record_.itemShown(); }
  void setText(const std::string& text) final { record_.putText(text); }
  std::string text() const final { return record_.itemText(); }
  void setFont(const std::string& font, double nativeSize) final { record_.putFont(font, nativeSize); }
  void setSelection(int start, int end) final { record_.putSelection(start, end); }

 private:
  TextInputItem& record_;
};

class NativeInput {
 public:
  virtual ~NativeInput() = default;
  virtual std::unique_ptr<NativeTextField> createField(const std::string& id) = 0;
  virtual std::unique_ptr<NativeTextBox> createBox(const std::string& id) = 0;
  // nullptr releases the keyboard.
  virtual void setKeyboardFocus(NativeItem* item) = 0;
  virtual NativeItem* keyboardFocus() const = 0;
  // Closes the on-screen keyboard: the field that had it ends its editing.
  virtual void releaseKeyboard() { setKeyboardFocus(nullptr); }
  // A single-line field is about to be made (the screen fading in shows one once it is on
  // display): the platform may get ready for it meanwhile, without making one.
  virtual void prepareField() {}
};

}  // namespace veyrol::platform
