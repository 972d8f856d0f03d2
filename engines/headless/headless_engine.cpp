#include "engines/headless/headless_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veyrol::headless {

using namespace veyrol::platform;

HeadlessEngine::HeadlessEngine(HeadlessConfig config)
    : config_(std::move(config)), clock_(config_.clockAtLaunch), files_(config_.documentsDirectory, config_.assetDirectory),
      display_(config_.contentWidth, config_.contentHeight, config_.pixelsPerUnit), sms_(config_.smsAvailable),
      facts_(config_.platformName, config_.buildText), effects_(files_, console_),
      maps_(config_.mapAvailable) {
  services_.clock = &clock_;
  services_.console = &console_;
  services_.files = &files_;
  services_.display = &display_;
  services_.alerts = &alerts_;
  services_.sms = &sms_;
  services_.input = &input_;
  services_.facts = &facts_;
  services_.lifecycle = &lifecycle_;
  services_.location = &location_;
  services_.geocoder = &geocoder_;
  services_.maps = &maps_;
  services_.effects = &effects_;
}

void HeadlessEngine::attach(display::Runtime& runtime) {
  input_.attach(&runtime);
  geocoder_.attach(&runtime);
  sms_.attach(&runtime);
  maps_.attach(&runtime);
}

namespace {

// The frame after `frame` on the grid, or the first representable time after `now` when the
// interval is lost in rounding (waits of astronomic length).
double frameAfter(double frame, double now) {
  double next = frame + display::kFrameIntervalMs;
  if (next > now) return next;
  return std::nextafter(now, std::numeric_limits<double>::infinity());
}

// The last frame on the grid from `frame` at or before `until`.
double lastFrameBefore(double frame, double until) {
  if (!(until > frame)) return frame;
  double frames = std::floor((until - frame) / display::kFrameIntervalMs);
  return frames > 0 ? frame + frames * display::kFrameIntervalMs : frame;
}

}  // namespace

void HeadlessEngine::advance(display::Runtime& runtime, double ms) {
  const double target = clock_.nowMs() + std::max(0.0, ms);
  // Frames drawn since the last one-shot timer: past a thousand of them (some 17 s) nothing
  // settles any more (transitions last well under a second), so frames then only keep listeners
  // like a native item's anchor in place, and one before each timer does that as well.
  int framesSinceOneShot = 0;
  for (;;) {
    input_.deliverPending();
    const double now = clock_.nowMs();
    const bool framesIdle =
        !runtime.hasFrameWork() || framesSinceOneShot >= static_cast<int>(display::Runtime::kCatchUpPeriods);
    if (framesIdle) {
      nextFrame_ = lastFrameBefore(nextFrame_, std::min(runtime.nextTimerDue(), target));
      // A repeating timer (a clock) that would tick more than a thousand times before the next
      // one-shot timer or the end of the wait: one jump, the timer catching up at once.
      double jumpTo = std::min(runtime.nextOneShotDue(), target);
      if (jumpTo > now && runtime.repeatingTimerFallsBehind(jumpTo)) {
        clock_.setNow(jumpTo);
        runtime.advanceTo(jumpTo);
        nextFrame_ = lastFrameBefore(nextFrame_, jumpTo);
        if (nextFrame_ < jumpTo) nextFrame_ = frameAfter(nextFrame_, jumpTo);
        continue;
      }
    }
    double next = std::min(nextFrame_, runtime.nextTimerDue());
    if (next > target) break;
    clock_.setNow(std::max(now, next));
    if (runtime.nextOneShotDue() <= clock_.nowMs()) framesSinceOneShot = 0;
    runtime.advanceTo(clock_.nowMs());
    if (nextFrame_ <= clock_.nowMs()) {
      runtime.frame();
      ++framesSinceOneShot;
      nextFrame_ = frameAfter(nextFrame_, clock_.nowMs());
    }
  }
  clock_.setNow(target);
  runtime.advanceTo(target);
  input_.deliverPending();
}

}  // namespace veyrol::headless
