#include "engines/qt/qt_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QKeyEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <clocale>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "base/come_forward.h"
#include "base/console.h"
#include "base/data_folder.h"
#include "base/window_scale.h"
#include "engines/qt/fonts.h"
#include "engines/qt/qt_accessible.h"
#include "engines/qt/qt_compat.h"
#include "engines/qt/qt_script_host.h"
#include "engines/qt/shell_keyboard.h"
#include "engines/qt/stage_item.h"
#include "runtime/focus_ring.h"

static void initQmlResources() { Q_INIT_RESOURCE(veyrol_qml); }

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
// The app's icon in the sizes it comes in, for the window manager and the task switcher. Read
// as PNG by name: QIcon::addFile would first ask every image plugin whether it knows the file,
// loading them all.
QIcon appIcon(const std::filesystem::path& assets) {
  QIcon icon;
  for (const char* name : {"Icon-mdpi.png", "Icon-mdpi@2x.png", "Icon-mdpi@3x.png"}) {
    QImageReader reader(QString::fromStdString((assets / name).string()), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    // Each at its own size: Qt 6 reads "@2x" and "@3x" in the name as a device pixel ratio,
    // and would offer the window manager three 48x48 icons.
    image.setDevicePixelRatio(1);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}
}  // namespace

QtWindow::QtWindow(const QtWindowOptions& options) : options_(options) {
  sinceCreation_.start();
  initQmlResources();
  installAccessibility();
  if (options_.scale <= 0) options_.scale = 1;

  view_ = std::make_unique<QQuickView>();
  view_->setTitle(QStringLiteral("Veyrol"));
  view_->setColor(Qt::white);
  view_->resize(static_cast<int>(std::lround(options_.width * options_.scale)),
                static_cast<int>(std::lround(options_.height * options_.scale)));
  view_->setMinimumSize(
      QSize(static_cast<int>(std::lround(std::min(options_.width, kMinimumContentWidth) * options_.scale)),
            static_cast<int>(std::lround(std::min(options_.height, kMinimumContentHeight) * options_.scale))));

  QQuickItem* root = view_->contentItem();
  stage_ = new StageItem(root);
  stage_->setObjectName(QStringLiteral("stage"));
  overlay_ = new QQuickItem(root);
  overlay_->setObjectName(QStringLiteral("overlay"));
  overlay_->setZ(1);

  images_ = std::make_unique<ImageCache>(QString::fromStdString(options_.assetDir.string()));
  QtEngineConfig config;
  config.documentsDirectory = options_.dataDir;
  config.assetDirectory = options_.assetDir;
  config.scale = options_.scale;
  config.statusBarHeight = options_.statusBarHeight;
  parseSmsPath(options_.smsPath, config.smsPath);
  config.map.providers = options_.mapProviders;
  config.map.offlineDirectory = options_.mapOffline;
  config.map.cacheDirectory = options_.mapCache;
  if (options_.mapCacheBytes > 0) config.map.cacheBytes = options_.mapCacheBytes;
  config.map.nmeaFile = options_.nmeaFile;
  if (!options_.geocoderUrl.empty()) config.map.geocoderUrl = options_.geocoderUrl;
  if (options_.geocoderDeadlineMs > 0) config.map.geocoderDeadlineMs = options_.geocoderDeadlineMs;
  if (!options_.mapPlugin.empty()) config.map.pluginName = options_.mapPlugin;
  engine_ = std::make_unique<QtEngine>(*view_, *view_->engine(), *overlay_, config);
  runtime_ = std::make_unique<display::Runtime>(engine_->services());
  // Black until the first frame is out: what counts for the owner's eyes waits for it.
  runtime_->expectFirstFrame();
  engine_->attach(runtime_.get());
  // Every event the core finishes (a touch, a timer, a later result) shows what it changed.
  runtime_->setAfterEventListener([this] { refresh(); });
  // Work added outside an event (a test's timer, say) must not wait for the next event.
  runtime_->setWorkAddedListener([this] {
    if (!frameTimer_.isActive()) QTimer::singleShot(0, this, &QtWindow::schedule);
  });

  stage_->attach(runtime_.get(), images_.get(), options_.scale);
  connect(stage_, &StageItem::cutTextHovered, this, &QtWindow::showTip);
  connect(view_.get(), &QWindow::widthChanged, this, &QtWindow::resized);
  connect(view_.get(), &QWindow::heightChanged, this, &QtWindow::resized);
  connect(view_.get(), &QQuickWindow::frameSwapped, this, [this] {
    if (++framesDrawn_ != 1) return;
    if (runtime_) runtime_->firstFrameOnScreen();
    emit firstFrameDrawn(sinceCreation_.nsecsElapsed() / 1e6);
    // The icon is for the task switcher, not the first frame: decoded once, set after it.
    // (Fields and alerts compile their QML, and load Quick Controls, when the first is shown:
    // Home shows none, and compiling them ahead would hold megabytes it never uses.)
    QTimer::singleShot(0, this, [this] { view_->setIcon(appIcon(options_.assetDir)); });
  });
  resized();
  view_->installEventFilter(this);

  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(static_cast<int>(display::kFrameIntervalMs));
  connect(&frameTimer_, &QTimer::timeout, this, &QtWindow::tick);
  wakeTimer_.setTimerType(Qt::PreciseTimer);
  wakeTimer_.setSingleShot(true);
  connect(&wakeTimer_, &QTimer::timeout, this, &QtWindow::tick);
}

QtWindow::~QtWindow() {
  frameTimer_.stop();
  wakeTimer_.stop();
  shown_ = false;
  engine_->attach(nullptr);
  runtime_->setAfterEventListener({});
  runtime_->setWorkAddedListener({});
  // The app's objects hold native fields: they go while the view is still there.
  runtime_.reset();
  engine_.reset();
  view_.reset();
}

void QtWindow::show() {
  view_->show();
  shown_ = true;
  schedule();
}

void QtWindow::schedule() {
  if (!shown_ || !runtime_) return;
  // A touch in progress may drag something that follows the frames.
  if (runtime_->hasFrameWork() || stage_->touching()) {
    wakeTimer_.stop();
    if (!frameTimer_.isActive()) frameTimer_.start();
    return;
  }
  frameTimer_.stop();
  const double due = runtime_->nextTimerDue();
  if (!std::isfinite(due)) {
    wakeTimer_.stop();
    return;
  }
  const double wait = std::ceil(std::max(0.0, due - runtime_->clock().nowMs()));
  wakeTimer_.start(static_cast<int>(std::min(wait, 86400000.0)));
}

void QtWindow::resized() {
  QSizeF size(view_->width(), view_->height());
  // Showing or hiding the phone keyboard never builds a screen again: while it is up, and
  // after it went until the window has grown back, a shorter window only uncovers less of the
  // screen, and the tab bar moves above the keyboard.
  const bool shorter = size.width() == laidOut_.width() && size.height() < laidOut_.height();
  if (keyboardUp_ && shorter && (keyboardUp_() || keyboardShrank_)) {
    keyboardShrank_ = true;
    // Phosh's keyboard draws its top edge about 30 points above the room the compositor takes
    // from the window; the cover counts that edge too, so the tab bar stays wholly above it.
    constexpr double kKeyboardEdge = 32;
    if (runtime_) runtime_->setKeyboardCover((laidOut_.height() - size.height() + kKeyboardEdge) / options_.scale);
    return;
  }
  keyboardShrank_ = false;
  if (runtime_) runtime_->setKeyboardCover(0);
  laidOut_ = size;
  stage_->setSize(size);
  overlay_->setSize(size);
  if (runtime_) runtime_->setMetrics(engine_->display().metrics());
  stage_->refreshIfChanged();
}

void QtWindow::showTip(const QString& text, QPointF at) {
  if (!tip_) {
    if (text.isEmpty()) return;
    QQmlComponent& c = engine_->component("qrc:/veyrol/Tip.qml");
    tip_ = c.beginCreate(view_->engine()->rootContext());
    if (!tip_) return;
    QQmlEngine::setObjectOwnership(tip_, QQmlEngine::CppOwnership);
    tip_->setParent(overlay_);
    tip_->setProperty("parent", QVariant::fromValue<QQuickItem*>(overlay_));
    c.completeCreate();
  }
  if (text.isEmpty()) {
    QMetaObject::invokeMethod(tip_, "close");
    return;
  }
  tip_->setProperty("text", text);
  tip_->setProperty("font", fontFor(std::string(kSystemFont), 13, options_.scale));
  tip_->setProperty("x", at.x());
  tip_->setProperty("y", at.y() + 20 * options_.scale);
  QMetaObject::invokeMethod(tip_, "open");
}

void QtWindow::tick() {
  runtime_->advanceTo(runtime_->clock().nowMs());
  if (runtime_->hasFrameWork()) runtime_->frame();
  stage_->refreshIfChanged();
  schedule();
}

void QtWindow::refresh() {
  if (stage_) stage_->refreshIfChanged();
  // The focus moved on by itself (its object went): the reader hears where it is now.
  // So is the focus back on the screen as the last alert closes.
  if (runtime_ && stage_) {
    const bool alertOpen = !runtime_->alerts().empty();
    const bool alertClosed = std::exchange(alertWasOpen_, alertOpen) && !alertOpen;
    if (runtime_->focus().movedByItself() != focusMovesTold_ || alertClosed) {
      focusMovesTold_ = runtime_->focus().movedByItself();
      announceFocus(*stage_);
    }
  }
  schedule();
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  if (watched != view_.get() || (!press && event->type() != QEvent::KeyRelease))
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // A held key repeats as releases and presses. Qt marks a pair only when the press is already
  // queued behind the release, and often it is not yet; the X server gives both halves of a
  // pair the same time stamp, so a press at the time of its key's last release is a repeat too
  // once the key has been held for longer than any repeat delay takes (a quick tap and tap
  // again, as tests send them, may share a millisecond).
  bool repeat = key->isAutoRepeat();
  if (press && held_.key == key->key() && held_.released && key->timestamp() == held_.releasedAt &&
      held_.releasedAt - held_.pressedAt >= kShortestRepeatDelayMs)
    repeat = true;
  if (press && !repeat) held_ = {key->key(), key->timestamp(), 0, false};
  if (!press && held_.key == key->key()) {
    held_.releasedAt = key->timestamp();
    held_.released = true;
  }
  const char* name = nullptr;
  const int code = key->key();
  if (code == Qt::Key_Escape || code == Qt::Key_Back) name = "back";
  if (code == Qt::Key_Menu) name = "menu";
  // Tab and Shift+Tab always move the focus, out of a field too. An open alert has the
  // keyboard; otherwise, while a native field has it, Space, Return and the arrows are the
  // field's own.
  const bool alertOpen = !runtime_->alerts().empty();
  // In the compose sheet's text box every key but Tab, Shift+Tab and Escape is the text's.
  const bool typing = alertOpen && engine_->alerts().typing();
  const bool shift = key->modifiers() & Qt::ShiftModifier;
  if (code == Qt::Key_Tab && !shift) name = "focusNext";
  if (code == Qt::Key_Backtab || (code == Qt::Key_Tab && shift)) name = "focusPrevious";
  if ((alertOpen && !typing) || (!alertOpen && !runtime_->input().keyboardFocus())) {
    if (code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Select)
      name = "press";
    if (code == Qt::Key_Left) name = "focusLeft";
    if (code == Qt::Key_Right) name = "focusRight";
    if (code == Qt::Key_Up) name = "focusUp";
    if (code == Qt::Key_Down) name = "focusDown";
    if (code == Qt::Key_PageUp) name = "focusPageUp";
    if (code == Qt::Key_PageDown) name = "focusPageDown";
    if (code == Qt::Key_Home) name = "focusHome";
    if (code == Qt::Key_End) name = "focusEnd";
  }
  // Nor is a key typed ahead of a compose sheet meant for its text, which has the keyboard as
  // the sheet opens (Space on a relay, then a key before the sheet showed).
  if (!name && typing && press && !engine_->alerts().topDrawn()) return true;
  if (!name) return QObject::eventFilter(watched, event);
  const std::string_view keyName(name);
  // The core takes the back key whole, answered or not: passed on to Qt Quick, its release
  // comes back once more. Under an open alert every key of the keyboard's focus is the core's
  // too, so the dialog's own buttons never act on a key by themselves.
  const bool ownKey = keyName == "back" || alertOpen;
  // Typed ahead of an alert (Escape, then Return before "Exit Veyrol ?" showed): the press
  // was not meant for its button, which has the keyboard as it opens.
  if (alertOpen && keyName == "press" && !engine_->alerts().topDrawn()) return true;
  if (repeat) {
    // A held Tab moves on again; a held key that acts (back, a press) acts once.
    if (!keyName.starts_with("focus")) return ownKey || runtime_->focus().current().has_value();
    if (!press) return true;
  }
  // The core decides: an open alert takes the back key before the screens do.
  bool handled = runtime_->key({name, press ? display::KeyEvent::Phase::Down : display::KeyEvent::Phase::Up});
  if (handled && press && keyName.starts_with("focus")) announceFocus(*stage_);
  // A key the app leaves alone keeps the platform's own meaning.
  return handled || ownKey;
}

bool QtWindow::waitForFirstFrame(int timeoutMs) {
  QElapsedTimer waited;
  waited.start();
  while (framesDrawn_ == 0 && waited.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return framesDrawn_ != 0;
}

bool QtWindow::waitForFrame(int timeoutMs) {
  stage_->refreshIfChanged();
  const int before = framesDrawn_;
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
  return image.convertToFormat(QImage::Format_RGB32);
}

// ---- running from main ---------------------------------------------------------------------

namespace {

// Qt Quick has no fallback of its own: without an OpenGL context the window aborts. Ask for one
// first and, when there is none, draw with the software scene graph instead. A backend the user
// chose (QT_QUICK_BACKEND) is left alone.
void chooseSceneGraphBackend() {
  if (!QQuickWindow::sceneGraphBackend().isEmpty()) return;
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QMLSCENE_DEVICE")) return;
  QOpenGLContext context;
  bool usable = context.create();
  if (usable) {
    // A context that cannot be made current on a surface draws nothing either.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    usable = surface.isValid() && context.makeCurrent(&surface);
    if (usable) context.doneCurrent();
  }
  if (usable) return;
  QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
  std::fprintf(stderr, "veyrol: no OpenGL on this display; drawing with the software scene graph\n");
}

// SIGTERM, SIGINT and SIGHUP end the app as closing its window does, through the event loop:
// the screens go first, so nothing being typed is lost. The handler only writes a byte to a
// pipe, which the event loop reads.
int signalPipe[2] = {-1, -1};

void onEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> endOnSignals(std::function<void()> onEnd) {
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a script's blocking read of its next line returns, and the script ends.
  action.sa_flags = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
  auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [onEnd = std::move(onEnd)] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    onEnd();
  });
  return notifier;
}

}  // namespace

