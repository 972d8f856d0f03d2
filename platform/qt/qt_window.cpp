/*
 * Opens the app's window, drives the runtime from a frame timer and window events, and parses the
 * command line options for both. Each timer tick moves the runtime to the engine's time, runs a
 * frame and refreshes the stage if something changed; touches, keys and engine events move the
 * time and refresh without running a frame. The stage shows the app's drawing, and an overlay
 * above it holds the native items. The runtime uses the engine and the engine uses the view, so
 * they are built in the order view, engine, runtime and destroyed in reverse.
 */
#include "platform/qt/qt_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/stage_item.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initQmlResources() { Q_INIT_RESOURCE(veyrol_qml); }

namespace veyrol::qt {

QtWindow::QtWindow(const QtWindowOptions& options) : options_(options) {
  sinceCreation_.start();
  initQmlResources();
  if (options_.scale <= 0) options_.scale = 1;

  view_ = std::make_unique<QQuickView>();
  view_->setTitle(QStringLiteral("Veyrol"));
  view_->setColor(Qt::white);
  // Options are in content units, the window in pixels: 360 by 640 at scale 1.5 opens as 540 by
  // 960.
  view_->resize(static_cast<int>(std::lround(options_.width * options_.scale)),
                static_cast<int>(std::lround(options_.height * options_.scale)));

  QQuickItem* root = view_->contentItem();
  stage_ = new StageItem(root);
  stage_->setObjectName(QStringLiteral("stage"));
  overlay_ = new QQuickItem(root);
  overlay_->setObjectName(QStringLiteral("overlay"));
  // Keeps fields and maps above the stage, whatever order the items are in.
  overlay_->setZ(1);

  images_ = std::make_unique<ImageCache>(QString::fromStdString(options_.assetDir.string()));
  QtEngineConfig config;
  config.documentsDirectory = options_.dataDir;
  config.assetDirectory = options_.assetDir;
  config.scale = options_.scale;
  config.statusBarHeight = options_.statusBarHeight;
  engine_ = std::make_unique<QtEngine>(*view_, *view_->engine(), *overlay_, config);
  engine_->setEventHook([this] { afterEvent(); });
  runtime_ = std::make_unique<display::Runtime>(*engine_);

  stage_->attach(runtime_.get(), images_.get(), options_.scale);
  connect(stage_, &StageItem::touched, this, &QtWindow::afterEvent);
  connect(view_.get(), &QWindow::widthChanged, this, &QtWindow::resized);
  connect(view_.get(), &QWindow::heightChanged, this, &QtWindow::resized);
  connect(view_.get(), &QQuickWindow::frameSwapped, this, [this] {
    // Counts every swapped frame, since waitForFrame() compares this number, but goes on only for
    // the first one.
    if (++framesDrawn_ != 1) return;
    emit firstFrameDrawn(sinceCreation_.nsecsElapsed() / 1e6);
    // Fields and alerts come later; compile their QML once the first frame is out.
    QTimer::singleShot(0, this, [this] { engine_->preloadComponents(); });
  });
  // The view got its size before the signals above were connected, so the first layout has to be
  // started by hand.
  resized();
  view_->installEventFilter(this);

  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(static_cast<int>(display::kFrameIntervalMs));
  connect(&frameTimer_, &QTimer::timeout, this, &QtWindow::tick);
}

QtWindow::~QtWindow() {
  frameTimer_.stop();
  // The app's objects hold native fields: they go while the view is still there.
  runtime_.reset();
  // The engine refers to the view and its QML engine, so it has to go before them.
  engine_.reset();
  view_.reset();
}

void QtWindow::show() {
  view_->show();
  frameTimer_.start();
}

void QtWindow::resized() {
  QSizeF size(view_->width(), view_->height());
  stage_->setSize(size);
  overlay_->setSize(size);
  // The items are sized in window pixels; the runtime gets its metrics from the engine.
  if (runtime_) runtime_->setMetrics(engine_->displayMetrics());
  stage_->refreshIfChanged();
}

void QtWindow::tick() {
  runtime_->advanceTo(engine_->nowMs());
  runtime_->frame();
  stage_->refreshIfChanged();
}

void QtWindow::afterEvent() {
  // Lets the core finish the event (posted work, removed objects) and shows what it changed.
  runtime_->advanceTo(engine_->nowMs());
  stage_->refreshIfChanged();
}

// Returning true consumes the key. Only presses and releases sent to the view are looked at, and
// Escape counts as the back key.
bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  if (watched != view_.get() || (!press && event->type() != QEvent::KeyRelease))
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const char* name = nullptr;
  if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) name = "back";
  if (key->key() == Qt::Key_Menu) name = "menu";
  // Repeats of a held key are passed on, so the app sees one down and one up.
  if (!name || key->isAutoRepeat()) return QObject::eventFilter(watched, event);
  // An open alert takes the back key, as a phone's dialog does; the screens never see it.
  if (std::string(name) == "back" && engine_->openAlertCount() > 0) {
    // The alert reacts to the release, but the press is consumed as well, so the screen beneath
    // doesn't get half of a key stroke.
    if (!press) engine_->backKeyOnAlert();
    afterEvent();
    return true;
  }
  bool handled = runtime_->key({name, press ? display::KeyEvent::Phase::Down : display::KeyEvent::Phase::Up});
  afterEvent();
  // A key the app leaves alone keeps the platform's own meaning.
  return handled;
}

