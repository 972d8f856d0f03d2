/*
 * Paints the display list into a QImage through QtCanvas and saves it as a PNG; with an overlay,
 * the fields and then the alerts are painted onto the same image before it is saved. Layout is
 * worked out in content units and multiplied by scale only when it goes to the painter. The
 * functions that write a file first make sure of a QGuiApplication, while renderToImage and
 * repaintAreas leave that to their caller.
 */
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <memory>

#include "display/render.h"
#include "engines/qt/fonts.h"
#include "engines/qt/png_renderer.h"
#include "engines/qt/qt_render.h"

namespace veyrol::qt {

using namespace veyrol::platform;

bool ensureGuiApplication() {
  // A process can hold just one application object, so an existing one is kept; if it is a plain
  // QCoreApplication the answer is false, as fonts need the GUI kind.
  if (auto* app = QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(app) != nullptr;
  // Has to come before the constructor below, which picks the platform plugin; a platform already
  // set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application lives as long as the process; argv must outlive it.
  static int argc = 1;
  static char name[] = "veyrol";
  static char* argv[] = {name, nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  (void)app;
  // On Unix, Qt's application constructor adopts the user's locale, where the decimal sign may be
  // a comma; this puts the C library's number format back.
  std::setlocale(LC_NUMERIC, "C");
  return true;
}

QImage renderToImage(const display::Group& root, const platform::DisplayMetrics& metrics, double scale,
                     ImageCache& images) {
  // Rounded up so that a fractional edge keeps its pixel: 320.5 units at scale 1.5 are 480.75,
  // giving 481 pixels.
  QImage image(static_cast<int>(std::ceil(metrics.contentWidth * scale)),
               static_cast<int>(std::ceil(metrics.contentHeight * scale)), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtCanvas canvas(painter, scale, scale, images);
  display::render(root, canvas);
  painter.end();
  return image;
}

void repaintAreas(QImage& image, const display::Group& root, const std::vector<platform::RectF>& areas, double scale,
                  ImageCache& images) {
  QPainter painter(&image);
  for (const auto& a : areas) {
    // Grown outward to whole pixels: x 10.3 and width 5 at scale 1.5 span 15.45 to 22.95, so
    // pixels 15 to 23 are redrawn.
    const QRect pixels = QRectF(a.x * scale, a.y * scale, a.width * scale, a.height * scale).toAlignedRect();
    painter.save();
    painter.setClipRect(pixels);
    painter.fillRect(pixels, Qt::white);
    QtCanvas canvas(painter, scale, scale, images);
    // The area goes in as the rounded pixels turned back into units (15 to 23 become 10 to 15.33),
    // so it matches what was just painted white, not the smaller area asked for.
    display::render(root, canvas, {pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale});
    painter.restore();
  }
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

namespace {
QString toQ(const std::string& s) { return QString::fromStdString(s); }

void drawField(QPainter& p, const NativeOverlay::Field& f, const platform::DisplayMetrics& metrics, double scale) {
  // Native sizes are points of a two-pixels-per-point phone, as the window's fields take them.
  const double s = metrics.pixelsPerUnit() * 0.5;
  // With 3 pixels per unit s is 1.5, so a native size of 18 becomes 12 content units. When s is 0
  // the size is taken unchanged instead of being divided by it.
  const double size = f.nativeSize > 0 ? (s > 0 ? f.nativeSize / s : f.nativeSize) : 14;
  QString text = toQ(f.text);
  QColor color(0, 0, 0);
  // Masked before the test for empty text, so an empty secure field still shows its placeholder
  // readably.
  if (f.secure) text = QString(text.size(), QChar(0x2022));
  if (text.isEmpty()) {
    text = toQ(f.placeholder);
    color = QColor(0, 0, 0, 110);
  }
  if (text.isEmpty()) return;
  const QRectF box(f.frame.x * scale, f.frame.y * scale, f.frame.width * scale, f.frame.height * scale);
  p.save();
  p.setClipRect(box);
  p.setFont(fontFor(f.font, size, scale));
  p.setPen(color);
  // The fields' padding: two pixels at either side.
  const QRectF inner = box.adjusted(2, 2, -2, -2);
  if (f.multiline)
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  else
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
  p.restore();
}

// As Alert.qml draws it with the Default style: a dimmed screen, a white box in the middle
// with the bold title, the message and flat buttons (side by side up to two, else stacked).
void drawAlert(QPainter& p, const NativeOverlay::Alert& a, const platform::DisplayMetrics& metrics, double scale) {
  const double w = metrics.contentWidth, h = metrics.contentHeight;
  p.fillRect(QRectF(0, 0, w * scale, h * scale), QColor(0, 0, 0, 128));
  // Narrow screens keep 12 units free at either side: a width of 320 gives a box of 296.
  const double boxWidth = std::min(300.0, w - 24);
  const double pad = 12;
  const QFont titleFont = [&] {
    QFont f = fontFor("system-bold", 16, scale);
    f.setBold(true);
    return f;
  }();
  const QFont messageFont = fontFor("system", 13, scale);
  const QFont buttonFont = fontFor("system", 16, scale);
  const double textWidth = (boxWidth - 2 * pad) * scale;
  // Measures in image pixels, with a height limit too large to matter, and divides by scale to
  // answer in content units.
  auto heightOf = [&](const QFont& font, const QString& text) {
    if (text.isEmpty()) return 0.0;
    QFontMetricsF m(font);
    return m.boundingRect(QRectF(0, 0, textWidth, 1e6), int(Qt::TextWordWrap) | int(Qt::AlignHCenter), text).height() / scale;
  };
  const QString title = toQ(a.title), message = toQ(a.message);
  const int count = static_cast<int>(a.buttons.size());
  // Two buttons share one row; three give one column and three rows. Without buttons there is
  // still one column, because buttonWidth is divided by it.
  const int columns = count <= 2 ? std::max(1, count) : 1;
  const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
  const double buttonHeight = 40, spacing = 4, footerPad = 6;
  const double titleHeight = title.isEmpty() ? 0 : 14 + heightOf(titleFont, title);
  // Each line wraps under its own indentation, as the window's alert lays it out.
  struct Line {
    QString text;
    double indent;  // content units
  };
  std::vector<Line> lines;
  if (!message.isEmpty())
    for (const QString& raw : message.split(QLatin1Char('\n'))) {
      int lead = 0;
      while (lead < raw.size() && raw[lead] == QLatin1Char(' ')) ++lead;
      const double indent = QFontMetricsF(messageFont).horizontalAdvance(raw.left(lead)) / scale;
      // A blank line becomes a single space, so it still takes up a line's height.
      lines.push_back({raw.size() > lead ? raw.mid(lead) : QStringLiteral(" "), indent});
    }
  // Width and wrap flags must match the drawing of the lines below, or the text would wrap
  // differently from the height reserved for it.
  auto lineHeight = [&](const Line& l) {
    QFontMetricsF m(messageFont);
    return m.boundingRect(QRectF(0, 0, textWidth - l.indent * scale, 1e6), int(Qt::TextWordWrap) | int(Qt::AlignLeft), l.text)
               .height() /
           scale;
  };
  double messageHeight = 0;
  for (const auto& l : lines) messageHeight += lineHeight(l);
  // Two buttons in a row need 12 + 40 = 52 units; three stacked need 12 + 120 + 8 = 140.
  const double footerHeight = rows ? 2 * footerPad + rows * buttonHeight + (rows - 1) * spacing : 0;
  const double boxHeight = titleHeight + pad + messageHeight + pad + footerHeight;
  const double left = (w - boxWidth) / 2, top = (h - boxHeight) / 2;
  auto px = [scale](double x, double y, double bw, double bh) { return QRectF(x * scale, y * scale, bw * scale, bh * scale); };

  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xbd, 0xbd, 0xbd), 1));
  p.setBrush(Qt::white);
  p.drawRect(px(left, top, boxWidth, boxHeight));
  p.setPen(QColor(0x26, 0x28, 0x2a));
  double y = top;
  if (!title.isEmpty()) {
    p.setFont(titleFont);
    p.drawText(px(left + pad, y + 14, boxWidth - 2 * pad, titleHeight - 14), int(Qt::TextWordWrap) | int(Qt::AlignHCenter), title);
    y += titleHeight;
  }
  y += pad;
  p.setFont(messageFont);
  double lineY = y;
  for (const auto& l : lines) {
    const double lh = lineHeight(l);
    p.drawText(px(left + pad + l.indent, lineY, boxWidth - 2 * pad - l.indent, lh), int(Qt::TextWordWrap) | int(Qt::AlignLeft),
               l.text);
    lineY += lh;
  }
  // Lands on the first button row; the same terms make up boxHeight, so a change to one needs the
  // other.
  y += messageHeight + pad + footerPad;
  // In a box of 300, two buttons get (300 - 12 - 4) / 2 = 142 units each, and a single column gets
  // 288.
  const double buttonWidth = (boxWidth - 2 * footerPad - (columns - 1) * spacing) / columns;
  p.setFont(buttonFont);
  for (int i = 0; i < count; ++i) {
    const int row = i / columns, column = i % columns;
    const QRectF b = px(left + footerPad + column * (buttonWidth + spacing), y + row * (buttonHeight + spacing),
                        buttonWidth, buttonHeight);
    p.drawText(b, Qt::AlignCenter, toQ(a.buttons[i]));
  }
  p.restore();
}
}  // namespace

bool renderToPng(const display::Group& root, const NativeOverlay& overlay, const platform::DisplayMetrics& metrics,
                 double scale, const std::filesystem::path& assetDir, const std::filesystem::path& path) {
  if (!ensureGuiApplication() || scale <= 0) return false;
  ImageCache images(QString::fromStdString(assetDir.string()));
  QImage image = renderToImage(root, metrics, scale, images);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const auto& f : overlay.fields) drawField(painter, f, metrics, scale);
  // Each alert dims the whole image again, so the fields and earlier alerts look darker beneath
  // it.
  for (const auto& a : overlay.alerts) drawAlert(painter, a, metrics, scale);
  painter.end();
  return image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace veyrol::qt
