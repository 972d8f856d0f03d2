#pragma once
// The order of native field events, kept in one place for every engine. Each engine hands the
// editing events of its fields and boxes to the runtime, and the runtime passes them on here:
// when the keyboard moves from one field to another, the field losing it ends its editing
// before the field taking it begins, each exactly once, whatever order the engine reported
// them in; and a release of the keyboard asked for while the losing field ends leaves the
// keyboard with the new field. The screens reach the engine's input through this router.

#include <memory>
#include <string>
#include <vector>

#include "services/native_input.h"

namespace veyrol::display {

class FieldRouter : public platform::NativeInput {
 public:
  // The engine's input must outlive the router.
  explicit FieldRouter(platform::NativeInput& engine) : engine_(engine) {}

  // The engine's own fields and boxes; their events come back through report().
  std::unique_ptr<platform::NativeTextField> createField(const std::string& id) override {
    auto field = engine_.createField(id);
    remember(field.get());
    return field;
  }
  std::unique_ptr<platform::NativeTextBox> createBox(const std::string& id) override {
    auto box = engine_.createBox(id);
    remember(box.get());
    return box;
  }
  // Every field and box made through the router that still exists, oldest first (the
  // keyboard's focus order takes those on display).
  std::vector<platform::NativeTextInput*> inputs() const;
  void setKeyboardFocus(platform::NativeItem* item) override;
  platform::NativeItem* keyboardFocus() const override { return engine_.keyboardFocus(); }
  // Not while a field ends because the keyboard went on to another one (releaseAllowed).
  void releaseKeyboard() override;
  void prepareField() override { engine_.prepareField(); }

  // An event of one item, as the engine reported it: its listener hears it, and others hear
  // what must come before it.
  void report(platform::NativeTextInput& item, const platform::TextFieldEvent& event);

  // The item whose editing began and has not ended, as the listeners heard it; nullptr when
  // none is being edited.
  platform::NativeTextInput* editing() const;
  // Whether a release of the keyboard asked for now is carried out: not while a field ends
  // because the keyboard went on to another one.
  bool releaseAllowed() const;
  // Whether the item's text differs from what it held once its edit began (after the
  // listener's own changes to it): a field the keyboard only passed through is unchanged. An
  // item whose edit the router did not see begin counts as changed.
  bool changedSinceBegan(const platform::NativeTextInput& item) const;

  // An item's text and unfinished edit, handed to the item built in its place (the screen is
  // built again for a new display size).
  struct CarriedEdit {
    std::string text;
    bool editing = false;
    std::string begunText;  // what the edit counts its change from
  };
  CarriedEdit carry(const platform::NativeTextInput& item) const;
  // The new item gets the text and, if the old one was being edited, the keyboard; its edit
  // counts from where the old one's did.
  void resume(platform::NativeTextInput& item, const CarriedEdit& edit);
  // The item's began event is the one resume asked for (its listener keeps the text it has).
  bool resuming(const platform::NativeTextInput& item) const { return resuming_.get() == &item; }

 private:
  // An item the router remembers, which may go at any time.
  struct Held {
    platform::NativeTextInput* item = nullptr;
    std::weak_ptr<const void> alive;
    platform::NativeTextInput* get() const { return item && !alive.expired() ? item : nullptr; }
  };
  static Held hold(platform::NativeTextInput* item) {
    return item ? Held{item, item->lifetime()} : Held{};
  }
  void deliverEnded(platform::NativeTextInput& item, const platform::TextFieldEvent& event);
  void remember(platform::NativeTextInput* item);

  platform::NativeInput& engine_;
  Held editing_;
  // The item whose edit began last, and its text then.
  Held begun_;
  std::string begunText_;
  // The item resume gave the keyboard, until its began event, and the text its edit counts from.
  Held resuming_;
  std::string resumedFrom_;
  // Items whose ended event went out ahead of the engine's: that one is not told again.
  std::vector<Held> endedAhead_;
  // The item whose ended event its listener is hearing now.
  Held ending_;
  mutable std::vector<Held> made_;
};

}  // namespace veyrol::display
