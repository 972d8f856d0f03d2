#pragma once
// The particle designer files of this app (such as "electrons.json" in the asset folder): one
// JSON object that both engines read the same way.
//
//   "image"              text, required: the particle's picture, a path inside the asset folder
//   "emissionRate"       particles per second, required, above 0 and at most 1000
//   "lifeSpan"           ms a particle lives, required, above 0 and at most 10000
//   "lifeSpanVariation"  ms, 0 or more (default 0): each particle lives lifeSpan ± this
//   "startSize"          content units, 0 or more (default 8)
//   "endSize"            content units, 0 or more (default: startSize)
//   "sizeVariation"      content units, 0 or more (default 0)
//   "color"              [r, g, b] or [r, g, b, a], fractions from 0 to 1 (default white)
//   "colorVariation"     0 to 1 (default 0): how far each particle's colour may stray
//   "speed"              content units per second, 0 or more (default 40)
//   "speedVariation"     content units per second, 0 or more (default 0)
//   "angle"              degrees of the mean direction, 0 to the right, 90 down (default 270, up)
//   "spread"             degrees, 0 to 360 (default 360): the directions around angle
//
// Particles start anywhere in the area the emitter is placed over. Other members are ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/types.h"

namespace veyrol::display {

struct EffectDesign {
  std::string image;
  double emissionRate = 0;
  double lifeSpan = 0, lifeSpanVariation = 0;
  double startSize = 8, endSize = 8, sizeVariation = 0;
  platform::Color color{1, 1, 1, 1};
  double colorVariation = 0;
  double speed = 40, speedVariation = 0;
  double angle = 270, spread = 360;
};

// The design in text, or nothing with why in error.
std::optional<EffectDesign> parseEffectDesign(std::string_view text, std::string& error);

// Reads the designer file by name from the asset folder and checks that its image is there.
// Nothing, with why in error, when the file is missing, too large, malformed or names a picture
// outside the folder or one that does not exist.
std::optional<EffectDesign> loadEffectDesign(const std::filesystem::path& assetDirectory, const std::string& name,
                                             std::string& error);

}  // namespace veyrol::display
