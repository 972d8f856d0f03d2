/*
 * Drives the app without a screen, as a user would: keys, alert buttons, typing into native
 * fields, and a listing of those fields as text. Calls that can fail answer an empty string on
 * success and a sentence on failure. Typing, submitting and ending act on the item that editing()
 * picks, so an item has to be focused or begun first.
 */
#include "platform/headless/headless_host.h"

#include "base/number_text.h"

namespace veyrol::headless {

HeadlessHost::HeadlessHost(HeadlessEngine& engine, display::Runtime& runtime) : engine_(engine), runtime_(runtime) {}

void HeadlessHost::addSteeringCommands(script::ScriptDriver& driver) {
  driver.addCommand("sms", [this](const script::ScriptDriver::Args& a) -> std::string {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return "sms needs on or off";
    engine_.setSmsAvailable(a[0] == "on");
    return "";
  });
}

void HeadlessHost::key(const std::string& name) {
  runtime_.key({name, display::KeyEvent::Phase::Down});
  runtime_.key({name, display::KeyEvent::Phase::Up});
}

std::string HeadlessHost::pressAlertButton(const std::string& label) {
  return engine_.alerts().press(label) ? "" : "the alert has no button " + quoteText(label);
}

// Focus wins over the remembered id. The id is looked up afresh on each call, so no pointer to a
// field is kept between calls.
HeadlessTextItem* HeadlessHost::editing() const {
  if (HeadlessTextItem* focused = engine_.input().focusedItem()) return focused;
  return lastEdited_.empty() ? nullptr : engine_.input().item(lastEdited_);
}

std::string HeadlessHost::beginEditing(const std::string& id) {
  HeadlessTextItem* item = engine_.input().item(id);
  if (!item) return "no field " + id + " on the screen";
  lastEdited_ = id;
  item->beginEditing();
  return "";
}

std::string HeadlessHost::type(const std::string& text) {
  HeadlessTextItem* item = editing();
  if (!item) return "no field is being edited";
  item->type(text);
  return "";
}

std::string HeadlessHost::submit() {
  HeadlessTextItem* item = editing();
  if (!item) return "no field is being edited";
  item->submit();
  return "";
}

std::string HeadlessHost::endEditing() {
  HeadlessTextItem* item = editing();
  if (!item) return "no field is being edited";
  // Otherwise editing() would fall back to this field after it lost focus, and later typing would
  // still land in it.
  lastEdited_.clear();
  item->endEditing();
  return "";
}

std::vector<std::string> HeadlessHost::nativeItemLines() const {
  std::vector<std::string> lines;
  for (HeadlessTextItem* item : engine_.input().items()) {
    if (!item->item().visible()) continue;
    // With height=40, a field at y=-40 ends at 0 and is left out, while one at y=-39 is listed.
    RectF f = item->itemFrame();
    // A field of a hidden widget stands above the top of the display.
    if (f.y + f.height <= 0) continue;
    lines.push_back("field " + item->itemId() + " x=" + numberText(f.x) +
                    " y=" + numberText(f.y) + " width=" + numberText(f.width) + " height=" + numberText(f.height) +
                    " text=" + quoteText(item->currentText()));
  }
  return lines;
}

}  // namespace veyrol::headless
