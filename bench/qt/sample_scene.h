#pragma once
// A scene shaped like the Home screen, built straight from the display list: title bar, app
// icon, five rows of image buttons with labels and info buttons, and a tab bar of six icons.
// It stands in for the real screens in the window benchmarks.

#include <QString>

#include "display/node.h"

namespace veyrol::qt::sample {

// Writes the images the scene uses (plain and "@2x") under dir.
bool writeAssets(const QString& dir);

void buildHomeLikeScene(display::Group& stage, double width, double height);

}  // namespace veyrol::qt::sample
