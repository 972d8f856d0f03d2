/*
 * Turns effect design files into particle items on the overlay, each steered by an emitter object.
 * Loading reads the design before it looks at the renderer, so a bad design is reported even where
 * particles cannot be drawn. Emitters add themselves to the list in QtEffects and take themselves
 * off when destroyed, so the engine must outlive them.
 */
#include "engines/qt/qt_effects.h"

#include <QColor>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QVariant>
#include <algorithm>

#include "base/line_text.h"
#include "display/render.h"
#include "engines/qt/qt_engine.h"
#include "toolkit/effect_design.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
constexpr char kParticlesQml[] = "qrc:/veyrol/Particles.qml";
}

// The item may be null; the setters then just record their values, and the getters still return
// them.
QtEmitter::QtEmitter(QtEngine& engine, std::string designerFile, QQuickItem* item)
    : engine_(engine), designerFile_(std::move(designerFile)), item_(item) {
  engine_.effects().emitters_.push_back(this);
}

QtEmitter::~QtEmitter() {
  std::erase(engine_.effects().emitters_, this);
  // The overlay is the item's parent and may have deleted it already; the QPointer is null in that
  // case.
  if (item_) removeFromOverlay(*item_);
}

// The frame is kept in content units and scaled only when the item is placed.
void QtEmitter::setFrame(const RectF& r) {
  frame_ = r;
  if (item_) placeOnOverlay(*item_, r, engine_.scale());
}

void QtEmitter::setVisible(bool v) {
  visible_ = v;
  if (item_) item_->setVisible(v);
}

void QtEmitter::setOpacity(double o) {
  opacity_ = o;
  if (item_) item_->setOpacity(o);
}

bool QtEffects::softwareSceneGraph() const {
  if (QQuickWindow::sceneGraphBackend() == QLatin1String("software")) return true;
  QSGRendererInterface* renderer = engine_.window().rendererInterface();
  return renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
}

std::unique_ptr<Emitter> QtEffects::loadEmitter(const std::string& designerFile) {
  std::string why;
  const std::filesystem::path assets = engine_.services().files->assetDirectory();
  auto design = display::loadEffectDesign(assets, designerFile, why);
  if (!design) {
    engine_.console().writeLine("Effects : cannot load " + plainText(designerFile) + " : " + plainText(why));
    return nullptr;
  }
  if (softwareSceneGraph()) {
    // The exchange returns the old flag while setting it, so the message appears once, however
    // many effects are loaded.
    if (!std::exchange(toldSoftware_, true))
      engine_.console().writeLine("Effects : the software scene graph draws no particles");
    return std::make_unique<QtEmitter>(engine_, designerFile, nullptr);
  }

  QQmlComponent& component = engine_.component(kParticlesQml);
  particlesLoaded_ = true;
  // Creation stays open until completeCreate, so the properties set below are in place before the
  // item completes.
  QObject* object = component.beginCreate(engine_.qml().rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    // Covers both a failed creation, where deleting null does nothing, and a root object that is
    // not an item.
    delete object;
    engine_.console().writeLine("Effects : Qt Quick Particles are not available");
    return nullptr;
  }
  const double scale = engine_.scale();
  const double ppu = engine_.display().metrics().pixelsPerUnit();
  const std::string image = display::imageVariant(design->image, ppu, [&assets](const std::string& name) {
    return QFileInfo::exists(QString::fromStdString((assets / name).string()));
  });
  // Keeps the QML engine's garbage collector from deleting the item. The overlay is made both its
  // owner and its visual parent; without the second it would not be shown.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setObjectName(QString::fromStdString(designerFile));
  item->setParent(&engine_.overlay());
  item->setParentItem(&engine_.overlay());
  // Above the native fields on the overlay, as it is above everything on the screen.
  item->setZ(10);
  item->setProperty("source", QUrl::fromLocalFile(QString::fromStdString((assets / image).string())));
  item->setProperty("emitRate", design->emissionRate);
  item->setProperty("lifeSpan", static_cast<int>(design->lifeSpan));
  item->setProperty("lifeSpanVariation", static_cast<int>(design->lifeSpanVariation));
  // Sizes and speeds are lengths and need the scale: a start size of 16 at scale 2 becomes 32.
  // Times, angles and the rate do not.
  item->setProperty("startSize", design->startSize * scale);
  item->setProperty("endSize", design->endSize * scale);
  item->setProperty("sizeVariation", design->sizeVariation * scale);
  item->setProperty("color", QColor::fromRgbF(design->color.r, design->color.g, design->color.b, design->color.a));
  item->setProperty("colorVariation", design->colorVariation);
  item->setProperty("speed", design->speed * scale);
  item->setProperty("speedVariation", design->speedVariation * scale);
  item->setProperty("angle", design->angle);
  item->setProperty("spread", design->spread);
  component.completeCreate();
  return std::make_unique<QtEmitter>(engine_, designerFile, item);
}

}  // namespace veyrol::qt
