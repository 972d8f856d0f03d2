/*
 * Paints display list nodes with a QPainter and holds the decoded pictures they need. QtCanvas
 * turns content units into painter units with one scale, and into device pixels with another that
 * serves only to choose and size pictures. ImageCache first resolves an asset to a file for the
 * density, then returns the picture from memory or reads it. Each pushClip or pushClipOut needs
 * one popClip, and a paint of the whole window goes between beginWholePaint and endWholePaint so
 * that large pictures no longer shown are dropped.
 */
#include "engines/qt/qt_canvas.h"

#include <QFileInfo>
#include <QImageReader>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "engines/qt/fonts.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
// The density classes imageVariant tells apart; anything in one class resolves alike.
int densityClass(double pixelsPerUnit) {
  // The limits have to agree with those of imageVariant, or resolve() would reuse a file chosen
  // for another density. For example 2.0 gives 2 and 2.6 gives 3.
  if (pixelsPerUnit >= 3.1) return 4;
  if (pixelsPerUnit >= 2.5) return 3;
  if (pixelsPerUnit >= 1.5) return 2;
  return 1;
}
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

QColor toQColor(const platform::Color& c) {
  // Clamped because fromRgbF returns an invalid colour for an alpha outside 0 to 1.
  return QColor::fromRgbF(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a));
}

std::string ImageCache::resolve(const std::string& asset, double pixelsPerUnit) {
  int density = densityClass(pixelsPerUnit);
  // Keyed by class rather than by exact density, so the disk is asked once per asset and class. A
  // file added later is not noticed by this cache.
  auto key = std::make_pair(asset, density);
  auto it = resolved_.find(key);
  if (it != resolved_.end()) return it->second;
  std::string file = display::imageVariant(asset, pixelsPerUnit, [this](const std::string& name) {
    return QFileInfo(dir_ + QLatin1Char('/') + QString::fromStdString(name)).isFile();
  });
  resolved_.emplace(key, file);
  return file;
}

// The reference points into images_, so use it before the next call to image() or endWholePaint(),
// which may change the table.
const QImage& ImageCache::image(const std::string& asset, double pixelsPerUnit, QSize drawnPixels) {
  const QString path = dir_ + QLatin1Char('/') + QString::fromStdString(resolve(asset, pixelsPerUnit));
  // A large picture has one entry per drawn size; a small one is read whole, once.
  const bool sized = !drawnPixels.isEmpty();
  QString key = path;
  auto it = images_.find(key);
  // The plain path is tried first: it holds small pictures and those read whole. Only then is the
  // entry for this drawn size looked up, such as the path followed by "@400x600".
  if (it == images_.end() && sized) {
    key = path + QLatin1Char('@') + QString::number(drawnPixels.width()) + QLatin1Char('x') +
          QString::number(drawnPixels.height());
    it = images_.find(key);
  }
  if (it == images_.end()) {
    // Read by the file's suffix alone: left to guess, the reader would load every image plugin
    // to ask each whether it knows the format.
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    // A file that cannot be read reports a size of -1 by -1, whose product is 1, so it counts as
    // small. Its null image is then kept under the plain path and the file is not tried again.
    const bool large = qint64(full.width()) * full.height() >= kLargePixels;
    // A JPEG decodes at a half, a quarter or an eighth of its size for less than it costs whole
    // (other fractions cost a rescale on top): the smallest of them that is still as large as
    // the drawing, which the painter then scales as it would the whole picture.
    if (large && sized && reader.supportsOption(QImageIOHandler::ScaledSize)) {
      int fraction = 1;
      // Doubles while the next step still covers the drawing in both directions. For 1280 x 1920
      // drawn at 400 x 600, a half is 640 x 960 and fits, a quarter is only 320 wide, so the
      // fraction stays 2.
      while (fraction < 8 && full.width() / (2 * fraction) >= drawnPixels.width() &&
             full.height() / (2 * fraction) >= drawnPixels.height())
        fraction *= 2;
      if (fraction > 1)
        reader.setScaledSize(QSize((full.width() + fraction - 1) / fraction, (full.height() + fraction - 1) / fraction));
    }
    QImage img = reader.read();
    // Premultiplied pixels are what the raster engine blends fastest.
    if (!img.isNull() && img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Without a size in the key, later requests at other sizes find the same entry.
    if (!large || !sized) key = path;
    it = images_.insert(key, img);
    // Starts as drawn, so a picture read outside a whole paint stays at least until the next one
    // has judged it.
    if (large) largeDrawn_.insert(key, true);
  }
  if (wholePaint_) {
    auto drawn = largeDrawn_.find(it.key());
    if (drawn != largeDrawn_.end()) *drawn = true;
  }
  return *it;
}

void ImageCache::beginWholePaint() {
  wholePaint_ = true;
  for (auto it = largeDrawn_.begin(); it != largeDrawn_.end(); ++it) *it = false;
}

void ImageCache::endWholePaint() {
  wholePaint_ = false;
  // After a resize the entry for the old drawn size goes here too, as the paint marked only the
  // new one. Small pictures are not in largeDrawn_ and stay.
  for (auto it = largeDrawn_.begin(); it != largeDrawn_.end();) {
    if (*it) {
      ++it;
      continue;
    }
    // Must come before the erase, which invalidates the iterator that supplies the key.
    images_.remove(it.key());
    it = largeDrawn_.erase(it);
  }
}

qint64 ImageCache::heldBytes() const {
  qint64 bytes = 0;
  for (const QImage& image : images_) bytes += image.sizeInBytes();
  return bytes;
}

QtCanvas::QtCanvas(QPainter& painter, double unitScale, double pixelsPerUnit, ImageCache& images)
    : painter_(painter), scale_(unitScale), pixelsPerUnit_(pixelsPerUnit), images_(images) {
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  painter_.setRenderHint(QPainter::TextAntialiasing);
}

// Rounded to the nearest pixel: a box 320 wide at 2 pixels per unit gives 640. A side that rounds
// to 0 makes the size empty, which image() treats as not known.
QSize QtCanvas::drawnSize(const platform::RectF& box) const {
  return QSize(static_cast<int>(std::lround(box.width * pixelsPerUnit_)),
               static_cast<int>(std::lround(box.height * pixelsPerUnit_)));
}

QRectF QtCanvas::toPainter(const platform::RectF& r) const {
  return QRectF(r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_);
}

void QtCanvas::pushClip(const platform::RectF& contentRect) {
  // The save also covers opacity, font and pen, which popClip() brings back; the draw methods
  // therefore set what they need themselves.
  painter_.save();
  painter_.setClipRect(toPainter(contentRect), Qt::IntersectClip);
}

void QtCanvas::pushClipOut(const std::vector<platform::RectF>& contentRects) {
  painter_.save();
  // Starts from a square reaching 1048576 units each way from the origin, then cuts the holes out.
  // A region holds whole units, so each hole grows outward: one from 10.4 to 20.6 is cut from 10
  // to 21.
  QRegion keep(QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21));
  for (const auto& r : contentRects) keep -= QRegion(toPainter(r).toAlignedRect());
  painter_.setClipRegion(keep, Qt::IntersectClip);
}

