// The yardstick for the window's start-up and memory: the least Qt Quick window, a QQuickView
// showing one QML Rectangle and one Text. It loads Qt Quick and nothing the app does not load
// before its first frame (no Quick Controls, no network, no GLib beyond Qt's own).
//
//   bare_quick_window [--painted] [--size WxH] [--exit-after-first-frame] [--exit-after MS]
//
// --painted adds one QQuickPaintedItem over the whole window, as the app paints its screens.
// Prints "first frame after N ms" (from main) at its first frame with --exit-after-first-frame
// and quits; --exit-after MS quits after that long.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engines/qt/qt_compat.h"

namespace {

class Painted : public QQuickPaintedItem {
 public:
  explicit Painted(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFillColor(Qt::white);
    setOpaquePainting(true);
  }
  void paint(QPainter* painter) override {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->drawText(boundingRect(), Qt::AlignCenter, QStringLiteral("Bare"));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  bool exitAfterFirstFrame = false, painted = false;
  int exitAfterMs = 0, width = 320, height = 568;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--exit-after-first-frame")) exitAfterFirstFrame = true;
    if (!std::strcmp(argv[i], "--painted")) painted = true;
    if (!std::strcmp(argv[i], "--exit-after") && i + 1 < argc) exitAfterMs = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--size") && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) {
      std::fprintf(stderr, "bare_quick_window: --size takes WxH\n");
      return 2;
    }
  }
  veyrol::qt::enableHighDpiScaling();
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QQuickView view;
  view.setColor(Qt::white);
  QQmlComponent component(view.engine());
  component.setData("import QtQuick 2.15\n"
                    "Rectangle { anchors.fill: parent; color: \"white\"\n"
                    "  Text { anchors.centerIn: parent; text: \"Bare\" } }\n",
                    QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  root->setParentItem(view.contentItem());
  if (painted) {
    auto* item = new Painted(view.contentItem());
    QObject::connect(&view, &QWindow::widthChanged, item, [item, &view] { item->setSize(view.size()); });
    QObject::connect(&view, &QWindow::heightChanged, item, [item, &view] { item->setSize(view.size()); });
  }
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
  view.resize(width, height);
  view.show();
  return app.exec();
}
