#pragma once
// Drawing the display list into a PNG file without a window or a display server, with the
// same painter code as the window. Qt-free, so the headless driver can call it.

#include <filesystem>

#include "platform/api/types.h"
#include "platform/display/node.h"

namespace veyrol::qt {

// scale: image pixels per content unit. Makes an offscreen QGuiApplication for the fonts when
// the process has none. Answers whether the file was written.
bool renderToPng(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                 const std::filesystem::path& assetDir, const std::filesystem::path& path);

}  // namespace veyrol::qt
