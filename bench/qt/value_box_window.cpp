// A 2 000 000 character value shown in the Data screen's value box, beside a plain Qt Quick
// Controls TextArea given the same text. Two texts: many short lines, and one line of words.
//
// For the TextArea: the time from setting its text to the next frame drawn. For the app: from
// the touch on the value's row (press and release, as the owner selects it) to the frame drawn
// once the box holds the value and has the keyboard, and the longest the window went without
// drawing a frame in that time.
//
//   value_box_window [--rounds N] [--only plain|app] [--only-text lines|line]
//   (figures go to standard error; offscreen with the software scene graph unless told otherwise)
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/startup.h"
#include "display/render.h"
#include "engines/qt/fonts.h"
#include "engines/qt/qt_window.h"
#include "state/myapp.h"
#include "store/settings_store.h"

namespace {
using namespace veyrol;

constexpr std::size_t kValueSize = 2'000'000;

// Lines of about 60 characters, or one line of the same words.
std::string bigText(bool lines) {
  static const char* words[] = {"parking", "level", "code", "0042", "shelf", "second", "locker", "north", "gate", "key"};
  std::string text;
  text.reserve(kValueSize + 16);
  std::size_t lineLength = 0;
  for (unsigned i = 0; text.size() < kValueSize; ++i) {
    const char* w = words[(i * 7 + i / 10) % 10];
    if (!text.empty()) {
      if (lines && lineLength > 55) {
        text += '\n';
        lineLength = 0;
      } else {
        text += ' ';
        ++lineLength;
      }
    }
    text += w;
    lineLength += std::strlen(w);
  }
  text.resize(kValueSize);
  return text;
}

// A bare TextArea of the box's size at the app's 2x: text set, then the next frame. With
// boxFont, in the font the app's box uses (12 units at 2x), else in the style's own.
double plainTextAreaMs(const std::string& text, bool boxFont) {
  QQuickView view;
  view.resize(640, 400);
  QQmlComponent component(view.engine());
  component.setData("import QtQuick 2.15\nimport QtQuick.Controls 2.15\n"
                    "Item { TextArea { objectName: \"area\"; x: 32; y: 40; width: 448; height: 160; "
                    "wrapMode: TextEdit.Wrap } }",
                    QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return -1;
  }
  root->setParentItem(view.contentItem());
  int frames = 0;
  QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    std::fprintf(stderr, "the view never showed\n");
    return -1;
  }
  if (!QTest::qWaitFor([&] { return frames > 0; }, 5000)) {
    std::fprintf(stderr, "no first frame\n");
    return -1;
  }
  QObject* area = root->findChild<QObject*>(QStringLiteral("area"));
  if (boxFont) area->setProperty("font", qt::fontFor(std::string(platform::kSystemFont), 12, 2));
  const QString value = QString::fromStdString(text);
  const int before = frames;
  QElapsedTimer t;
  t.start();
  area->setProperty("text", value);
  view.update();
  if (!QTest::qWaitFor([&] { return frames > before; }, 600000)) {
    std::fprintf(stderr, "no frame after the text\n");
    return -1;
  }
  const double ms = t.nsecsElapsed() / 1e6;
  delete root;
  return ms;
}

