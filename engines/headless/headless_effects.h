#pragma once
// Particle effects that play nothing, read from the designer files as the window reads them.

#include <memory>
#include <string>
#include <vector>

#include "services/console.h"
#include "services/effects.h"
#include "services/files.h"
#include "toolkit/effect_design.h"

namespace veyrol::headless {

class HeadlessEffects;

// Plays nothing: it knows its design, its frame and whether it is shown.
class HeadlessEmitter : public platform::Emitter {
 public:
  HeadlessEmitter(HeadlessEffects& effects, std::string designerFile, display::EffectDesign design);
  ~HeadlessEmitter() override;
  const std::string& id() const override { return designerFile_; }
  void setFrame(const platform::RectF& r) override { frame_ = r; }
  platform::RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setOpacity(double o) override { opacity_ = o; }
  double opacity() const override { return opacity_; }
  const display::EffectDesign& design() const { return design_; }

 private:
  HeadlessEffects& effects_;
  std::string designerFile_;
  display::EffectDesign design_;
  platform::RectF frame_;
  bool visible_ = true;
  double opacity_ = 1;
};

// Reads designer files from the asset folder as the window does; a file that does not load
// gives no emitter and one console line.
class HeadlessEffects : public platform::Effects {
 public:
  HeadlessEffects(const platform::Files& files, platform::Console& console) : files_(files), console_(console) {}
  std::unique_ptr<platform::Emitter> loadEmitter(const std::string& designerFile) override;
  // The emitters that exist now, oldest first, and how many were ever made.
  const std::vector<HeadlessEmitter*>& emitters() const { return emitters_; }
  int emittersMade() const { return made_; }

 private:
  friend class HeadlessEmitter;
  const platform::Files& files_;
  platform::Console& console_;
  std::vector<HeadlessEmitter*> emitters_;
  int made_ = 0;
};

}  // namespace veyrol::headless