int runQtWindow(int& argc, char** argv, const QtWindowOptions& options, const StartApp& startApp) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  enableHighDpiScaling();
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Veyrol"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Veyrol"));
  // Shells match the window to its installed desktop entry, <app id>.desktop, by this id.
  QGuiApplication::setDesktopFileName(QStringLiteral(VEYROL_APP_ID));
  // Qt set the whole locale from the environment; numbers in text stay with the C rules.
  std::setlocale(LC_NUMERIC, "C");

  QtWindowOptions resolved = options;
  // The XDG rules, as on the headless engine (Qt's own choice would use a relative
  // XDG_DATA_HOME, or "/" without HOME).
  if (resolved.dataDir.empty()) {
    const ChosenFolder folder = defaultDataFolder();
    if (folder.path.empty()) {
      std::fprintf(stderr, "veyrol: %s\n", folder.problem.c_str());
      return 2;
    }
    resolved.dataDir = folder.path;
  }
  if (std::string problem = dataFolderPathProblem(resolved.dataDir); !problem.empty()) {
    std::fprintf(stderr, "veyrol: %s\n", problem.c_str());
    return 2;
  }
  if (!prepareDataFolder(resolved.dataDir))
    std::fprintf(stderr, "veyrol: cannot use the data directory %s; nothing will be saved\n", resolved.dataDir.c_str());
  // One app per data folder, as on the headless engine: a second window would lose the first
  // one's writes, so it says so and goes before it reads or writes anything.
  DataFolderLock lock(resolved.dataDir);
  if (lock.state() == DataFolderLock::State::HeldByOther && askToComeForward(resolved.dataDir)) {
    std::fprintf(stderr, "veyrol: %s\n", lock.handedOverMessage().c_str());
    return 0;
  }
  if (lock.blocksStart()) {
    std::fprintf(stderr, "veyrol: %s\n", lock.heldMessage().c_str());
    return kExitFolderInUse;
  }

  chooseSceneGraphBackend();
  QtWindowOptions fitted = resolved;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    fitted.scale = window::windowScale(options.scale, options.width, options.height, area.width(), area.height());
  } else if (fitted.scale <= 0) {
    fitted.scale = 1;
  }
  QtWindow window(fitted);
  std::unique_ptr<QtScriptHost> host;
  std::unique_ptr<script::ScriptDriver> driver;
  // The driver listens before the app starts, so the script sees every event line.
  if (options.script) {
    host = std::make_unique<QtScriptHost>(window);
    driver = std::make_unique<script::ScriptDriver>(*host, window.runtime());
    host->addSteeringCommands(*driver);
    driver->setOutput([](const std::string& line) { writeLineTo(STDOUT_FILENO, line); });
    window.engine().console().setListener([&driver](const std::string& line) { driver->heard(line); });
    // The script's time starts at the first frame; its end ends the app.
    QObject::connect(&window, &QtWindow::firstFrameDrawn, &app, [&driver] {
      QTimer::singleShot(0, [&driver] { QCoreApplication::exit(driver->run(std::cin)); });
    });
  }
  // Started again on this folder (its icon tapped once more), the window comes to the front.
  std::optional<ComeForwardListener> listener;
  if (lock.state() == DataFolderLock::State::Held) {
    QQuickView* view = &window.view();
    listener.emplace(resolved.dataDir, [view] {
      QMetaObject::invokeMethod(
          view,
          [view] {
            if (view->windowState() & Qt::WindowMinimized) view->showNormal();
            view->raise();
            view->requestActivate();
            std::fprintf(stderr, "veyrol: asked to come forward by a second start; raised the window\n");
          },
          Qt::QueuedConnection);
    });
    if (!listener->listening())
      std::fprintf(stderr, "veyrol: a second start cannot reach this one (%s)\n", listener->problem().c_str());
  }
  if (options.shellKeyboard) {
    auto* keyboard = new ShellKeyboard(window.view());  // owned by the window
    window.keepHeightWhile([keyboard = QPointer<ShellKeyboard>(keyboard)] { return keyboard && keyboard->shown(); });
    // Queued: the focus change that hid it may come from inside the app's own handling.
    keyboard->setHidden([&window] { QMetaObject::invokeMethod(&window, [&window] { window.keyboardGone(); }, Qt::QueuedConnection); });
  }
  if (startApp) startApp(window.runtime());
  auto endOnSignal = endOnSignals([&host] {
    if (host) host->endRequested();
    QCoreApplication::quit();
  });
  if (options.exitAfterFirstFrame) {
    QObject::connect(&window, &QtWindow::firstFrameDrawn, &app, [&sinceStart](double) {
      std::printf("first frame after %.1f ms\n", sinceStart.nsecsElapsed() / 1e6);
      std::fflush(stdout);
      // At once: what the window does after its first frame is not part of this measurement.
      QCoreApplication::quit();
    });
  }
  if (options.exitAfterMs > 0)
    QTimer::singleShot(static_cast<int>(options.exitAfterMs), &app, &QCoreApplication::quit);
  window.show();
  const int status = app.exec();
  // The driver goes before the window, whose console may still write as it closes.
  window.engine().console().setListener({});
  return status;
}

}  // namespace veyrol::qt
