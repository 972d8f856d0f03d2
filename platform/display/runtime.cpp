/*
 * Turns time, input and later results into calls on the display tree. Input and results first go
 * through catchUp(), which runs the timers already due, then hold a Handling count so that events
 * nested inside them leave the clock alone, and finish in afterEvent(). That last step drains
 * posted work, destroys removed nodes and calls the after-event listeners, in that order.
 * Transitions are drawn by frame() but completed by a timer. Timer and listener callbacks are
 * copied before they run, since they may remove their own entry.
 */
#include "platform/display/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "platform/display/focus_ring.h"

namespace veyrol::display {

Runtime::Runtime(const platform::Services& services)
    : services_(services),
      sms_(*services.sms, events_),
      context_([display = services.display](const TextStyle& style, std::string_view text, double wrap) {
        return display->measureText(style, text, wrap);
      }),
      metrics_(services.display->metrics()), stage_(std::make_unique<Group>()), now_(services.clock->nowMs()) {
  stage_->setRootContext(&context_);
  fields_ = std::make_unique<FieldRouter>(*services_.input);
  alerts_ = std::make_unique<AlertStack>(events_, *services_.alerts);
  focus_ = std::make_unique<FocusRing>(*this);
  // Callbacks that can outlive the runtime hold a weak pointer to life_ and do nothing once it has
  // expired.
  std::weak_ptr<int> alive = life_;
  services_.alerts->setButtonListener([this, alive](int alertId, int buttonIndex) {
    if (alive.expired()) return;
    deliver([this, alertId, buttonIndex] { alerts_->press(alertId, buttonIndex); });
  });
}

Runtime::~Runtime() {
  // The listener goes first, so no button press arrives while the members below are being taken
  // down.
  services_.alerts->setButtonListener({});
  transitions_.clear();
  focus_.reset();
  alerts_.reset();
  stage_.reset();
  // Nodes still queued are destroyed here, while the field router and the timer and listener maps
  // exist, because their destructors may drop native items or subscriptions.
  context_.flushRemoved();
  fields_.reset();
  timers_.clear();
  frameListeners_.clear();
  afterEventListeners_.clear();
  posted_.clear();
}

// Counts nested events by scope, so the count comes down on early returns too, such as the one in
// touch() for an open alert.
struct Runtime::Handling {
  explicit Handling(Runtime& runtime) : runtime(runtime) { ++runtime.handling_; }
  ~Handling() { --runtime.handling_; }
  Runtime& runtime;
};

void Runtime::catchUp() {
  // An event handled inside another one (a result a timer hands over) happens at that one's time.
  if (handling_ > 0) return;
  const double clockNow = services_.clock->nowMs();
  // A clock reading at or behind now_ is ignored, so the runtime's time does not run backward.
  if (clockNow > now_) advanceTo(clockNow);
}

void Runtime::setMetrics(const platform::DisplayMetrics& metrics) {
  bool sizeChanged = metrics.contentWidth != metrics_.contentWidth || metrics.contentHeight != metrics_.contentHeight;
  // Timers already due run before the new metrics are stored, so they still see the old content
  // size.
  if (sizeChanged && resized_) catchUp();
  Handling handling(*this);
  metrics_ = metrics;
  context_.markChanged();
  if (sizeChanged && resized_) {
    resized_();
    afterEvent();
  }
}

std::uint64_t Runtime::addTimer(double ms, double period, std::function<void()> fn, platform::SubscriptionToken token) {
  std::uint64_t id = nextId_++;
  // Delays count from now_, not from a fresh clock reading: 250 ms asked for at now_ 1000 falls
  // due at 1250. A negative delay counts as 0.
  timers_[id] = Timer{now_ + std::max(0.0, ms), period, std::move(fn), std::move(token)};
  if (workAdded_) workAdded_();
  return id;
}

Subscription Runtime::makeTimer(double ms, double period, std::function<void()> fn) {
  std::uint64_t id = nextId_++;
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    if (!alive.expired()) cancelTimer(id);
  });
  timers_[id] = Timer{now_ + std::max(0.0, ms), period, std::move(fn), token};
  if (workAdded_) workAdded_();
  return std::move(handle);
}

Subscription Runtime::after(double ms, std::function<void()> fn) { return makeTimer(ms, 0, std::move(fn)); }

Subscription Runtime::every(double ms, std::function<void()> fn) {
  // A period of 0 would mean one-shot, so the period is at least 1 ms: every(0) is due at once and
  // then each millisecond.
  return makeTimer(ms, std::max(1.0, ms), std::move(fn));
}

// The queue is drained only in afterEvent(), so a function posted outside an event waits for the
// next one.
void Runtime::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

