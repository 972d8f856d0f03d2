// The yardstick for the window's start-up: a Qt Quick window with a Quick Controls label and
// nothing else. Prints the time to its first frame and quits with --exit-after-first-frame,
// or after --exit-after MS.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <cstdlib>

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  bool exitAfterFirstFrame = false;
  int exitAfterMs = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--exit-after-first-frame")) exitAfterFirstFrame = true;
    if (!std::strcmp(argv[i], "--exit-after") && i + 1 < argc) exitAfterMs = std::atoi(argv[++i]);
  }
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QGuiApplication app(argc, argv);
  QQuickView view;
  QQmlComponent component(view.engine());
  component.setData("import QtQuick 2.15\n"
                    "import QtQuick.Controls 2.15\n"
                    "Rectangle { anchors.fill: parent; color: \"white\"\n"
                    "  Label { anchors.centerIn: parent; text: \"Bare\" } }\n",
                    QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  root->setParentItem(view.contentItem());
  QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
    static bool first = true;
    if (!first) return;
    first = false;
    if (exitAfterFirstFrame) {
      std::printf("first frame after %.1f ms\n", sinceStart.nsecsElapsed() / 1e6);
      std::fflush(stdout);
      QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
  });
  if (exitAfterMs > 0) QTimer::singleShot(exitAfterMs, &app, &QCoreApplication::quit);
  view.resize(320, 568);
  view.show();
  return app.exec();
}
