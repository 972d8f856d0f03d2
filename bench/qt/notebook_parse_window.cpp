// The yardstick for the app's start-up with a large notebook: one read and parse of data.json
// with nlohmann/json, kept until the end as the app keeps its notebook, then the least Qt Quick
// window (one Rectangle and one Text). Prints the time to its first frame and quits with
// --exit-after-first-frame.
//
//   notebook_parse_window --data-dir DIR --exit-after-first-frame
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  bool exitAfterFirstFrame = false;
  std::string dataDir = ".";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--exit-after-first-frame")) exitAfterFirstFrame = true;
    if (!std::strcmp(argv[i], "--data-dir") && i + 1 < argc) dataDir = argv[++i];
  }
  std::ifstream in(dataDir + "/data.json", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const nlohmann::json notebook = nlohmann::json::parse(bytes, nullptr, false);
  if (notebook.is_discarded()) {
    std::fprintf(stderr, "notebook_parse_window: %s/data.json does not parse\n", dataDir.c_str());
    return 1;
  }

  QGuiApplication app(argc, argv);
  QQuickView view;
  QQmlComponent component(view.engine());
  component.setData("import QtQuick 2.15\n"
                    "Rectangle { anchors.fill: parent; color: \"white\"\n"
                    "  Text { anchors.centerIn: parent; text: \"Notebook\" } }\n",
                    QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  root->setParentItem(view.contentItem());
  QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
    static bool first = true;
    if (!first || !exitAfterFirstFrame) return;
    first = false;
    std::printf("first frame after %.1f ms (%zu members)\n", sinceStart.nsecsElapsed() / 1e6, notebook.size());
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
  });
  view.resize(320, 568);
  view.show();
  return app.exec();
}
