#pragma once
// Drawing the display list into a PNG file without a window or a display server, with the
// same painter code as the window. Qt-free, so the headless driver can call it.

#include <filesystem>
#include <string>
#include <vector>

#include "display/node.h"
#include "services/types.h"

namespace veyrol::qt {

// scale: image pixels per content unit. Makes an offscreen QGuiApplication for the fonts when
// the process has none. Answers whether the file was written.
bool renderToPng(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                 const std::filesystem::path& assetDir, const std::filesystem::path& path);

// What the window lays over the stage: native fields with their text, and the open alerts
// (each over a dimmed screen), drawn as the window's Quick Controls draw them.
struct NativeOverlay {
  struct Field {
    platform::RectF frame;  // content units
    std::string text, placeholder;
    std::string font = "system";
    double nativeSize = 0;  // points of a two-pixels-per-point phone; 0: 14 content units
    bool secure = false, multiline = false;
  };
  struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
  };
  std::vector<Field> fields;
  std::vector<Alert> alerts;  // the last one on top
};
bool renderToPng(const display::Group& root, const NativeOverlay& overlay, const platform::DisplayMetrics& metrics,
                 double scale, const std::filesystem::path& assetDir, const std::filesystem::path& path);

}  // namespace veyrol::qt
