#include "engines/qt/fonts.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
struct FontChoice {
  QStringList families;
  QFont::Weight weight = QFont::Normal;
};

// Nimbus Sans and TeX Gyre Heros share Helvetica's metrics; Roboto stands in for the phones'
// own system fonts (Droid Sans is its predecessor) and gives the light weight. DejaVu Sans is on
// every machine and catches whatever is left.
FontChoice choose(const std::string& name) {
  const QString fallback = QStringLiteral("DejaVu Sans");
  const QStringList helvetica{QStringLiteral("Nimbus Sans"), QStringLiteral("TeX Gyre Heros"), fallback};
  const QStringList roboto{QStringLiteral("Roboto"), fallback};
  if (name == platform::kSystemFont) return {roboto, QFont::Normal};
  if (name == platform::kSystemFontBold) return {roboto, QFont::Bold};
  if (name == "Droid Sans") return {roboto, QFont::Normal};
  if (name == "Droid Sans Bold") return {roboto, QFont::Bold};
  if (name.rfind("HelveticaNeue", 0) == 0 || name.rfind("Helvetica", 0) == 0) {
    if (name.find("Light") != std::string::npos || name.find("Thin") != std::string::npos)
      return {roboto, QFont::Light};
    if (name.find("Bold") != std::string::npos) return {helvetica, QFont::Bold};
    return {helvetica, QFont::Normal};
  }
  return {QStringList{QString::fromStdString(name), fallback}, QFont::Normal};
}
}  // namespace

QFont fontFor(const std::string& name, double size, double unitScale) {
  FontChoice choice = choose(name);
  QFont font(choice.families.first());
  font.setFamilies(choice.families);
  font.setWeight(choice.weight);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * unitScale))));
  // Unhinted outlines keep advances proportional to the size, so a layout measured at one scale
  // holds at another.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

int textFlags(bool wrap) {
  return Qt::AlignTop | (wrap ? Qt::TextWordWrap : Qt::TextIncludeTrailingSpaces);
}

bool isLongText(std::size_t bytes, bool wrap) { return !wrap && bytes > kLongTextBytes; }

namespace {
constexpr std::size_t kExactUnits = 2000;

bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}
}  // namespace

std::size_t utf16Length(std::string_view utf8) {
  // A character is one unit, two from U+10000 on (its four-byte lead); a stray continuation
  // byte counts with the character before it.
  std::size_t units = 0;
  for (char byte : utf8)
    units += static_cast<std::size_t>(!continues(byte)) + static_cast<std::size_t>(static_cast<unsigned char>(byte) >= 0xF0);
  return units;
}

std::size_t utf8BytesOfUnits(std::string_view utf8, std::size_t units) {
  std::size_t i = 0;
  for (std::size_t taken = 0; i < utf8.size(); ++i) {
    if (continues(utf8[i])) continue;
    const std::size_t width = static_cast<unsigned char>(utf8[i]) >= 0xF0 ? 2 : 1;
    if (taken + width > units) break;
    taken += width;
  }
  return i;
}

double meanAdvance(const QFontMetricsF& metrics, std::string_view utf8) {
  const QString sample = fromUtf8(utf8.substr(0, utf8BytesOfUnits(utf8, kExactUnits)));
  if (sample.size() < 50) return metrics.averageCharWidth();
  return metrics.horizontalAdvance(sample) / sample.size();
}

double longLineWidth(const QFontMetricsF& metrics, std::string_view line, std::size_t units, double perChar) {
  if (units <= kExactUnits) return metrics.horizontalAdvance(fromUtf8(line));
  return static_cast<double>(units) * perChar;
}

namespace {
// A long text's width: its lines of up to a few thousand characters measured, longer ones at
// the text's mean advance. Only the first lines are measured one by one; beyond them a line
// counts at the mean advance too.
double longTextWidth(const QFontMetricsF& metrics, std::string_view text, double& lines) {
  const double perChar = meanAdvance(metrics, text);
  int measured = 0;
  double widest = 0;
  lines = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::size_t units = utf16Length(line);
    if (measured < 200) {
      widest = std::max(widest, longLineWidth(metrics, line, units, perChar));
      ++measured;
    } else {
      widest = std::max(widest, static_cast<double>(units) * perChar);
    }
    ++lines;
    start = end + 1;
  }
  return widest;
}
}  // namespace

platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrapWidth,
                           double unitScale) {
  QFontMetricsF metrics(fontFor(style.font, style.size, unitScale));
  if (text.empty()) return {0, metrics.height() / unitScale};
  bool wrap = wrapWidth > 0;
  if (isLongText(text.size(), wrap)) {
    double lines = 1;
    const double width = longTextWidth(metrics, text, lines);
    return {width / unitScale, (metrics.height() + (lines - 1) * metrics.lineSpacing()) / unitScale};
  }
  const QString s = fromUtf8(text);
  QRectF box(0, 0, wrap ? wrapWidth * unitScale : 1e7, 1e7);
  QRectF used = metrics.boundingRect(box, textFlags(wrap) | Qt::AlignLeft, s);
  double width = used.width() / unitScale;
  if (wrap) width = std::min(width, wrapWidth);
  return {width, used.height() / unitScale};
}

}  // namespace veyrol::qt
