#pragma once
// The display list painted into an image, for the PNG renderer, tests and benchmarks.

#include <QImage>
#include <QString>
#include <vector>

#include "display/node.h"
#include "engines/qt/qt_canvas.h"
#include "services/types.h"

namespace veyrol::qt {

// An image of the content area at scale pixels per content unit, on white.
QImage renderToImage(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                     ImageCache& images);

// Draws only these areas (content units) of an image renderToImage made, as the window's stage
// draws what changed: each area is cleared to white and drawn again.
void repaintAreas(QImage& image, const display::Group& root, const std::vector<platform::RectF>& areas, double scale,
                  ImageCache& images);

bool renderToPng(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                 const QString& assetDir, const QString& path);

// Makes an offscreen QGuiApplication when the process has no application yet; false when a
// non-GUI application is already there.
bool ensureGuiApplication();

}  // namespace veyrol::qt
