/*
 * Draws placeholder icons to disk, then fills a stage with a Home-like screen whose image nodes
 * name those files by relative path. The two halves are tied only by these path strings, so a name
 * or folder changed in one must be changed in the other. The scene builder opens no files itself,
 * and works out its positions from the width and height it is given.
 */
#include "bench/qt/sample_scene.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <string>

namespace veyrol::qt::sample {

namespace {
using display::Fill;
using display::ImageNode;
using display::RectNode;
using display::TextNode;
using platform::Color;

// Paired by index with kRowLabels: row 2 takes "map" and "Map". The names are also the stems of
// the files written for the rows.
const char* const kRowImages[] = {"control", "settings", "map", "database_64px", "info_94px"};
const char* const kRowLabels[] = {"    Control", "     Settings", "Map", "Data", "About"};
const char* const kTabLabels[] = {"Home", "Control", "Settings", "Map", "Data", "About"};

bool writeIcon(const QString& path, int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so the area around the disc has to be cleared first.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(QPen(colour.darker(), size / 16.0));
  p.drawEllipse(QRectF(size * 0.08, size * 0.08, size * 0.84, size * 0.84));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(size * 0.35, size * 0.3, size * 0.3, size * 0.4));
  // Painting must have ended before the image is saved.
  p.end();
  // QImage::save does not create missing folders.
  QDir().mkpath(QFileInfo(path).path());
  return image.save(path);
}

bool writeBoth(const QString& dir, const QString& name, int size, QColor colour) {
  QString stem = name.left(name.lastIndexOf('.'));
  return writeIcon(dir + '/' + name, size, colour) && writeIcon(dir + '/' + stem + "@2x.png", size * 2, colour);
}
}  // namespace

bool writeAssets(const QString& dir) {
  bool ok = writeBoth(dir, "Icon-mdpi.png", 48, QColor(40, 90, 200));
  for (const char* name : kRowImages) {
    // With &= the right side still runs after a failure, so one bad file makes the result false
    // without stopping the others.
    ok &= writeBoth(dir, QString("drawable-xhdpi/%1-grey.png").arg(name), 120, QColor(128, 128, 128));
    ok &= writeBoth(dir, QString("drawable-xhdpi/%1-black.png").arg(name), 120, QColor(20, 20, 20));
  }
  ok &= writeBoth(dir, "drawable-xhdpi/Info-96-dark-blue.png", 96, QColor(20, 40, 140));
  for (int i = 0; i < 6; ++i) ok &= writeBoth(dir, QString("images/tab%1.png").arg(i + 1), 64, QColor(60, 60, 60));
  return ok;
}

void buildHomeLikeScene(display::Group& stage, double width, double height) {
  auto& background = stage.add<RectNode>(width, height);
  background.setAnchor(0, 0);
  background.setFillColor({1, 1, 1, 1});

  // Title bar over the status bar.
  auto& bar = stage.add<RectNode>(width, 70);
  bar.setAnchor(0, 0);
  bar.setFillColor({0.2, 0.3, 0.7, 1});
  auto& title = stage.add<TextNode>("Veyrol Home", platform::TextStyle{"HelveticaNeue", 18});
  title.setColor({1, 1, 1, 1});
  title.setPosition(width / 2, 45);

  auto& icon = stage.add<ImageNode>("Icon-mdpi.png", 48, 48);
  icon.setAnchor(0, 0);
  icon.setPosition(4, 74);

  const double cx = width / 2, cy = height / 2;
  for (int row = 0; row < 5; ++row) {
    // Row 2 sits at mid-height, the others 70 apart: a height of 568 gives 144, 214, 284, 354 and
    // 424.
    double y = cy + (row - 2) * 70;
    auto& group = stage.add<display::Group>();
    group.setPosition(0, y);
    auto& button = group.add<ImageNode>(std::string("drawable-xhdpi/") + kRowImages[row] + "-grey.png", 60, 60);
    button.setPosition(cx - 70, 0);
    // The label shares the button's x; its leading spaces shift the visible words to the right.
    auto& label = group.add<TextNode>(std::string(35, ' ') + kRowLabels[row],
                                      platform::TextStyle{"HelveticaNeue-Light", 20});
    label.setColor({1, 0, 0, 1});
    label.setPosition(cx - 70, 0);
    auto& info = group.add<ImageNode>("drawable-xhdpi/Info-96-dark-blue.png", 30, 30);
    info.setPosition(width - 25, 0);
  }

  // Tab bar of six.
  auto& tabs = stage.add<display::Group>();
  tabs.setPosition(0, height - 50);
  auto& tabBackground = tabs.add<RectNode>(width, 50);
  tabBackground.setAnchor(0, 0);
  tabBackground.setFill(Fill::linear({0.25, 0.25, 0.25, 1}, {0.05, 0.05, 0.05, 1}));
  // The divisor, the loop bound and kTabLabels must agree on six.
  const double tabWidth = width / 6;
  for (int i = 0; i < 6; ++i) {
    // The middle of the tab's slot: at width 320 the first is about 26.7, the second 80.
    double x = tabWidth * (i + 0.5);
    if (i == 0) {
      auto& selected = tabs.add<RectNode>(tabWidth - 4, 46, 4);
      selected.setPosition(x, 25);
      selected.setFillColor({1, 1, 1, 0.2});
    }
    auto& tabIcon = tabs.add<ImageNode>("images/tab" + std::to_string(i + 1) + ".png", 32, 32);
    tabIcon.setPosition(x, 20);
    auto& tabLabel = tabs.add<TextNode>(kTabLabels[i], platform::TextStyle{std::string(platform::kSystemFont), 10});
    tabLabel.setColor({1, 1, 1, 1});
    tabLabel.setPosition(x, 42);
  }
}

}  // namespace veyrol::qt::sample
