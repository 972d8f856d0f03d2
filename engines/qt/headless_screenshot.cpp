/*
 * Gathers what the window would lay over the stage into a NativeOverlay and has renderToPng draw
 * both into one PNG. Shown input items become fields and shown alerts become overlay alerts, with
 * a compose sheet flattened into the alert's message. The engine is only read, and renderToPng's
 * answer is passed back unchanged.
 */
#include "engines/qt/headless_screenshot.h"

#include <string>
#include <utility>

#include "engines/qt/png_renderer.h"

namespace veyrol::qt {

using namespace veyrol::platform;

bool screenshotHeadless(const headless::HeadlessEngine& engine, display::Runtime& runtime, double scale,
                        const std::filesystem::path& assetDir, const std::filesystem::path& path) {
  NativeOverlay overlay;
  for (const auto* item : engine.input().items()) {
    if (!item->itemShown()) continue;
    NativeOverlay::Field field;
    field.frame = item->placedFrame();
    field.text = item->currentText();
    field.font = item->font().empty() ? std::string("system") : item->font();
    field.nativeSize = item->fontSize();
    field.multiline = item->multiline();
    // Items that are no text field keep the Field's defaults for placeholder and secure.
    if (const auto* f = engine.input().textField(item->itemId())) {
      field.placeholder = f->placeholder();
      field.secure = f->secure();
    }
    overlay.fields.push_back(std::move(field));
  }
  for (const auto& shown : engine.alerts().shown()) {
    // A compose sheet's text and status, as lines under its message (indented as its box is).
    std::string message = shown.content.message;
    if (shown.content.sheet) {
      std::string text = "  " + shown.content.text;
      // "a\nb" starts as "  a\nb" and ends as "  a\n  b". The search goes on 3 characters further,
      // past the inserted text; from the same place it would find the new line break again and
      // never end.
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
        text.replace(at, 1, "\n  ");
      message += "\n" + text + (shown.content.status.empty() ? "" : "\n" + shown.content.status);
    }
    overlay.alerts.push_back({shown.content.title, message, shown.content.buttons});
  }
  return renderToPng(runtime.stage(), overlay, runtime.metrics(), scale, assetDir, path);
}

}  // namespace veyrol::qt
