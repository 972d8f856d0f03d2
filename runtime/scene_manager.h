#pragma once
// Named scenes with the life of a screen: set-up (the scene's constructor), create, show and
// hide in two phases around a cross-fade, destroy. Hidden scenes stay loaded until discarded.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace veyrol::display {

enum class Phase { Will, Did };
const char* phaseName(Phase phase);

using SceneParams = std::map<std::string, std::string>;

class Scene {
 public:
  explicit Scene(Group& view) : view_(view) {}
  virtual ~Scene() = default;
  Group& view() { return view_; }

  virtual void create(const SceneParams& params) { (void)params; }
  virtual void show(Phase phase) { (void)phase; }
  virtual void hide(Phase phase) { (void)phase; }
  virtual void destroy() {}
  // The screen is about to be left: an edit under way is finished as the owner's end of it
  // would finish it, before the next screen's set-up reads what it stored. Its hide follows.
  virtual void finishEdits() {}
  // When the display changes size the screen on display is built again in place. What the
  // owner had under way (a field's text and keyboard, the selection, the status) is handed from
  // the old build, before its hide, to the new one, once it is fully shown.
  virtual std::any carryOver() { return {}; }
  virtual void takeOver(const std::any& carried) { (void)carried; }
  // The hardware back key; answers whether it was handled.
  virtual bool backKey(const KeyEvent& event) {
    (void)event;
    return false;
  }

 private:
  Group& view_;
};

// Runs the set-up: builds the scene object on its (empty) view.
using SceneFactory = std::function<std::unique_ptr<Scene>(Group& view)>;

class SceneManager {
 public:
  // Scenes are drawn in layer, which the caller places in the stage.
  SceneManager(Runtime& runtime, Group& layer);
  ~SceneManager();

  void registerScene(const std::string& name, SceneFactory factory);

  struct GotoOptions {
    double crossFadeMs = 250;
    SceneParams params;
  };
  // Going to the scene on display does nothing. A switch asked for during a cross-fade first
  // completes the running one.
  void gotoScene(const std::string& name, GotoOptions options);
  void gotoScene(const std::string& name) { gotoScene(name, GotoOptions{}); }
  // Discards every loaded scene that is not on display: destroy, then its view goes.
  void removeHidden();
  // Builds the scene on display again, without a fade (the display changed size).
  void rebuildCurrent();

  const std::string& currentName() const { return current_; }
  Scene* currentScene();
  Scene* loadedScene(const std::string& name);
  std::vector<std::string> loadedNames() const;
  bool transitioning() const { return fading_; }

 private:
  struct Loaded {
    std::unique_ptr<Scene> scene;
    Group* view = nullptr;
  };
  // traceScene: say that the entering scene is on display (not when the app is ending).
  void finishTransition(bool traceScene = true);

  Runtime& runtime_;
  Group& layer_;
  std::map<std::string, SceneFactory> factories_;
  std::map<std::string, Loaded> loaded_;
  std::string current_;
  std::string leaving_;
  SceneParams currentParams_;
  Subscription transition_;
  bool fading_ = false;
};

}  // namespace veyrol::display
