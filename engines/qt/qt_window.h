#pragma once
// The window: a Quick view holding the stage, and over it the overlay for native items (text
// fields now; the map view and the particle emitter go there too). Tests make one directly,
// build a scene or start the app into its runtime, and then grab frames and send input.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTimer>
#include <functional>
#include <memory>

#include "engines/qt/qt_canvas.h"
#include "engines/qt/qt_engine.h"
#include "engines/qt/window_runner.h"
#include "runtime/runtime.h"

class QQuickItem;
class QQuickView;

namespace veyrol::qt {

class StageItem;

class QtWindow : public QObject {
  Q_OBJECT
 public:
  // Needs a QGuiApplication. The window is not shown yet.
  explicit QtWindow(const QtWindowOptions& options);
  ~QtWindow() override;

  QQuickView& view() { return *view_; }
  QtEngine& engine() { return *engine_; }
  display::Runtime& runtime() { return *runtime_; }
  StageItem& stage() { return *stage_; }
  QQuickItem& overlay() { return *overlay_; }
  ImageCache& images() { return *images_; }
  double scale() const { return options_.scale; }

  void show();
  // One frame now: due timers, frame listeners, and a repaint when the display list changed.
  void tick();
  // The app's time jumps ms ahead, and what fell due runs (tests skip the splash so, once the
  // first frame is out: the splash counts from there).
  void skipTime(double ms) {
    engine_->clock().skipAhead(ms);
    tick();
  }
  // Runs the event loop until the window has drawn what the display list holds now.
  bool waitForFrame(int timeoutMs = 3000);
  // The window's pixels as last drawn.
  QImage grab();
  // A point in content units, in window coordinates.
  QPointF toWindow(double x, double y) const { return {x * options_.scale, y * options_.scale}; }
  int framesDrawn() const { return framesDrawn_; }
  // Runs the event loop until the first frame is out (at most timeoutMs); whether it is.
  bool waitForFirstFrame(int timeoutMs = 10000);
  // The tooltip with a long text's whole text, or nullptr before the first.
  QObject* tip() const { return tip_; }
  // While this answers true, the window growing shorter only uncovers less of the screen: the
  // shell's on-screen keyboard takes the bottom, and a new layout would end the edit it is for.
  // So it stays after the keyboard went, until the window grows back or changes width; the tab
  // bar stands above the keyboard meanwhile.
  void keepHeightWhile(std::function<bool()> keyboardUp) { keyboardUp_ = std::move(keyboardUp); }
  // The keyboard went: the window looks at its size again.
  void keyboardGone() { resized(); }

 signals:
  void firstFrameDrawn(double msSinceCreation);

 protected:
  // Escape on a desktop and the phones' Back key reach the core as its "back" key.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resized();
  void refresh();
  void showTip(const QString& text, QPointF at);
  // Frames only while something moves; otherwise one wake-up for the next timer, or none.
  void schedule();

  QtWindowOptions options_;
  QElapsedTimer sinceCreation_;
  std::unique_ptr<QQuickView> view_;
  std::function<bool()> keyboardUp_;
  // The window is shorter than its layout because the keyboard took the room: so until it grows
  // back (or changes width), also after the keyboard was asked to hide.
  bool keyboardShrank_ = false;
  QSizeF laidOut_;
  StageItem* stage_ = nullptr;
  QQuickItem* overlay_ = nullptr;
  std::unique_ptr<ImageCache> images_;
  std::unique_ptr<QtEngine> engine_;
  std::uint64_t focusMovesTold_ = 0;
  bool alertWasOpen_ = false;
  std::unique_ptr<display::Runtime> runtime_;
  QTimer frameTimer_;
  QTimer wakeTimer_;
  QObject* tip_ = nullptr;
  // The last key pressed and its X time stamps, to tell a held key's repeats.
  static constexpr ulong kShortestRepeatDelayMs = 100;
  struct {
    int key = 0;
    ulong pressedAt = 0, releasedAt = 0;
    bool released = false;
  } held_;
  bool shown_ = false;
  int framesDrawn_ = 0;

};

}  // namespace veyrol::qt