void QtCanvas::popClip() { painter_.restore(); }

void QtCanvas::drawRect(const display::RectNode& rect, const platform::RectF& box, double opacity) {
  const QRectF r = toPainter(box);
  // Limited to half the shorter side: a 100 x 20 box with a radius of 30 gets 10, giving fully
  // round ends.
  const double radius = std::min(rect.cornerRadius() * scale_, std::min(r.width(), r.height()) / 2);
  QPainterPath shape;
  if (radius > 0)
    shape.addRoundedRect(r, radius, radius);
  else
    shape.addRect(r);
  painter_.setOpacity(opacity);

  const display::Fill& fill = rect.fill();
  switch (fill.kind) {
    case display::Fill::Kind::None: break;
    case display::Fill::Kind::Solid: painter_.fillPath(shape, toQColor(fill.color)); break;
    case display::Fill::Kind::Gradient: {
      using D = display::Gradient::Direction;
      // Down is the starting case, top to bottom; the others swap or replace the two points so
      // that the first colour lies where the gradient begins.
      QPointF from = r.topLeft(), to = r.bottomLeft();
      switch (fill.gradient.direction) {
        case D::Down: break;
        case D::Up: std::swap(from, to); break;
        case D::Right: to = r.topRight(); break;
        case D::Left: from = r.topRight(); to = r.topLeft(); break;
      }
      QLinearGradient gradient(from, to);
      gradient.setColorAt(0, toQColor(fill.gradient.from));
      gradient.setColorAt(1, toQColor(fill.gradient.to));
      painter_.fillPath(shape, gradient);
      break;
    }
    case display::Fill::Kind::Image: {
      const QImage& img = images_.image(fill.image, pixelsPerUnit_, drawnSize(box));
      // Leaves only the switch, so the outline is still drawn when the picture has no file.
      if (img.isNull()) break;
      // The rounded clip must end before the stroke, whose outer half it would cut off.
      painter_.save();
      if (radius > 0) painter_.setClipPath(shape, Qt::IntersectClip);
      painter_.drawImage(r, img);
      painter_.restore();
      break;
    }
  }

  if (rect.strokeWidth() > 0) {
    // The stroke is centred on the shape's edge, so half its width falls outside the box: a width
    // of 2 at scale 1.5 is 3 units, 1.5 of them outside.
    QPen pen(toQColor(rect.strokeColor()), rect.strokeWidth() * scale_);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.strokePath(shape, pen);
  }
}