Subscription Runtime::onFrame(std::function<void()> fn) {
  std::uint64_t id = nextId_++;
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    if (!alive.expired()) frameListeners_.erase(id);
  });
  frameListeners_[id] = FrameListener{std::move(fn), token};
  if (workAdded_) workAdded_();
  return std::move(handle);
}

Subscription Runtime::afterEachEvent(std::function<void()> fn) {
  std::uint64_t id = nextId_++;
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    if (!alive.expired()) afterEventListeners_.erase(id);
  });
  afterEventListeners_[id] = FrameListener{std::move(fn), token};
  return std::move(handle);
}

double Runtime::nextTimerDue() const {
  double due = std::numeric_limits<double>::infinity();
  for (auto& [id, t] : timers_) due = std::min(due, t.due);
  return due;
}

double Runtime::nextOneShotDue() const {
  double due = std::numeric_limits<double>::infinity();
  for (auto& [id, t] : timers_)
    if (t.period <= 0) due = std::min(due, t.due);
  return due;
}

bool Runtime::repeatingTimerFallsBehind(double nowMs) const {
  for (auto& [id, t] : timers_)
    if (t.period > 0 && nowMs - t.due > kCatchUpPeriods * t.period) return true;
  return false;
}

void Runtime::advanceTo(double nowMs) {
  Handling handling(*this);
  for (;;) {
    auto next = timers_.end();
    // Each round looks for the earliest due timer afresh, so timers added by a callback take their
    // turn. The strict comparison leaves ties to the lower id, the timer added first.
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= nowMs && (next == timers_.end() || it->second.due < next->second.due))
        next = it;
    if (next == timers_.end()) break;
    Timer& timer = next->second;
    double firesAt = timer.due;
    // Keep the callable alive while it runs: it may cancel its own timer.
    auto fn = timer.fn;
    if (timer.period > 0) {
      double missed = std::floor((nowMs - timer.due) / timer.period);
      double nextDue = timer.due + timer.period;
      // With period 10, due 100 and nowMs 20105, missed is 2000, so there is one call at 20100 and
      // the next is due at 20110. With nowMs 135, missed is 3 and the loop makes four separate
      // calls, at 100, 110, 120 and 130.
      if (missed > kCatchUpPeriods) {
        // One tick for all it missed, at the last of them; the next one after nowMs.
        firesAt = timer.due + missed * timer.period;
        nextDue = firesAt + timer.period;
        if (nextDue <= nowMs) nextDue = nowMs + timer.period;
      }
      // At times so large that a period is lost in rounding, the next tick is the next
      // representable time: the timer must move on or it would fire for ever.
      if (!(nextDue > timer.due) || (missed > kCatchUpPeriods && !(nextDue > nowMs)))
        nextDue = std::nextafter(std::max(timer.due, nowMs), std::numeric_limits<double>::infinity());
      // The entry is brought up to date before fn() runs. The callback may cancel the timer, so
      // neither the reference nor the iterator is used afterwards.
      timer.due = nextDue;
      // The callback sees its own due time as now(), not the later nowMs, unless now_ is already
      // past it.
      now_ = std::max(now_, std::min(firesAt, nowMs));
    } else {
      now_ = std::max(now_, firesAt);
      // Timers that end a transition carry no token, hence the test.
      if (timer.token) timer.token->finished = true;
      timers_.erase(next);
    }
    fn();
    // Each timer finishes as an event of its own: its posted work and removals are done before the
    // next timer is chosen.
    afterEvent();
  }
  now_ = std::max(now_, nowMs);
  afterEvent();
}

// Maps progress 0..1 to 0..1. At 0.25, OutQuad gives 0.4375 and InOutQuad 0.125.
static double ease(Easing easing, double t) {
  switch (easing) {
    case Easing::Linear: return t;
    case Easing::OutQuad: return t * (2 - t);
    case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
  }
  return t;
}

void Runtime::applyTransition(Transition& t, double time) {
  Node* node = t.node.get();
  if (!node) return;
  // A duration of zero or less counts as finished. Starting at 1000 over 200 ms, time 1050 gives p
  // 0.25; with OutQuad, an x going from 0 to 80 is then at 35.
  double p = t.duration <= 0 ? 1 : std::clamp((time - t.startTime) / t.duration, 0.0, 1.0);
  double e = ease(t.easing, p);
  // Only the properties named in the target are written, so a fade and a move can run on one node
  // side by side.
  if (t.target.x) node->setX(t.fromX + (*t.target.x - t.fromX) * e);
  if (t.target.y) node->setY(t.fromY + (*t.target.y - t.fromY) * e);
  if (t.target.alpha) node->setAlpha(t.fromAlpha + (*t.target.alpha - t.fromAlpha) * e);
}

