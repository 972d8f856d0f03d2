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

double meanAdvance(const QFontMetricsF& metrics, const QString& s) {
  const int sample = std::min<int>(static_cast<int>(s.size()), 2000);
  if (sample < 50) return metrics.averageCharWidth();
  return metrics.horizontalAdvance(s.left(sample)) / sample;
}

double longLineWidth(const QFontMetricsF& metrics, const QString& s, int start, int length, double perChar) {
  constexpr int kExact = 2000;
  if (length <= kExact) return metrics.horizontalAdvance(s.mid(start, length));
  return length * perChar;
}

namespace {
// A long text's width: its lines of up to a few thousand characters measured, longer ones at
// the text's mean advance. Only the first lines are measured one by one; beyond them a line
// counts at the mean advance too.
double longTextWidth(const QFontMetricsF& metrics, const QString& s) {
  const double perChar = meanAdvance(metrics, s);
  int measured = 0;
  double widest = 0;
  for (int start = 0; start <= s.size();) {
    int end = s.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = s.size();
    const int length = end - start;
    if (measured < 200) {
      widest = std::max(widest, longLineWidth(metrics, s, start, length, perChar));
      ++measured;
    } else {
      widest = std::max(widest, length * perChar);
    }
    start = end + 1;
  }
  return widest;
}
}  // namespace

platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrapWidth,
                           double unitScale) {
  QFontMetricsF metrics(fontFor(style.font, style.size, unitScale));
  QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  if (s.isEmpty()) return {0, metrics.height() / unitScale};
  bool wrap = wrapWidth > 0;
  if (isLongText(text.size(), wrap)) {
    const double lines = static_cast<double>(s.count(QLatin1Char('\n')) + 1);
    return {longTextWidth(metrics, s) / unitScale, (metrics.height() + (lines - 1) * metrics.lineSpacing()) / unitScale};
  }
  QRectF box(0, 0, wrap ? wrapWidth * unitScale : 1e7, 1e7);
  QRectF used = metrics.boundingRect(box, textFlags(wrap) | Qt::AlignLeft, s);
  double width = used.width() / unitScale;
  if (wrap) width = std::min(width, wrapWidth);
  return {width, used.height() / unitScale};
}

}  // namespace veyrol::qt
