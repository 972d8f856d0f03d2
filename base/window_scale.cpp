#include "base/window_scale.h"

#include <algorithm>
#include <cmath>

namespace veyrol::window {

namespace {
// The app's window is a phone's screen: beyond two pixels a unit it only grows on a desktop.
constexpr double kLargestStep = 2;
}  // namespace

double windowScale(double requested, double contentWidth, double contentHeight, double availableWidth,
                   double availableHeight) {
  if (contentWidth <= 0 || contentHeight <= 0 || availableWidth <= 0 || availableHeight <= 0)
    return requested > 0 ? requested : 1;
  // Room for the window manager's frame and a panel the free area may not count.
  const double fits = std::min(availableWidth / contentWidth, (availableHeight - 40) / contentHeight);
  // Cut down to a multiple of 1/8, so the window's pixels hold whole content units (320 and 568
  // times an eighth are whole numbers) and layouts stay exactly as on the phone.
  const double fitsOnGrid = std::max(0.125, std::floor(fits * 8) / 8);
  if (requested > 0) return requested <= fits ? requested : fitsOnGrid;
  // Whole and half steps draw the images (made for 1, 2 and 3 pixels a unit) crisp; the largest
  // one the area holds, as large as fits.
  const double step = std::min(kLargestStep, std::floor(fits * 2) / 2);
  return step >= 1 ? step : fitsOnGrid;
}

}  // namespace veyrol::window