// Runs the event loop in slices of up to 10 ms until another frame is swapped or the time is up,
// and returns false on a timeout. Timers and input are handled meanwhile, so the app's state may
// change during the call.
bool QtWindow::waitForFrame(int timeoutMs) {
  stage_->refreshIfChanged();
  const int before = framesDrawn_;
  // Requests a frame even if the stage had nothing to refresh; otherwise an idle window would wait
  // out the whole timeout.
  view_->update();
  QElapsedTimer waited;
  waited.start();
  while (framesDrawn_ == before && waited.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return framesDrawn_ != before;
}

QImage QtWindow::grab() {
  // The software scene graph on the offscreen platform grabs only through the screen.
  QImage image = view_->grabWindow();
  if (image.isNull() && view_->screen())
    image = view_->screen()->grabWindow(view_->winId()).toImage();
  // If both ways of grabbing fail, the result is a null image.
  return image.convertToFormat(QImage::Format_RGB32);
}

// ---- running from main ---------------------------------------------------------------------

namespace {
// The whole text must be one finite number: "1.5" passes, while "", "12px" and "inf" fail. out is
// overwritten even on failure.
bool readNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && !text.empty() && std::isfinite(out);
}
}  // namespace

// Takes the window's own options out of args and leaves the others in their order. On false, error
// says why and args is unchanged, but options parsed before the bad one are already stored.
bool takeQtWindowArguments(std::vector<std::string>& args, QtWindowOptions& options, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Skips the value in the outer loop too. It is taken as it stands, even if it looks like an
      // option.
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--data-dir") {
      if (!value(v)) return false;
      options.dataDir = v;
    } else if (a == "--assets") {
      if (!value(v)) return false;
      options.assetDir = v;
    } else if (a == "--size") {
      if (!value(v)) return false;
      auto x = v.find('x');
      double w = 0, h = 0;
      // The split is at the first x, so "360x640" gives 360 and 640, while "360x640x2" fails
      // because "640x2" isn't a number.
      if (x == std::string::npos || !readNumber(v.substr(0, x), w) || !readNumber(v.substr(x + 1), h) || w <= 0 ||
          h <= 0) {
        error = "--size wants WIDTHxHEIGHT in content units, not " + v;
        return false;
      }
      options.width = w;
      options.height = h;
    } else if (a == "--scale") {
      if (!value(v)) return false;
      if (!readNumber(v, options.scale) || options.scale <= 0) {
        error = "--scale wants a positive number, not " + v;
        return false;
      }
    } else if (a == "--exit-after-first-frame") {
      options.exitAfterFirstFrame = true;
    } else if (a == "--exit-after") {
      if (!value(v)) return false;
      if (!readNumber(v, options.exitAfterMs) || options.exitAfterMs < 0) {
        error = "--exit-after wants milliseconds, not " + v;
        return false;
      }
    } else {
      rest.push_back(a);
    }
  }
  args = std::move(rest);
  return true;
}

int runQtWindow(int& argc, char** argv, const QtWindowOptions& options, const StartApp& startApp) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  // Takes effect only when set before the application object is made.
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Veyrol"));
  // Qt set the whole locale from the environment; numbers in text stay with the C rules.
  std::setlocale(LC_NUMERIC, "C");

  QtWindow window(options);
  // The app is set up before show() starts the frame timer, so the first tick already finds it
  // there.
  if (startApp) startApp(window.runtime(), window.engine());
  if (options.exitAfterFirstFrame) {
    QObject::connect(&window, &QtWindow::firstFrameDrawn, &app, [&sinceStart](double) {
      // Measured from entry to this function, so it includes creating the application object; the
      // signal's own value starts at the window's construction.
      std::printf("first frame after %.1f ms\n", sinceStart.nsecsElapsed() / 1e6);
      std::fflush(stdout);
      // At once: what the window does after its first frame is not part of this measurement.
      QCoreApplication::quit();
    });
  }
  // Zero sets no timer.
  if (options.exitAfterMs > 0)
    QTimer::singleShot(static_cast<int>(options.exitAfterMs), &app, &QCoreApplication::quit);
  window.show();
  return app.exec();
}

}  // namespace veyrol::qt
