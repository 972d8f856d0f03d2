/*
 * Moves and fades nodes by computing each value afresh from the start values saved when the
 * transition began, so skipped frames add no drift. Frames draw the positions in between, while a
 * scheduler timer per transition applies the final one and runs the callback. The two meet in the
 * transition list, where an id links a timer to its entry.
 */
#include "runtime/animator.h"

#include <algorithm>

namespace veyrol::display {

namespace {
double ease(Easing easing, double t) {
  switch (easing) {
    case Easing::Linear: return t;
    case Easing::OutQuad: return t * (2 - t);
    case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
  }
  return t;
}
}  // namespace

// The timers capture this, so none may be left to fire after the animator is gone.
Animator::~Animator() {
  for (auto& t : transitions_) scheduler_.cancelTimer(t.endTimer);
}

void Animator::apply(Transition& t, double time) {
  Node* node = t.node.get();
  if (!node) return;
  // A zero duration counts as complete, which also avoids dividing by it; late frames are held at
  // 1.
  double p = t.duration <= 0 ? 1 : std::clamp((time - t.startTime) / t.duration, 0.0, 1.0);
  double e = ease(t.easing, p);
  // From 10 to 30 with OutQuad, half the time gives 0.75 of the way: 25.
  if (t.target.x) node->setX(t.fromX + (*t.target.x - t.fromX) * e);
  if (t.target.y) node->setY(t.fromY + (*t.target.y - t.fromY) * e);
  if (t.target.alpha) node->setAlpha(t.fromAlpha + (*t.target.alpha - t.fromAlpha) * e);
}

void Animator::transition(Node& node, TransitionTarget target, double ms, Easing easing,
                          std::function<void()> onComplete) {
  std::uint64_t id = nextId_++;
  transitions_.push_back(Transition{node.refAs<Node>(), scheduler_.now(), ms, node.x(), node.y(), node.alpha(),
                                    target, easing, std::move(onComplete), id});
  transitions_.back().endTimer = scheduler_.addTimer(ms, [this, id] { finish(id); });
}

void Animator::finish(std::uint64_t id) {
  auto it = std::find_if(transitions_.begin(), transitions_.end(), [id](const Transition& t) { return t.id == id; });
  if (it == transitions_.end()) return;
  Transition done = std::move(*it);
  // Erased before the callback, which may start or cancel transitions and so change the list.
  transitions_.erase(it);
  apply(done, done.startTime + done.duration);
  if (done.onComplete && done.node) done.onComplete();
}

void Animator::cancelTransitions(Node& node) {
  // A cancelled transition leaves the node where it last stood and never runs its onComplete.
  std::erase_if(transitions_, [this, &node](const Transition& t) {
    if (t.node.get() != &node) return false;
    scheduler_.cancelTimer(t.endTimer);
    return true;
  });
}

void Animator::frame() {
  // The timers of these entries stay pending; finish later finds no such id and returns.
  std::erase_if(transitions_, [](const Transition& t) { return !t.node; });
  for (auto& t : transitions_) apply(t, scheduler_.now());
}

}  // namespace veyrol::display