void Runtime::transition(Node& node, TransitionTarget target, double ms, Easing easing,
                         std::function<void()> onComplete) {
  std::uint64_t id = nextId_++;
  // Start values are taken now, so the path begins where the node stands at this call.
  transitions_.push_back(Transition{node.refAs<Node>(), now_, ms, node.x(), node.y(), node.alpha(),
                                    target, easing, std::move(onComplete), id});
  // The end comes from a timer, so it lands exactly on time whatever the frame rate.
  transitions_.back().endTimer = addTimer(ms, 0, [this, id] {
    auto it = std::find_if(transitions_.begin(), transitions_.end(),
                           [id](const Transition& t) { return t.id == id; });
    if (it == transitions_.end()) return;
    // Moved out and erased before onComplete runs, since that callback may start or cancel
    // transitions and so reshape the vector.
    Transition done = std::move(*it);
    transitions_.erase(it);
    applyTransition(done, done.startTime + done.duration);
    // A node destroyed in the meantime gets no completion call.
    if (done.onComplete && done.node) done.onComplete();
  }, nullptr);
}

void Runtime::cancelTransitions(Node& node) {
  std::erase_if(transitions_, [this, &node](const Transition& t) {
    if (t.node.get() != &node) return false;
    // With its end timer gone, a cancelled transition does not jump to its target or call
    // onComplete. The node stays where the last step put it.
    cancelTimer(t.endTimer);
    return true;
  });
}

void Runtime::frame() {
  Handling handling(*this);
  std::erase_if(transitions_, [](const Transition& t) { return !t.node; });
  // Drawn at now_, which frame() does not move, so the backend has to call advanceTo() first for
  // movement to show.
  for (auto& t : transitions_) applyTransition(t, now_);
  // Listeners may add or remove listeners; run those present at the start that are still there.
  std::vector<std::uint64_t> ids;
  for (auto& [id, listener] : frameListeners_) ids.push_back(id);
  for (auto id : ids) {
    auto it = frameListeners_.find(id);
    if (it == frameListeners_.end()) continue;
    auto fn = it->second.fn;
    fn();
  }
  afterEvent();
}

namespace {
bool takesTouchesAt(const Node& node, double x, double y) {
  if (!node.visible()) return false;
  // Only the node's own alpha counts here, not that of its groups. A fully transparent node takes
  // touches only if it is marked hitTestable.
  if (node.alpha() <= 0 && !node.hitTestable()) return false;
  return node.contentBounds().contains(x, y);
}

void collectHits(const Group& group, double x, double y, std::vector<Node*>& hits) {
  if (!group.visible()) return;
  if (group.clip()) {
    RectF c = *group.clip();
    c.x += group.contentX();
    c.y += group.contentY();
    if (!c.contains(x, y)) return;
  }
  auto& children = group.children();
  // Children are walked last to first, so hits come out topmost first. Only leaves are collected.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Node* child = it->get();
    if (child->kind() == Node::Kind::Group)
      collectHits(*static_cast<Group*>(child), x, y, hits);
    else if (takesTouchesAt(*child, x, y))
      hits.push_back(child);
  }
}
}  // namespace

Node* Runtime::hitTest(double x, double y) const {
  std::vector<Node*> hits;
  collectHits(*stage_, x, y, hits);
  // A group is found through a leaf of its own under the point, by climbing the parents from each
  // leaf to the nearest touch handler.
  for (Node* leaf : hits)
    for (Node* n = leaf; n; n = n->parent())
      if (n->touchHandler()) return n;
  return nullptr;
}

