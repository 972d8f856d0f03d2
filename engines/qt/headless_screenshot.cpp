/*
 * Copies the headless engine's shown input items and open alerts into a NativeOverlay, then has
 * renderToPng draw the stage and lay that overlay over it.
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
    // An empty font name would overwrite the Field's own default, so "system" is put in again
    // here.
    field.font = item->font().empty() ? std::string("system") : item->font();
    field.nativeSize = item->fontSize();
    field.multiline = item->multiline();
    // An item for which this gives null keeps the Field defaults: no placeholder and not secure.
    if (const auto* f = engine.input().textField(item->itemId())) {
      field.placeholder = f->placeholder();
      field.secure = f->secure();
    }
    overlay.fields.push_back(std::move(field));
  }
  for (const auto& shown : engine.alerts().shown())
    overlay.alerts.push_back({shown.content.title, shown.content.message, shown.content.buttons});
  return renderToPng(runtime.stage(), overlay, runtime.metrics(), scale, assetDir, path);
}

}  // namespace veyrol::qt
