// The Qt tests' main: one QGuiApplication for the whole program, offscreen unless told
// otherwise, so the tests also run (and list themselves) outside ctest.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Ends the program, saying which test was under way, once it has run longer than
// VEYROL_TEST_DEADLINE seconds (240 when unset: below ctest's 300), so a hung test names itself
// instead of being killed without a word. The folders given go with it.
class Deadline {
 public:
  explicit Deadline(QStringList folders) : folders_(std::move(folders)) {
    const QByteArray set = qgetenv("VEYROL_TEST_DEADLINE");
    const int seconds = set.isEmpty() ? 240 : set.toInt();
    if (seconds <= 0) return;
    watcher_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) return;
      const auto* test = testing::UnitTest::GetInstance()->current_test_info();
      std::fprintf(stderr, "gave up after %d s in %s.%s\n", seconds, test ? test->test_suite_name() : "(no test)",
                   test ? test->name() : "");
      std::fflush(stderr);
      for (const QString& folder : folders_) QDir(folder).removeRecursively();
      std::_Exit(124);
    });
  }
  ~Deadline() {
    if (!watcher_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    watcher_.join();
  }

 private:
  const QStringList folders_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watcher_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Offscreen has no OpenGL; an X server (Xvfb with Mesa) keeps the OpenGL scene graph.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
  // A private runtime folder (0700) keeps Qt from warning on every start.
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
  // Caches, settings and data of the program's own (the QML cache, tiles, the shader cache,
  // GStreamer's registry, dconf), removed with it: nothing lands in the home folder.
  QTemporaryDir homeDirs;
  if (homeDirs.isValid())
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      const QString path = homeDirs.filePath(QString::fromLatin1(name).toLower());
      QDir().mkpath(path);
      qputenv(name, path.toUtf8());
    }
  testing::InitGoogleTest(&argc, argv);
  Deadline deadline({runtimeDir.path(), homeDirs.path()});
  // The locale stays as QGuiApplication sets it from the environment, as in the app: code that
  // needs the decimal point must not lean on the process's numeric locale.
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
