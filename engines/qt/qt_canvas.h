#pragma once
// Paints the display list with QPainter: the window's stage item and the PNG renderer share it.

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>
#include <map>
#include <string>
#include <utility>

#include "display/render.h"

namespace veyrol::qt {

// Images from the asset folder, picked by the display's density ("@2x", "@3x", "@4x") and kept
// once read. A large picture (the splash) is read no larger than it is drawn needs, and kept
// only while it is on display: a paint of the whole window that leaves it out forgets it.
class ImageCache {
 public:
  // Pictures of this many pixels or more are large: the splash's smallest file (320 x 480) is,
  // the tab bar's backgrounds (up to 960 x 150) are not.
  static constexpr qint64 kLargePixels = 150000;

  explicit ImageCache(QString assetDir) : dir_(std::move(assetDir)) {}
  const QString& assetDir() const { return dir_; }
  // The file an asset is drawn from at this density, relative to the asset folder.
  std::string resolve(const std::string& asset, double pixelsPerUnit);
  // A null image when the asset has no file. `drawnPixels`, when valid, is the size in device
  // pixels the image is drawn at (empty: not known).
  const QImage& image(const std::string& asset, double pixelsPerUnit, QSize drawnPixels = QSize());

  // Around a paint of the whole window: the large pictures it did not draw are forgotten.
  void beginWholePaint();
  void endWholePaint();
  // The bytes of the decoded pictures held.
  qint64 heldBytes() const;

 private:
  QString dir_;
  std::map<std::pair<std::string, int>, std::string> resolved_;
  QHash<QString, QImage> images_;
  QHash<QString, bool> largeDrawn_;  // large pictures held, and whether the current whole paint drew them
  bool wholePaint_ = false;
};

class QtCanvas : public display::Canvas {
 public:
  // unitScale: painter units per content unit. pixelsPerUnit: device pixels per content unit,
  // which picks the image variants.
  QtCanvas(QPainter& painter, double unitScale, double pixelsPerUnit, ImageCache& images);

  void pushClip(const platform::RectF& contentRect) override;
  void pushClipOut(const std::vector<platform::RectF>& contentRects) override;
  void popClip() override;
  void drawRect(const display::RectNode& rect, const platform::RectF& box, double opacity) override;
  void drawImage(const display::ImageNode& image, const platform::RectF& box, double opacity) override;
  void drawText(const display::TextNode& text, const platform::RectF& box, double opacity) override;

 private:
  QRectF toPainter(const platform::RectF& r) const;
  // The device pixels a box of content units covers.
  QSize drawnSize(const platform::RectF& box) const;
  void drawLongText(const std::string& utf8, const QRectF& box, int align);
  QPainter& painter_;
  double scale_, pixelsPerUnit_;
  ImageCache& images_;
};

QColor toQColor(const platform::Color& c);

}  // namespace veyrol::qt
