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
// once read.
class ImageCache {
 public:
  explicit ImageCache(QString assetDir) : dir_(std::move(assetDir)) {}
  const QString& assetDir() const { return dir_; }
  // The file an asset is drawn from at this density, relative to the asset folder.
  std::string resolve(const std::string& asset, double pixelsPerUnit);
  // A null image when the asset has no file.
  const QImage& image(const std::string& asset, double pixelsPerUnit);

 private:
  QString dir_;
  std::map<std::pair<std::string, int>, std::string> resolved_;
  QHash<QString, QImage> images_;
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
  void drawLongText(const std::string& utf8, const QRectF& box, int align);
  QPainter& painter_;
  double scale_, pixelsPerUnit_;
  ImageCache& images_;
};

QColor toQColor(const platform::Color& c);

}  // namespace veyrol::qt