// The app in its window, on the Data screen with the value stored under "big".
double appBoxMs(const std::string& text) {
  QTemporaryDir temp;
  const std::string dir = (temp.path() + "/data").toStdString();
  QDir().mkpath(QString::fromStdString(dir));
  store::SettingsStore(store::KeyValueFileStore(dir)).writeValue("debugMode", false);
  {
    nlohmann::json file = {{"defaults", {{"keys", {"sample Key"}}, {"sample Key", "Sample Value"}}},
                           {"keys", {{"1", "sample Key"}, {"sample Key", "sample Key"}, {"3", "big"}, {"big", "big"}}},
                           {"big", text}};
    std::ofstream(dir + "/data.json", std::ios::binary) << file.dump();
  }
  qt::QtWindowOptions options;
  options.dataDir = dir;
  options.assetDir = VEYROL_ASSET_DIR;
  options.scale = 2;
  qt::QtWindow window(options);
  std::string lastScene;
  window.runtime().events().setListener([&](const display::TraceEvent& e) {
    if (auto* scene = std::get_if<display::SceneShown>(&e)) lastScene = scene->name;
  });
  App veyrolApp(window.runtime());
  veyrolApp.start();
  window.show();
  window.view().requestActivate();
  if (!QTest::qWaitForWindowExposed(&window.view())) return -1;
  if (!window.waitForFirstFrame()) return -1;
  window.skipTime(1500);
  auto settled = [&](const char* scene) {
    return QTest::qWaitFor([&] { return lastScene == scene && !veyrolApp.scenes().transitioning(); }, 10000);
  };
  (*appState().showScreen(5))();
  if (!settled("database")) return -1;
  window.waitForFrame();
  QQuickItem* box = window.overlay().findChild<QQuickItem*>(QStringLiteral("valueBox"));
  if (!box) return -1;
  double x = -1, y = -1;
  display::forEachVisible(window.runtime().stage(), [&](const display::Node& node) {
    if (node.kind() != display::Node::Kind::Text) return;
    if (static_cast<const display::TextNode&>(node).text().rfind("big : ", 0) != 0) return;
    const auto b = node.contentBounds();
    x = b.x + 20;
    y = b.y + 10;
  });
  if (x < 0) {
    std::fprintf(stderr, "no row of the value\n");
    return -1;
  }
  QElapsedTimer t;
  t.start();
  // The longest the window went without drawing a frame, from the touch on.
  double lastFrame = 0, longestGap = 0;
  QObject::connect(&window.view(), &QQuickWindow::frameSwapped, [&] {
    const double now = t.nsecsElapsed() / 1e6;
    longestGap = std::max(longestGap, now - lastFrame);
    lastFrame = now;
  });
  window.runtime().touch(display::TouchEvent::Phase::Began, x, y);
  window.runtime().touch(display::TouchEvent::Phase::Ended, x, y);
  const auto length = static_cast<int>(QString::fromStdString(text).size());
  if (!QTest::qWaitFor([&] { return box->property("length").toInt() == length; }, 600000)) {
    std::fprintf(stderr, "the box never held the value\n");
    return -1;
  }
  const double filledMs = t.nsecsElapsed() / 1e6;
  // The focus request reaches the box as the release is handled.
  if (!QTest::qWaitFor([&] { return box->hasActiveFocus(); }, 600000)) {
    std::fprintf(stderr, "the box never took the keyboard\n");
    return -1;
  }
  const double focusMs = t.nsecsElapsed() / 1e6;
  // The began event's handling, which fills the box again, and what it changed on screen.
  QTest::qWait(0);
  const double beganMs = t.nsecsElapsed() / 1e6;
  window.waitForFrame(600000);
  std::fprintf(stderr,
               "  (the box filled after %.1f ms, had the keyboard after %.1f, its editing began after %.1f; "
               "longest time without a frame %.1f ms)\n",
               filledMs, focusMs, beganMs, std::max(longestGap, t.nsecsElapsed() / 1e6 - lastFrame));
  return t.nsecsElapsed() / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::string only, onlyText;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--only")) only = argv[++i];
    else if (!std::strcmp(argv[i], "--only-text")) onlyText = argv[++i];
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  for (bool lines : {true, false}) {
    if (!onlyText.empty() && onlyText != (lines ? "lines" : "line")) continue;
    const std::string text = bigText(lines);
    const char* name = lines ? "2 000 000 characters in lines of ~60" : "2 000 000 characters in one line";
    for (int round = 1; round <= rounds; ++round) {
      if (only.empty() || only == "plain")
        std::fprintf(stderr, "%s, round %d: plain TextArea %.1f ms, in the box's font %.1f ms\n", name, round,
                     plainTextAreaMs(text, false), plainTextAreaMs(text, true));
      if (only.empty() || only == "app")
        std::fprintf(stderr, "%s, round %d: the app's value box %.1f ms\n", name, round, appBoxMs(text));
    }
  }
  return 0;
}
