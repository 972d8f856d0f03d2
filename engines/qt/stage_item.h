#pragma once
// The stage: one painted item that draws the core's display list and turns mouse and touch
// input into the core's touches.

#include <QQuickPaintedItem>
#include <cstdint>

#include "engines/qt/qt_canvas.h"
#include "runtime/runtime.h"

namespace veyrol::qt {

class StageItem : public QQuickPaintedItem {
  Q_OBJECT
 public:
  explicit StageItem(QQuickItem* parent = nullptr);

  // scale: item pixels per content unit.
  void attach(display::Runtime* runtime, ImageCache* images, double scale);
  // Asks for a repaint when the display list changed since the last request.
  void refreshIfChanged();
  // How often paint() has run, and the area (item pixels) it last drew, for tests and measurements.
  int paintCount() const { return paintCount_; }
  QRectF lastPaintedArea() const { return lastPaintedArea_; }
  // Off: every change draws the whole stage again (for comparing).
  void setPartialRepaints(bool on) { partialRepaints_ = on; }
  display::Runtime* runtime() const { return runtime_; }
  double scale() const { return scale_; }
  // Whether a mouse button or finger is down on the stage.
  bool touching() const { return pressed_; }

  void paint(QPainter* painter) override;

 signals:
  // After each touch reached the core: the window refreshes what the touch changed.
  void touched();
  // The display list changed since it was last drawn (a screen reader hears what changed).
  void displayChanged();
  // The pointer rests on a text that runs past the screen's edge (empty: on none); at is in
  // item pixels.
  void cutTextHovered(const QString& text, QPointF at);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void wheelEvent(QWheelEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

 private:
  void send(display::TouchEvent::Phase phase, QPointF position);
  display::Runtime* runtime_ = nullptr;
  ImageCache* images_ = nullptr;
  double scale_ = 1;
  std::uint64_t requested_ = 0;
  bool pressed_ = false;
  QPointF last_;
  int paintCount_ = 0;
  QRectF lastPaintedArea_;
  QString hovered_;
  bool partialRepaints_ = true;
};

}  // namespace veyrol::qt