void QtCanvas::drawImage(const display::ImageNode& image, const platform::RectF& box, double opacity) {
  const QImage& img = images_.image(image.asset(), pixelsPerUnit_, drawnSize(box));
  if (img.isNull()) return;
  painter_.setOpacity(opacity);
  // The picture is stretched to fill the box; its own proportions are not kept.
  painter_.drawImage(toPainter(box), img);
}

void QtCanvas::drawText(const display::TextNode& text, const platform::RectF& box, double opacity) {
  if (text.text().empty()) return;
  int align = Qt::AlignHCenter;
  if (text.align() == display::TextAlign::Left) align = Qt::AlignLeft;
  if (text.align() == display::TextAlign::Right) align = Qt::AlignRight;
  painter_.setOpacity(opacity);
  painter_.setFont(fontFor(text.style().font, text.style().size, scale_));
  painter_.setPen(toQColor(text.color()));
  if (isLongText(text.text().size(), text.wrapWidth() > 0)) {
    drawLongText(text.text(), toPainter(box), align);
    return;
  }
  // TextDontClip lets glyphs that overrun the measured box show in full.
  painter_.drawText(toPainter(box), textFlags(text.wrapWidth() > 0) | align | Qt::TextDontClip,
                    QString::fromStdString(text.text()));
}

void QtCanvas::drawLongText(const std::string& utf8, const QRectF& box, int align) {
  // Only the lines that reach into the area being drawn, each only as far as it can show there:
  // no glyph is narrower than a tenth of the font's size. Lines are placed by the widths the
  // text was measured with (measureText).
  QRectF area = box;
  if (painter_.hasClipping()) area = area.intersected(painter_.clipBoundingRect());
  else if (painter_.device()) area = area.intersected(QRectF(0, 0, painter_.device()->width(), painter_.device()->height()));
  if (area.isEmpty()) return;
  const QFontMetricsF metrics(painter_.font());
  const double spacing = metrics.lineSpacing();
  const int first = std::max(0, static_cast<int>(std::floor((area.top() - box.top() - metrics.height()) / spacing)));
  const int last = static_cast<int>(std::ceil((area.bottom() - box.top()) / spacing));
  const double narrowest = std::max(1.0, 0.1 * painter_.font().pixelSize());
  const std::string_view text = utf8;
  // The lower bound keeps the divisions by perChar below from dividing by zero.
  const double perChar = std::max(0.01, meanAdvance(metrics, text));
  std::size_t start = 0;
  // Lines above the first are still walked, since only their newlines tell where the next one
  // starts. The <= admits the empty line after a final newline.
  for (int line = 0; line <= last && start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (line >= first) {
      std::string_view shown = text.substr(start, end - start);
      double x = box.left();
      if (align != Qt::AlignLeft) {
        // Negative when the line is wider than the box: at 500 in a box of 300 it is -200, so a
        // right-aligned line starts 200 left of the box and a centred one 100.
        const double free = box.width() - longLineWidth(metrics, shown, utf16Length(shown), perChar);
        x += align == Qt::AlignRight ? free : free / 2;
      }
      // A line that begins far left of the area shows from about where the area begins.
      const auto skip = static_cast<std::size_t>(std::max(0.0, std::floor((area.left() - x) / perChar) - 2));
      // If the area starts 1000 right of the line's start and perChar is 10, skip is 98 and
      // drawing starts at 980; the two spare units cover the rounding.
      shown.remove_prefix(utf8BytesOfUnits(shown, skip));
      const double from = x + static_cast<double>(skip) * perChar;
      // Dividing by the narrowest glyph overestimates the count, so the line is not cut short
      // within the area. The max keeps a negative value out of the unsigned conversion.
      const auto reach = static_cast<std::size_t>(std::max(0.0, std::ceil((area.right() - from) / narrowest) + 2));
      shown = shown.substr(0, utf8BytesOfUnits(shown, reach));
      if (!shown.empty())
        painter_.drawText(QPointF(from, box.top() + line * spacing + metrics.ascent()),
                          QString::fromUtf8(shown.data(), static_cast<int>(shown.size())));
    }
    start = end + 1;
  }
}

}  // namespace veyrol::qt
