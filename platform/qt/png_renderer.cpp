/*
 * Paints a display list into an image in memory and saves it as a PNG. The overload taking
 * filesystem paths converts them and hands over to the QString one, which makes sure a
 * QGuiApplication exists, sets up the image cache and saves what renderToImage returns.
 */
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <clocale>
#include <cmath>
#include <memory>

#include "platform/display/render.h"
#include "platform/qt/png_renderer.h"
#include "platform/qt/qt_render.h"

namespace veyrol::qt {

bool ensureGuiApplication() {
  // A plain QCoreApplication cannot be turned into a QGuiApplication, so the answer is then false.
  if (auto* app = QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(app) != nullptr;
  // A platform already chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application lives as long as the process; argv must outlive it.
  static int argc = 1;
  static char name[] = "veyrol";
  static char* argv[] = {name, nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  (void)app;
  // On Unix, Qt's start-up takes the locale from the environment, which could turn decimal points
  // into commas.
  std::setlocale(LC_NUMERIC, "C");
  return true;
}

QImage renderToImage(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                     ImageCache& images) {
  // Rounded up so that a partly covered pixel is kept: 100.3 units at scale 2 give 201 pixels.
  QImage image(static_cast<int>(std::ceil(metrics.contentWidth * scale)),
               static_cast<int>(std::ceil(metrics.contentHeight * scale)), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtCanvas canvas(painter, scale, scale, images);
  display::render(root, canvas);
  painter.end();
  return image;
}

bool renderToPng(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                 const QString& assetDir, const QString& path) {
  if (!ensureGuiApplication() || scale <= 0) return false;
  ImageCache images(assetDir);
  return renderToImage(root, metrics, scale, images).save(path, "PNG");
}

bool renderToPng(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                 const std::filesystem::path& assetDir, const std::filesystem::path& path) {
  if (!ensureGuiApplication()) return false;
  return renderToPng(root, metrics, scale, QString::fromStdString(assetDir.string()),
                     QString::fromStdString(path.string()));
}

}  // namespace veyrol::qt
