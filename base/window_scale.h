#pragma once
// How large the window draws the content: plain arithmetic on the screen's free area, so it is
// tested without a window; the Qt engine asks the screen and applies the answer.

namespace veyrol::window {

// Window pixels per content unit for a window of the content size on a screen whose free area
// is available*: the owner's scale (requested > 0) or the largest whole or half scale up to 2
// that the area holds, in either case no more than the area holds.
double windowScale(double requested, double contentWidth, double contentHeight, double availableWidth,
                   double availableHeight);

}  // namespace veyrol::window
