#pragma once
// A PNG of the app on the headless engine as the window would show it: the stage, with the
// engine's native fields and open alerts laid over it as the window lays its own. Qt-free, so
// the headless driver can call it.

#include <filesystem>

#include "engines/headless/headless_engine.h"
#include "runtime/runtime.h"

namespace veyrol::qt {

// scale: image pixels per content unit. Answers whether the file was written.
bool screenshotHeadless(const headless::HeadlessEngine& engine, display::Runtime& runtime, double scale,
                        const std::filesystem::path& assetDir, const std::filesystem::path& path);

}  // namespace veyrol::qt
