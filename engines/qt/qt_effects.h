#pragma once
// Particle effects in the window: Qt Quick Particles (ParticleSystem, Emitter, ImageParticle)
// built from the app's designer files, laid on the overlay above the display list. The
// particles' QML is compiled at the first effect, not at start-up. The software scene graph
// cannot draw particles: there an emitter is an empty item, and the app goes on as before.

#include <QPointer>
#include <QQuickItem>
#include <memory>
#include <string>
#include <vector>

#include "services/effects.h"

namespace veyrol::qt {

class QtEngine;

class QtEmitter : public platform::Emitter {
 public:
  QtEmitter(QtEngine& engine, std::string designerFile, QQuickItem* item);
  ~QtEmitter() override;
  const std::string& id() const override { return designerFile_; }
  void setFrame(const platform::RectF& r) override;
  platform::RectF frame() const override { return frame_; }
  void setVisible(bool v) override;
  bool visible() const override { return visible_; }
  void setOpacity(double o) override;
  double opacity() const override { return opacity_; }
  // The particle system on the overlay; nullptr where particles cannot be drawn.
  QQuickItem* item() const { return item_; }

 private:
  QtEngine& engine_;
  std::string designerFile_;
  QPointer<QQuickItem> item_;
  platform::RectF frame_;
  bool visible_ = true;
  double opacity_ = 1;
};

class QtEffects : public platform::Effects {
 public:
  explicit QtEffects(QtEngine& engine) : engine_(engine) {}
  std::unique_ptr<platform::Emitter> loadEmitter(const std::string& designerFile) override;

  // Whether the particles' QML has been compiled (it is at the first effect).
  bool particlesLoaded() const { return particlesLoaded_; }
  const std::vector<QtEmitter*>& emitters() const { return emitters_; }

 private:
  friend class QtEmitter;
  bool softwareSceneGraph() const;
  QtEngine& engine_;
  std::vector<QtEmitter*> emitters_;
  bool particlesLoaded_ = false;
  bool toldSoftware_ = false;
};

}  // namespace veyrol::qt