void Runtime::touch(TouchEvent::Phase phase, double x, double y) {
  catchUp();
  Handling handling(*this);
  TouchEvent event;
  event.phase = phase;
  event.x = x;
  event.y = y;
  if (phase == TouchEvent::Phase::Began) {
    touchOwner_ = {};
    // A touch puts the keyboard's focus away, as a pointer does on a desktop.
    focus_->clear();
    // An open alert is modal: nothing beneath it takes the touch, nor the rest of it.
    touchBlocked_ = !alerts_->empty();
    // touchOwner_ was cleared above, so the later phases of this touch find no owner.
    if (touchBlocked_) {
      afterEvent();
      return;
    }
    touchStartX_ = x;
    touchStartY_ = y;
    event.xStart = x;
    event.yStart = y;
    std::vector<Node*> hits;
    collectHits(*stage_, x, y, hits);
    std::set<Node*> asked;
    for (Node* leaf : hits) {
      bool taken = false;
      for (Node* n = leaf; n && !taken; n = n->parent()) {
        // A group with several leaves under the point would be reached once per leaf; the set
        // makes sure its handler is asked once.
        if (!n->touchHandler() || !asked.insert(n).second) continue;
        // The handler may remove its node or replace itself, so it runs from a copy, and the node
        // becomes owner only if the reference still holds.
        auto ref = n->refAs<Node>();
        auto handler = n->touchHandler();
        if (handler(event)) {
          if (ref) touchOwner_ = ref;
          taken = true;
        }
      }
      if (taken) break;
    }
  } else if (Node* owner = touchOwner_.get()) {
    event.xStart = touchStartX_;
    event.yStart = touchStartY_;
    // The owner keeps getting events after the point has left it; this flag tells it whether the
    // point is over it now.
    event.inside = owner->effectivelyVisible() && owner->contentBounds().contains(x, y);
    auto handler = owner->touchHandler();
    // Cleared before the handler runs, so touchOwner() is already null while the end of the touch
    // is handled.
    if (phase != TouchEvent::Phase::Moved) touchOwner_ = {};
    if (handler) handler(event);
  }
  afterEvent();
}

bool Runtime::key(const KeyEvent& event) {
  catchUp();
  Handling handling(*this);
  bool handled = false;
  const bool down = event.phase == KeyEvent::Phase::Down;
  // The release of a back press that closed the keyboard is used up here, so neither an alert nor
  // the key handler sees half a key press.
  if (event.keyName == "back" && !down && backTookKeyboard_) {
    backTookKeyboard_ = false;
    handled = true;
  } else if (event.keyName == "back" && down && alerts_->empty() && fields_->keyboardFocus()) {
    // The keyboard goes first; the field's ended event keeps what was typed.
    fields_->setKeyboardFocus(nullptr);
    backTookKeyboard_ = true;
    handled = true;
  } else if (event.keyName == "focusNext" || event.keyName == "focusPrevious" || event.keyName == "press") {
    if (down) {
      if (event.keyName == "focusNext") handled = focus_->next();
      else if (event.keyName == "focusPrevious") handled = focus_->previous();
      else handled = focus_->press();
    } else {
      handled = focus_->current().has_value();
    }
  } else if (event.keyName == "back" && !alerts_->empty()) {
    // The alert takes the back key as a phone's dialog does; the screens never see it.
    if (event.phase == KeyEvent::Phase::Up) alerts_->backKey();
    handled = true;
  } else if (keyHandler_) {
    handled = keyHandler_(event);
  }
  afterEvent();
  return handled;
}

bool Runtime::scroll(double x, double y, double dy) {
  catchUp();
  Handling handling(*this);
  bool handled = false;
  // While an alert is open nothing scrolls and the answer is false.
  if (alerts_->empty()) {
    std::vector<Node*> hits;
    collectHits(*stage_, x, y, hits);
    std::set<Node*> asked;
    for (Node* leaf : hits) {
      for (Node* n = leaf; n && !handled; n = n->parent()) {
        if (!n->scrollHandler() || !asked.insert(n).second) continue;
        auto handler = n->scrollHandler();
        handled = handler(dy);
      }
      if (handled) break;
    }
  }
  afterEvent();
  return handled;
}

void Runtime::deliver(std::function<void()> handler) {
  catchUp();
  Handling handling(*this);
  // An empty handler still counts as an event: due timers run before it and afterEvent() follows.
  if (handler) handler();
  afterEvent();
}

void Runtime::deliverFieldEvent(platform::NativeTextInput& item, const platform::TextFieldEvent& event) {
  catchUp();
  Handling handling(*this);
  fields_->report(item, event);
  afterEvent();
}

void Runtime::afterEvent() {
  while (!posted_.empty()) {
    // Posted functions may post more; those form the next batch and run within this same loop.
    auto batch = std::move(posted_);
    posted_.clear();
    for (auto& fn : batch) fn();
  }
  // Comes after the posted work, so nodes it removed go now, and before the listeners, which then
  // find references to destroyed nodes empty.
  context_.flushRemoved();
  if (!afterEventListeners_.empty()) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, listener] : afterEventListeners_) ids.push_back(id);
    for (auto id : ids) {
      auto it = afterEventListeners_.find(id);
      if (it == afterEventListeners_.end()) continue;
      auto fn = it->second.fn;
      fn();
    }
  }
  if (focus_) focus_->follow();
  // Called last, when the listeners and the focus have settled, so it sees the final state of the
  // event.
  if (afterEventListener_) afterEventListener_();
}

}  // namespace veyrol::display
