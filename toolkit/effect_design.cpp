/*
 * Turns a particle designer file into an EffectDesign, or into no value and a message.
 * loadEffectDesign checks the name, the file and its size before reading, hands the text to
 * parseEffectDesign, and then looks for the picture the design names. Parsing stops at the first
 * problem, so error describes one fault. Members that are absent keep the defaults of the struct,
 * except for the required ones.
 */
#include "toolkit/effect_design.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace veyrol::display {

namespace {
using nlohmann::json;

// A designer file is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// A path that stays inside the folder it is taken from.
bool insideFolder(const std::string& path) {
  // Works on the text of the path alone. Whole parts are compared, so "a..b" passes, while
  // "a/../b" is refused even though it would end up inside.
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

// The limits are whole numbers.
std::string plain(double v) { return std::to_string(static_cast<long long>(v)); }

// Reads an optional number member within [low, high]; false (with error) when it is there but
// not such a number.
bool number(const json& object, const char* key, double low, double high, double& out, std::string& error) {
  auto it = object.find(key);
  // An absent member counts as success and leaves out untouched, which is how the defaults
  // survive.
  if (it == object.end()) return true;
  // The type is tested first because get<double> throws on a value such as a text.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < low || it->get<double>() > high) {
    error = std::string("\"") + key + "\" must be a number from " + plain(low) + " to " + plain(high);
    return false;
  }
  out = it->get<double>();
  return true;
}
}  // namespace

std::optional<EffectDesign> parseEffectDesign(std::string_view text, std::string& error) {
  // The last argument turns exceptions off; bad text then gives a discarded value, tested next.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    error = "not JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  EffectDesign d;
  auto image = doc.find("image");
  if (image == doc.end() || !image->is_string() || !insideFolder(image->get<std::string>())) {
    error = "\"image\" must name a picture inside the asset folder";
    return std::nullopt;
  }
  d.image = image->get<std::string>();
  // number() accepts a missing member, so the required ones need this check of their own.
  for (const char* required : {"emissionRate", "lifeSpan"})
    if (!doc.contains(required)) {
      error = std::string("\"") + required + "\" is missing";
      return std::nullopt;
    }
  if (!number(doc, "emissionRate", 0, 1000, d.emissionRate, error) || !number(doc, "lifeSpan", 0, 10000, d.lifeSpan, error))
    return std::nullopt;
  // The range in number() includes its lower end, so 0 gets that far and is refused here.
  if (d.emissionRate <= 0 || d.lifeSpan <= 0) {
    error = "\"emissionRate\" and \"lifeSpan\" must be above 0";
    return std::nullopt;
  }
  constexpr double kLarge = 10000;
  if (!number(doc, "lifeSpanVariation", 0, kLarge, d.lifeSpanVariation, error) ||
      !number(doc, "startSize", 0, kLarge, d.startSize, error))
    return std::nullopt;
  // Set before endSize is read: with a startSize of 20 and no endSize, the particle stays at 20
  // instead of ending at the struct's 8.
  d.endSize = d.startSize;
  if (!number(doc, "endSize", 0, kLarge, d.endSize, error) || !number(doc, "sizeVariation", 0, kLarge, d.sizeVariation, error) ||
      !number(doc, "colorVariation", 0, 1, d.colorVariation, error) || !number(doc, "speed", 0, kLarge, d.speed, error) ||
      !number(doc, "speedVariation", 0, kLarge, d.speedVariation, error) ||
      !number(doc, "angle", -360, 360, d.angle, error) || !number(doc, "spread", 0, 360, d.spread, error))
    return std::nullopt;
  if (auto color = doc.find("color"); color != doc.end()) {
    bool ok = color->is_array() && (color->size() == 3 || color->size() == 4);
    // Starts as opaque white, so a colour of three parts keeps an alpha of 1.
    double parts[4] = {1, 1, 1, 1};
    // The loop runs only while ok holds. A longer array has already failed the size test, so parts
    // is never written past its four places.
    for (std::size_t i = 0; ok && i < color->size(); ++i) {
      const json& part = (*color)[i];
      ok = part.is_number() && part.get<double>() >= 0 && part.get<double>() <= 1;
      if (ok) parts[i] = part.get<double>();
    }
    if (!ok) {
      error = "\"color\" must be [r, g, b] or [r, g, b, a] with fractions from 0 to 1";
      return std::nullopt;
    }
    d.color = {parts[0], parts[1], parts[2], parts[3]};
  }
  return d;
}

std::optional<EffectDesign> loadEffectDesign(const std::filesystem::path& assetDirectory, const std::string& name,
                                             std::string& error) {
  if (!insideFolder(name)) {
    error = "not a file of the asset folder";
    return std::nullopt;
  }
  const std::filesystem::path path = assetDirectory / name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "no such file";
    return std::nullopt;
  }
  // The size is checked before anything is read into memory. If it cannot be found out, ec is set
  // and the file is refused with the same message.
  if (std::filesystem::file_size(path, ec) > kMaxFileBytes || ec) {
    error = "too large for a designer file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading through the buffer iterators leaves the stream's flags alone at the normal end, while
  // a file that failed to open has its fail flag set and is caught here.
  if (!in && !in.eof()) {
    error = "cannot be read";
    return std::nullopt;
  }
  auto design = parseEffectDesign(text, error);
  if (!design) return std::nullopt;
  // The picture is looked up from the asset folder, not from the designer file's own folder:
  // "fx/a.json" naming "p.png" needs "p.png" at the top.
  if (!std::filesystem::is_regular_file(assetDirectory / design->image, ec)) {
    error = "its image " + design->image + " is missing";
    return std::nullopt;
  }
  return design;
}

}  // namespace veyrol::display
