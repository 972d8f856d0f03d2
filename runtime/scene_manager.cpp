/*
 * Keeps named scenes loaded and moves the display from one to another through a cross-fade.
 * gotoScene builds the entering scene or reuses a loaded one, runs the Will phases and starts the
 * fade; finishTransition runs the Did phases, either from the fade's timer or when another
 * operation needs the fade settled first. The two halves share current_, leaving_ and fading_, and
 * current_ already names the entering scene while the fade runs.
 */
#include "runtime/scene_manager.h"

namespace veyrol::display {

const char* phaseName(Phase phase) { return phase == Phase::Will ? "will" : "did"; }

SceneManager::SceneManager(Runtime& runtime, Group& layer) : runtime_(runtime), layer_(layer) {}

SceneManager::~SceneManager() {
  // A cross-fade under way ends first, so every scene is either on display or hidden.
  finishTransition(false);
  transition_.cancel();
  // The screens leave as on any switch: hide in both phases (the one on display), then destroy.
  auto loaded = std::move(loaded_);
  // A scene that asks the manager for scenes during this teardown finds nothing loaded.
  loaded_.clear();
  for (auto& [name, entry] : loaded) {
    if (name == current_) {
      entry.scene->hide(Phase::Will);
      entry.scene->hide(Phase::Did);
    }
    entry.scene->destroy();
    // The scene object holds a reference to its view, so it goes before the view does.
    entry.scene.reset();
    entry.view->removeSelf();
  }
}

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
  factories_[name] = std::move(factory);
}

Scene* SceneManager::currentScene() { return loadedScene(current_); }

Scene* SceneManager::loadedScene(const std::string& name) {
  auto it = loaded_.find(name);
  return it == loaded_.end() ? nullptr : it->second.scene.get();
}

std::vector<std::string> SceneManager::loadedNames() const {
  std::vector<std::string> names;
  for (auto& [name, loaded] : loaded_) names.push_back(name);
  return names;
}

void SceneManager::removeHidden() {
  finishTransition();
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    if (it->first == current_) {
      ++it;
      continue;
    }
    Loaded loaded = std::move(it->second);
    it = loaded_.erase(it);
    loaded.scene->destroy();
    loaded.scene.reset();
    loaded.view->removeSelf();
  }
}

void SceneManager::rebuildCurrent() {
  finishTransition();
  auto it = loaded_.find(current_);
  if (it == loaded_.end()) return;
  Loaded old = std::move(it->second);
  loaded_.erase(it);
  const std::any carried = old.scene->carryOver();
  old.scene->hide(Phase::Will);
  old.scene->hide(Phase::Did);
  old.scene->destroy();
  old.scene.reset();
  old.view->removeSelf();

  Group& view = layer_.add<Group>();
  // The lookup cannot fail: current_ is only ever set to a registered name, and factories are
  // never removed.
  auto scene = factories_.at(current_)(view);
  if (!scene) {
    view.removeSelf();
    // With no scene built, nothing is current until the next gotoScene.
    current_.clear();
    return;
  }
  Scene* entering = scene.get();
  loaded_[current_] = Loaded{std::move(scene), &view};
  entering->create(currentParams_);
  entering->show(Phase::Will);
  entering->show(Phase::Did);
  if (carried.has_value()) entering->takeOver(carried);
}

void SceneManager::finishTransition(bool traceScene) {
  if (!fading_) return;
  // Dropped before the scenes are called, so a hide or show that leads back here returns at once.
  fading_ = false;
  transition_.cancel();
  Scene* leaving = loadedScene(leaving_);
  Scene* entering = currentScene();
  if (leaving) {
    leaving->view().setVisible(false);
    leaving->view().setAlpha(1);
    runtime_.cancelTransitions(leaving->view());
    leaving->hide(Phase::Did);
  }
  if (entering) {
    runtime_.cancelTransitions(entering->view());
    entering->view().setAlpha(1);
    entering->show(Phase::Did);
    if (traceScene) runtime_.events().report(SceneShown{current_});
  }
  leaving_.clear();
}

void SceneManager::gotoScene(const std::string& name, GotoOptions options) {
  finishTransition();
  if (name == current_ && currentScene()) return;
  auto factory = factories_.find(name);
  if (factory == factories_.end()) return;

  if (Scene* shown = currentScene()) shown->finishEdits();
  Scene* entering = loadedScene(name);
  if (!entering) {
    Group& view = layer_.add<Group>();
    view.setVisible(false);
    auto scene = factory->second(view);
    // A set-up that yields no scene leaves current_ untouched, so whatever was on display stays
    // there.
    if (!scene) {
      view.removeSelf();
      return;
    }
    entering = scene.get();
    loaded_[name] = Loaded{std::move(scene), &view};
    // A scene that was still loaded skips this and keeps the state it had.
    entering->create(options.params);
  }
  layer_.toFront(&entering->view());

  leaving_ = current_;
  current_ = name;
  // Kept for rebuildCurrent, which passes them to create; a reused scene is not given them here.
  currentParams_ = options.params;
  Scene* leaving = loadedScene(leaving_);
  if (leaving) leaving->hide(Phase::Will);
  entering->view().setAlpha(0);
  entering->view().setVisible(true);
  entering->show(Phase::Will);

  // The cross-fade: both views at once; the second phases run when it is over.
  if (leaving) runtime_.transition(leaving->view(), {.alpha = 0.0}, options.crossFadeMs);
  runtime_.transition(entering->view(), {.alpha = 1.0}, options.crossFadeMs);
  fading_ = true;
  // With the default 250 ms the Did phases follow 250 ms later, or sooner if another call finishes
  // the fade first.
  transition_ = runtime_.after(options.crossFadeMs, [this] { finishTransition(); });
}

}  // namespace veyrol::display
