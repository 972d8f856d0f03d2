// The compose sheet on a desktop: the engine hands the sms: URI to the handler registered for
// x-scheme-handler/sms in the XDG directories, and answers false when there is none.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/qt/qt_window.h"
#include "platform/qt/sms_uri.h"

namespace {
using namespace veyrol;

// Points every XDG directory at a fresh tree for the test's lifetime, so the machine's own
// handlers play no part.
class XdgTree {
 public:
  XdgTree() {
    // The old values are saved before the first one is overwritten, for the destructor to put
    // back.
    for (const char* name : kVars) saved_.emplace_back(name, qgetenv(name));
    QDir(root_.path()).mkpath("data/applications");
    QDir(root_.path()).mkpath("config");
    QDir(root_.path()).mkpath("system");
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
    // Both system lists point at one empty directory, which hides the handlers installed on the
    // machine.
    qputenv("XDG_DATA_DIRS", path("system").toUtf8());
    qputenv("XDG_CONFIG_DIRS", path("system").toUtf8());
  }
  ~XdgTree() {
    for (auto& [name, value] : saved_) {
      // A null value means the variable was not set, which differs from set but empty, so it is
      // removed again and not set to an empty text.
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  QString path(const QString& rel) const { return root_.filePath(rel); }
  QString dataHome() const { return path("data"); }

  // A handler whose script writes the URI it was given to `received`.
  void registerHandler(const QString& received, bool withDefault = true) {
    QString script = path("handler.sh");
    // The script writes to a .part file and then renames it. The final name thus appears with its
    // content complete, and waitForFile() may read as soon as the file exists.
    write(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + received + ".part' && mv '" + received + ".part' '" +
                      received + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(path("data/applications/veyrol-test-sms.desktop"),
          "[Desktop Entry]\nType=Application\nName=Test SMS\nExec=" + script +
              " %u\nMimeType=x-scheme-handler/sms;\nNoDisplay=true\n");
    // Without this entry the handler is installed but not named as the default.
    if (withDefault)
      write(path("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/sms=veyrol-test-sms.desktop\n");
  }

  static void write(const QString& file, const QString& text) {
    // The assertion below needs a function returning void, and its failure leaves this function
    // alone, not the caller.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }

 private:
  static constexpr const char* kVars[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
  // Removed after the destructor's body has run, so the variables no longer point into the tree
  // when it goes.
  QTemporaryDir root_;
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

class SmsHandOverTest : public testing::Test {
 protected:
  void SetUp() override {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    window_ = std::make_unique<qt::QtWindow>(options);
  }
  platform::SmsComposer& engine() { return window_->engine().sms(); }

  QTemporaryDir data_;
  // Built before SetUp() runs and destroyed after window_, so the window lives entirely within the
  // replaced environment.
  XdgTree xdg_;
  std::unique_ptr<qt::QtWindow> window_;
};

// Runs the event loop until the file exists. An empty result stands for a timeout, a file that
// cannot be opened or an empty file.
QByteArray waitForFile(const QString& path, int timeoutMs) {
  if (!QTest::qWaitFor([&] { return QFile::exists(path); }, timeoutMs)) return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SmsHandOverTest, RegisteredHandlerReceivesTheUriByteForByte) {
  const QString received = xdg_.path("received.txt");
  xdg_.registerHandler(received);
  // Checks the set-up first, so that a handler that was not found is told apart from a failed
  // hand-over.
  ASSERT_EQ(qt::smsHandlerDesktopId(), "veyrol-test-sms.desktop");

  // The body mixes a line break, a comma, "&", "%" and a four-byte emoji, characters that a
  // careless hand-over could split or change.
  const platform::SmsMessage message{{"+49 170 1234567"}, "Parked at Level -2 at 09:05:00 hrs\nLocation : 1.5, 2 & 100% \xf0\x9f\x9a\x97"};
  EXPECT_TRUE(engine().compose(message));
  // The handler is a process of its own, so its file may appear well after compose() has returned.
  EXPECT_EQ(waitForFile(received, 10000), qt::smsUri(message.recipients, message.body));
}

TEST_F(SmsHandOverTest, NoHandlerAnswersFalseAndStartsNothing) {
  EXPECT_EQ(qt::smsHandlerDesktopId(), "");
  EXPECT_FALSE(engine().compose({{"123"}, "r1on"}));
}

TEST_F(SmsHandOverTest, DefaultNamingAMissingEntryIsNoHandler) {
  const QString received = xdg_.path("received.txt");
  xdg_.registerHandler(received);
  // The default in mimeapps.list stays and now names an entry that is gone.
  QFile::remove(xdg_.path("data/applications/veyrol-test-sms.desktop"));
  EXPECT_FALSE(engine().compose({{"123"}, "r1on"}));
  // An absence can be watched for a limited time only, here 300 ms.
  EXPECT_FALSE(QTest::qWaitFor([&] { return QFile::exists(received); }, 300)) << "nothing was started";
}

TEST_F(SmsHandOverTest, ReplacedHandOverGetsTheUri) {
  QByteArray seen;
  // No handler is registered in this test, so the true answer comes from this function and not
  // from the desktop.
  window_->engine().sms().setHandOver([&seen](const QByteArray& uri) {
    seen = uri;
    return true;
  });
  EXPECT_TRUE(engine().compose({{"+1"}, "a b"}));
  EXPECT_EQ(seen, "sms:%2B1?body=a%20b");
}

}  // namespace
