#pragma once
// Timed movement and fades of objects. Each frame moves them along; the end comes from a timer,
// so the target is reached exactly when the time is up, whatever the frame rate.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "display/node.h"
#include "runtime/scheduler.h"

namespace veyrol::display {

struct TransitionTarget {
  std::optional<double> x = std::nullopt, y = std::nullopt, alpha = std::nullopt;
};

enum class Easing { Linear, OutQuad, InOutQuad };

class Animator {
 public:
  // The scheduler must outlive the animator.
  explicit Animator(Scheduler& scheduler) : scheduler_(scheduler) {}
  ~Animator();
  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

  // Moves or fades an object over ms; onComplete runs at the end unless the object went.
  void transition(Node& node, TransitionTarget target, double ms, Easing easing = Easing::Linear,
                  std::function<void()> onComplete = {});
  void cancelTransitions(Node& node);
  bool hasWork() const { return !transitions_.empty(); }
  // One frame: every object in motion where it is at the scheduler's time.
  void frame();

 private:
  struct Transition {
    NodeRef<Node> node;
    double startTime, duration;
    double fromX, fromY, fromAlpha;
    TransitionTarget target;
    Easing easing;
    std::function<void()> onComplete;
    std::uint64_t id;
    std::uint64_t endTimer = 0;
  };
  static void apply(Transition& t, double time);
  void finish(std::uint64_t id);

  Scheduler& scheduler_;
  std::vector<Transition> transitions_;
  std::uint64_t nextId_ = 1;
};

}  // namespace veyrol::display
