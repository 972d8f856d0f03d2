// The compose sheet on a desktop: the engine hands the sms: URI to the handler GIO finds for
// x-scheme-handler/sms in the XDG directories (vendor folders, Hidden, TryExec and the Exec line
// as the desktop-entry rules say), answers false when there is none, and reads the desktop
// entries once per change of the applications folders, not per message.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "engines/qt/qt_window.h"
#include "engines/qt/sms_uri.h"

namespace {
using namespace veyrol;

// Every XDG directory points at one fresh tree for the whole program (GIO reads the variables
// once per process), emptied again before each test, so the machine's own handlers play no part.
class XdgTree {
 public:
  static XdgTree& get() {
    static XdgTree tree;
    return tree;
  }
  QString path(const QString& rel) const { return root_.filePath(rel); }

  void clear() {
    QDir(path("data/applications")).removeRecursively();
    QFile::remove(path("config/mimeapps.list"));
    QDir(root_.path()).mkpath("data/applications");
  }
  // A file name no earlier test in this program used.
  QString fresh(const QString& stem) { return path(stem + QString::number(++used_)); }

  // An entry for `id` (a path under applications/, "vendor/x.desktop" for id "vendor-x.desktop")
  // with the given lines, and the default for sms: set to it.
  void registerEntry(const QString& file, const QString& id, const QString& lines) {
    QDir(path("data/applications")).mkpath(QFileInfo(file).path());
    write(path("data/applications/" + file), "[Desktop Entry]\nType=Application\nName=Test SMS\n" + lines +
                                                 "MimeType=x-scheme-handler/sms;\nNoDisplay=true\n");
    write(path("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/sms=" + id + "\n");
  }

  // A program that writes its arguments, each ended by a NUL, to `received`.
  QString recorder(const QString& received, const QString& dir = "bin") {
    QDir(root_.path()).mkpath(dir);
    QString script = path(dir + "/record");
    // Each run writes a part of its own: several may run at once, one per message.
    write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + received + ".part'.$$ && mv '" +
                      received + ".part'.$$ '" + received + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
  }

  static void write(const QString& file, const QString& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString() << ": " << f.errorString().toStdString();
    f.write(text.toUtf8());
  }

 private:
  XdgTree() {
    QDir(root_.path()).mkpath("data/applications");
    QDir(root_.path()).mkpath("config");
    QDir(root_.path()).mkpath("system");
    qputenv("XDG_DATA_HOME", path("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
    qputenv("XDG_DATA_DIRS", path("system").toUtf8());
    qputenv("XDG_CONFIG_DIRS", path("system").toUtf8());
    startSessionBus();
  }
  ~XdgTree() {
    // Only a real process id: a kill of -1 would end every process of the user.
    for (QProcess* p : {&refuser_, &bus_})
      if (p->state() != QProcess::NotRunning && p->processId() > 0) {
        p->kill();
        p->waitForFinished(5000);
      }
  }
  // A session bus of the program's own: GIO starts a D-Bus-activatable entry through it
  // (org.freedesktop.Application.Open) unless told otherwise. On it the test's D-Bus-activatable
  // SMS apps answer Open as chatty 0.8 does, with a refusal.
  void startSessionBus() {
    // Its socket in the test's own folder: the session configuration's is /tmp, where a
    // killed daemon would leave it.
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=unix:dir=" + root_.path()});
    if (!bus_.waitForStarted(10000)) return;
    QByteArray address;
    (void)QTest::qWaitFor(
        [&] {
          address += bus_.readAllStandardOutput();
          return address.contains('\n');
        },
        10000);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    startRefuser();
  }
  void startRefuser() {
    static const char* script = R"(
import sys
from gi.repository import Gio, GLib
XML = """<node><interface name="org.freedesktop.Application">
 <method name="Activate"><arg type="a{sv}" direction="in"/></method>
 <method name="Open"><arg type="as" direction="in"/><arg type="a{sv}" direction="in"/></method>
 <method name="ActivateAction"><arg type="s" direction="in"/><arg type="av" direction="in"/><arg type="a{sv}" direction="in"/></method>
</interface></node>"""
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
def call(connection, sender, path, interface, method, args, invocation):
    if method == "Open":
        print("refused", args.unpack()[0][0], flush=True)
        invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", "Application does not open files")
    else:
        invocation.return_value(None)
names = sys.argv[1:]
for name in names:
    bus.register_object("/" + name.replace(".", "/"), info, call, None, None)
owned = []
def acquired(connection, name):
    owned.append(name)
    if len(owned) == len(names):
        print("ready", flush=True)
for name in names:
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
)";
    refuser_.start("/usr/bin/python3", {"-c", script, "sm.puri.Chatty", "veyrol.test.Activatable"});
    if (!refuser_.waitForStarted(10000)) return;
    (void)QTest::qWaitFor([&] { return refused_ += refuser_.readAllStandardOutput(), refused_.contains("ready"); },
                          10000);
  }
 public:
  // What the refusing apps were asked to open, line by line.
  QByteArray refused() {
    refused_ += refuser_.readAllStandardOutput();
    return refused_;
  }

 private:
  QTemporaryDir root_;
  QProcess bus_;
  QProcess refuser_;
  QByteArray refused_;
  int used_ = 0;
};

class SmsHandOverTest : public testing::Test {
 protected:
  void SetUp() override {
    XdgTree::get().clear();
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    window_ = std::make_unique<qt::QtWindow>(options);
    // An earlier test's handler is gone once GIO has seen the folder emptied.
    expectHandler("");
  }
  qt::QtSms& sender() { return window_->engine().sms(); }
  // Hands the message to the SMS app as the press on Send does where there is no modem, and
  // answers whether the app took it.
  bool handOver(const platform::SmsMessage& message) { return outcome(message).kind == platform::SmsOutcome::Kind::HandedOver; }
  platform::SmsOutcome outcome(const platform::SmsMessage& message) {
    sender().setPath(qt::SmsPath::Handler);
    std::optional<platform::SmsOutcome> answer;
    platform::Subscription sending = sender().send(message, [&answer](const platform::SmsOutcome& o) { answer = o; });
    EXPECT_FALSE(answer.has_value()) << "answered inside the call";
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, 10000);
    EXPECT_TRUE(answer.has_value()) << "the sender did not answer";
    return answer.value_or(platform::SmsOutcome{});
  }
  qt::SmsHandler& handler() { return window_->engine().sms().handler(); }
  XdgTree& xdg() { return XdgTree::get(); }
  // GIO notices the change by its own file watch; the handler looks again when it says so.
  void expectHandler(const QString& id) {
    (void)QTest::qWaitFor([&] { return handler().desktopId() == id; }, 10000);
    EXPECT_EQ(handler().desktopId().toStdString(), id.toStdString());
  }
  // Waits until GIO has said that something changed and the handler has looked again.
  void expectLookUpAfter(int lookups) {
    (void)QTest::qWaitFor([&] { return handler().desktopId(), handler().lookups() > lookups; }, 10000);
    EXPECT_GT(handler().lookups(), lookups) << "GIO did not see the change";
  }

  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
};

// The arguments the recorder received, or none if it did not run within the time.
std::vector<std::string> received(const QString& path, int timeoutMs) {
  QByteArray bytes;
  (void)QTest::qWaitFor(
      [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        bytes = f.readAll();
        return true;
      },
      timeoutMs);
  std::vector<std::string> args;
  for (const QByteArray& a : bytes.split('\0')) args.push_back(a.toStdString());
  if (!args.empty()) args.pop_back();  // after the last NUL
  return args;
}

TEST_F(SmsHandOverTest, RegisteredHandlerReceivesTheUriByteForByte) {
  const QString out = xdg().fresh("received");
  xdg().registerEntry("veyrol-test-sms.desktop", "veyrol-test-sms.desktop", "Exec=" + xdg().recorder(out) + " %u\n");
  expectHandler("veyrol-test-sms.desktop");

  const platform::SmsMessage message{{"+49 170 1234567"},
                                     "Parked at Level -2 at 09:05:00 hrs\nLocation : 1.5, 2 & 100% + \xf0\x9f\x9a\x97"};
  EXPECT_TRUE(handOver(message));
  const std::string uri = qt::smsUri(message.recipients, message.body).toStdString();
  EXPECT_EQ(received(out, 10000), std::vector<std::string>{uri});
  EXPECT_EQ(uri.rfind("sms:+491701234567?body=", 0), 0u) << "the plus stays literal, the blanks go";
}

// The app's standard input is the driver's script and its output the transcript: the SMS app
// reads neither, and writes its log into neither.
TEST_F(SmsHandOverTest, TheHandlerGetsNeitherTheScriptNorTheTranscript) {
  const QString out = xdg().fresh("streams");
  const QString script = xdg().path("bin/streams");
  QDir(xdg().path("")).mkpath("bin");
  XdgTree::write(script, "#!/bin/sh\nprintf '%s\\0%s\\0' \"$(readlink /proc/$$/fd/0)\" \"$(readlink /proc/$$/fd/1)\" > '" +
                             out + ".part' && mv '" + out + ".part' '" + out + "'\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  xdg().registerEntry("veyrol-streams.desktop", "veyrol-streams.desktop", "Exec=" + script + " %u\n");
  expectHandler("veyrol-streams.desktop");
  ASSERT_TRUE(handOver({{"1"}, "r1on"}));
  EXPECT_EQ(received(out, 10000), (std::vector<std::string>{"/dev/null", "/dev/null"}));
}

TEST_F(SmsHandOverTest, NoHandlerAnswersFalse) {
  expectHandler("");
  EXPECT_FALSE(handOver({{"123"}, "r1on"}));
}

struct EntryCase {
  const char* name;
  const char* file;  // under applications/
  const char* id;    // what GIO calls it
  const char* extra; // lines beside Exec
  bool found;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class HandlerEntryTest : public SmsHandOverTest, public testing::WithParamInterface<EntryCase> {};

TEST_P(HandlerEntryTest, FoundAsTheDesktopEntryRulesSay) {
  const EntryCase& c = GetParam();
  const QString out = xdg().fresh("received");
  const int lookups = handler().lookups();
  xdg().registerEntry(c.file, c.id, "Exec=" + xdg().recorder(out) + " %u\n" + c.extra);
  expectLookUpAfter(lookups);
  expectHandler(c.found ? c.id : "");
  EXPECT_EQ(handOver({{"1"}, "r1on"}), c.found);
  EXPECT_EQ(received(out, c.found ? 10000 : 300).size(), c.found ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerEntryTest,
    testing::Values(EntryCase{"plain", "veyrol-sms.desktop", "veyrol-sms.desktop", "", true},
                    EntryCase{"vendor_folder", "vendor/handler.desktop", "vendor-handler.desktop", "", true},
                    EntryCase{"hidden", "veyrol-sms.desktop", "veyrol-sms.desktop", "Hidden=true\n", false},
                    EntryCase{"try_exec_missing", "veyrol-sms.desktop", "veyrol-sms.desktop",
                              "TryExec=/nonexistent/veyrol-sms\n", false},
                    EntryCase{"try_exec_present", "veyrol-sms.desktop", "veyrol-sms.desktop", "TryExec=sh\n", true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST_F(SmsHandOverTest, AnEntryThatGoesIsNoHandlerAnyMore) {
  const QString out = xdg().fresh("received");
  xdg().registerEntry("veyrol-sms.desktop", "veyrol-sms.desktop", "Exec=" + xdg().recorder(out) + " %u\n");
  expectHandler("veyrol-sms.desktop");
  QFile::remove(xdg().path("data/applications/veyrol-sms.desktop"));
  expectHandler("");
  EXPECT_FALSE(handOver({{"123"}, "r1on"}));
  EXPECT_TRUE(received(out, 300).empty());
}

TEST_F(SmsHandOverTest, EntriesAreReadOncePerChangeNotPerMessage) {
  const QString out = xdg().fresh("received");
  xdg().registerEntry("veyrol-sms.desktop", "veyrol-sms.desktop", "Exec=" + xdg().recorder(out) + " %u\n");
  expectHandler("veyrol-sms.desktop");
  // Sent one after the other with no event between them (a late notice of the folders' change,
  // which the event loop would deliver, is no read for a message), answered afterwards.
  sender().setPath(qt::SmsPath::Handler);
  const int looked = handler().lookups();
  int handedOver = 0;
  std::vector<platform::Subscription> sends;
  for (int i = 0; i < 5; ++i)
    sends.push_back(sender().send({{"1"}, "r1on"}, [&handedOver](const platform::SmsOutcome& o) {
      handedOver += o.kind == platform::SmsOutcome::Kind::HandedOver;
    }));
  EXPECT_EQ(handler().lookups(), looked) << "a message read the desktop entries";
  (void)QTest::qWaitFor([&] { return handedOver == 5; }, 10000);
  EXPECT_EQ(handedOver, 5);

  // A recorder of its own: the first may still be starting for the messages above, and a script
  // under exec cannot be written (ETXTBSY).
  xdg().registerEntry("other.desktop", "other.desktop", "Exec=" + xdg().recorder(out, "bin-other") + " %u\n");
  expectHandler("other.desktop");
  EXPECT_GT(handler().lookups(), looked);
}

// The handler's Exec line, as GIO turns it into arguments ("URI" stands for the URI).
struct ExecCase {
  const char* name;
  const char* exec;  // RECORD stands for the recorder's path
  const char* recorderDir;
  std::vector<std::string> expected;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

class ExecLineTest : public SmsHandOverTest, public testing::WithParamInterface<ExecCase> {};

TEST_P(ExecLineTest, BecomesArguments) {
  const ExecCase& c = GetParam();
  const QString out = xdg().fresh("received");
  const QString recorder = xdg().recorder(out, c.recorderDir);
  const QString id = QStringLiteral("veyrol-exec-%1.desktop").arg(c.name);
  xdg().registerEntry(id, id, QString::fromUtf8(c.exec).replace("RECORD", recorder) + "\n");
  expectHandler(id);
  const platform::SmsMessage message{{"+1 %u"}, "a&b"};
  const std::string uri = qt::smsUri(message.recipients, message.body).toStdString();
  ASSERT_TRUE(handOver(message));
  std::vector<std::string> args = received(out, 10000);
  for (auto& a : args)
    if (a == uri) a = "URI";
  EXPECT_EQ(args, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecLineTest,
    testing::Values(ExecCase{"plain", "Exec=RECORD %u", "bin", {"URI"}},
                    ExecCase{"quoted_program", "Exec=\"RECORD\" --open %U", "dir with space", {"--open", "URI"}},
                    ExecCase{"escaped_quotes", "Exec=RECORD \"say \\\\\"hi\\\\\"\" %u", "bin", {"say \"hi\"", "URI"}},
                    ExecCase{"percent_sign", "Exec=RECORD --share=100%% %u", "bin", {"--share=100%", "URI"}},
                    ExecCase{"code_inside_argument", "Exec=RECORD --url=%u", "bin", {"--url=sms:+1%20%25u?body=a%26b"}}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

TEST_F(SmsHandOverTest, ReplacedHandOverGetsTheUri) {
  QByteArray seen;
  window_->engine().sms().setHandOver([&seen](const QByteArray& uri) {
    seen = uri;
    return true;
  });
  EXPECT_TRUE(handOver({{"+1"}, "a b"}));
  EXPECT_EQ(seen, "sms:+1?body=a%20b");
}

// chatty and Plasma Mobile's SMS app open the conversation but drop the text of the link (the
// Plasma app opens nothing at all for a link with a body): they get the bare number and the body
// goes to the clipboard. chatty 0.8's entry is D-Bus-activatable and refuses Open (the test's
// apps of that kind run on its session bus and refuse it too): it is started by its Exec line, as
// every D-Bus-activatable entry is, and Open is never asked.
struct DropperCase {
  const char* name;
  const char* id;
  const char* extra;
  std::vector<std::string> args;
  bool copied;
};
void PrintTo(const DropperCase& c, std::ostream* os) { *os << c.name; }

class DropperTest : public SmsHandOverTest, public testing::WithParamInterface<DropperCase> {};

TEST_P(DropperTest, GetsTheLinkByItsExecLineAndTheClipboardTheBody) {
  const DropperCase& c = GetParam();
  const QString out = xdg().fresh("received");
  xdg().registerEntry(c.id, c.id, "Exec=" + xdg().recorder(out) + " %u\n" + c.extra);
  expectHandler(c.id);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  const platform::SmsMessage message{{"+44 7700 900001"}, "Parked at Level 2 at 09:05:00 hrs\nLocation : , "};
  const platform::SmsOutcome got = outcome(message);
  EXPECT_EQ(got.kind, platform::SmsOutcome::Kind::HandedOver) << got.reason;
  EXPECT_EQ(got.copied, c.copied);
  EXPECT_EQ(received(out, 10000), c.args);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied ? message.body : "before");
  EXPECT_FALSE(xdg().refused().contains("sms:")) << "Open was asked: " << xdg().refused().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Apps, DropperTest,
    testing::Values(DropperCase{"chatty_activatable", "sm.puri.Chatty.desktop", "DBusActivatable=true\n",
                                {"sms:+447700900001"}, true},
                    DropperCase{"plasma_sms", "org.kde.spacebar.desktop", "", {"sms:+447700900001"}, true},
                    DropperCase{"other_activatable", "veyrol.test.Activatable.desktop", "DBusActivatable=true\n",
                                {"sms:+447700900001?body=Parked%20at%20Level%202%20at%2009%3A05%3A00%20hrs%0ALocation%20%3A%20%2C%20"},
                                false}),
    [](const testing::TestParamInfo<DropperCase>& info) { return std::string(info.param.name); });

}  // namespace
