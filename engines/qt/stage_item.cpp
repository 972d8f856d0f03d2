#include "engines/qt/stage_item.h"

#include "base/text_chars.h"
#include "display/accessible_role.h"
#include "engines/qt/qt_compat.h"
#include "runtime/accessibility.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QQuickWindow>

namespace veyrol::qt {

using namespace veyrol::platform;

StageItem::StageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setFillColor(Qt::white);
  setOpaquePainting(true);
  // Its texture is drawn 1 : 1 on the window; linear filtering would only cost the GPU (a
  // particle effect over the stage reads it again every frame) and blur nothing.
  setSmooth(false);
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  // Touch screens: Qt turns the first touch point into these mouse events.
}

void StageItem::attach(display::Runtime* runtime, ImageCache* images, double scale) {
  runtime_ = runtime;
  images_ = images;
  scale_ = scale;
  requested_ = 0;
  refreshIfChanged();
}

void StageItem::refreshIfChanged() {
  std::uint64_t revision = runtime_ ? runtime_->displayRevision() : 0;
  if (revision == requested_) return;
  requested_ = revision;
  emit displayChanged();
  if (!partialRepaints_) {
    runtime_->displayContext().takeDamage();
    update();
    return;
  }
  // Only what changed is drawn again; the item keeps the rest of its last picture.
  display::DisplayContext::Damage damage = runtime_->displayContext().takeDamage();
  if (damage.all) {
    update();
    return;
  }
  for (const auto& a : damage.areas)
    update(QRectF(a.x * scale_, a.y * scale_, a.width * scale_, a.height * scale_).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void StageItem::paint(QPainter* painter) {
  if (!runtime_ || !images_) return;
  ++paintCount_;
  const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  QtCanvas canvas(*painter, scale_, scale_ * dpr, *images_);
  const QRectF whole(0, 0, width(), height());
  // A paint of the whole window draws every picture on display: the cache lets go of the rest.
  const bool all = !painter->hasClipping() || painter->clipBoundingRect().contains(whole);
  if (all) images_->beginWholePaint();
  if (painter->hasClipping()) {
    // The painter's coordinates are the item's pixels (times its contents scale, which is 1).
    const QRectF clip = painter->clipBoundingRect();
    lastPaintedArea_ = clip;
    display::render(runtime_->stage(), canvas,
                    {clip.x() / scale_, clip.y() / scale_, clip.width() / scale_, clip.height() / scale_});
  } else {
    lastPaintedArea_ = whole;
    display::render(runtime_->stage(), canvas, {0, 0, whole.width() / scale_, whole.height() / scale_});
  }
  if (all) images_->endWholePaint();
}

void StageItem::send(display::TouchEvent::Phase phase, QPointF position) {
  if (!runtime_) return;
  last_ = position;
  runtime_->touch(phase, position.x() / scale_, position.y() / scale_);
  emit touched();
}

void StageItem::mousePressEvent(QMouseEvent* event) {
  event->accept();
  pressed_ = true;
  send(display::TouchEvent::Phase::Began, eventPosition(event));
}

void StageItem::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (pressed_) send(display::TouchEvent::Phase::Moved, eventPosition(event));
}

void StageItem::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!pressed_) return;
  pressed_ = false;
  send(display::TouchEvent::Phase::Ended, eventPosition(event));
}

void StageItem::wheelEvent(QWheelEvent* event) {
  if (!runtime_) return;
  // A touchpad gives pixels; a wheel's notch (120 eighths of a degree) scrolls three lines.
  double dy = 0;
  if (!event->pixelDelta().isNull())
    dy = -event->pixelDelta().y() / scale_;
  else
    dy = -event->angleDelta().y() / 120.0 * 40;
  if (dy == 0) return event->ignore();
  const QPointF at = event->position();
  if (runtime_->scroll(at.x() / scale_, at.y() / scale_, dy))
    event->accept();
  else
    event->ignore();
  emit touched();
}

namespace {
// What a tooltip holds before it stops being a tip.
constexpr std::size_t kTipLines = 12, kTipCharacters = 600;
}  // namespace

void StageItem::hoverMoveEvent(QHoverEvent* event) {
  if (!runtime_) return;
  const QPointF at = eventPosition(event);
  const display::TextNode* text = display::cutTextAt(runtime_->stage(), at.x() / scale_, at.y() / scale_,
                                                     {0, 0, runtime_->contentWidth(), runtime_->contentHeight()});
  // A tip shows a few lines: of a long value only its beginning is read and laid out.
  QString whole = text ? QString::fromStdString(leadingText(display::trimmedText(text->text()), kTipLines, kTipCharacters)) : QString();
  if (whole == hovered_) return;
  hovered_ = whole;
  emit cutTextHovered(whole, at);
}

void StageItem::hoverLeaveEvent(QHoverEvent*) {
  if (hovered_.isEmpty()) return;
  hovered_.clear();
  emit cutTextHovered(QString(), QPointF());
}

void StageItem::mouseUngrabEvent() {
  // Another item (a popup, say) took the mouse in mid-touch.
  if (!pressed_) return;
  pressed_ = false;
  send(display::TouchEvent::Phase::Cancelled, last_);
}

}  // namespace veyrol::qt
