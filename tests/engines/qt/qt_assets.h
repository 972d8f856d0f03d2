#pragma once
// Test images: flat squares whose colour tells which file was drawn.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace veyrol::qt::testing_assets {

inline bool writeSquare(const QString& path, int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  QDir().mkpath(QFileInfo(path).path());
  return image.save(path);
}

// "dot.png" is blue, "dot@2x.png" green, "sub/square.png" yellow; there is no "@3x" or "@4x".
inline bool writeDots(const QString& dir) {
  return writeSquare(dir + "/dot.png", 10, QColor(0, 0, 255)) && writeSquare(dir + "/dot@2x.png", 20, QColor(0, 255, 0)) &&
         writeSquare(dir + "/sub/square.png", 8, QColor(255, 255, 0));
}

}  // namespace veyrol::qt::testing_assets
