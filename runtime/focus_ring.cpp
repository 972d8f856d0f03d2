#include "runtime/focus_ring.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace veyrol::display {

namespace {
constexpr double kRingWidth = 2;
const Color kRingColor{0.1, 0.45, 0.95, 1};

double centreY(const AccessibleElement& e) { return e.frame.y + e.frame.height / 2; }
}  // namespace

void sortInReadingOrder(std::vector<AccessibleElement>& elements) {
  // Two objects share a line when each one's centre lies within the other's height, so a
  // switch and the label beside it count as one line even when their tops differ.
  std::stable_sort(elements.begin(), elements.end(),
                   [](const AccessibleElement& a, const AccessibleElement& b) { return centreY(a) < centreY(b); });
  std::vector<std::vector<AccessibleElement>> lines;
  for (auto& e : elements) {
    if (!lines.empty()) {
      const AccessibleElement& first = lines.back().front();
      if (centreY(e) <= first.frame.y + first.frame.height && centreY(first) >= e.frame.y) {
        lines.back().push_back(std::move(e));
        continue;
      }
    }
    lines.push_back({std::move(e)});
  }
  elements.clear();
  for (auto& line : lines) {
    std::stable_sort(line.begin(), line.end(),
                     [](const AccessibleElement& a, const AccessibleElement& b) { return a.frame.x < b.frame.x; });
    for (auto& e : line) elements.push_back(std::move(e));
  }
}

FocusRing::~FocusRing() {
  if (RectNode* ring = ring_.get()) ring->removeSelf();
}

std::vector<AccessibleElement> FocusRing::order() const {
  // While an alert is open it has the keyboard; nothing beneath takes a press.
  if (!runtime_.alerts().empty()) return {};
  auto all = describeDisplay(runtime_.stage(), {0, 0, runtime_.contentWidth(), runtime_.contentHeight()});
  std::erase_if(all, [](const AccessibleElement& e) { return !isPressable(e.role); });
  sortInReadingOrder(all);
  return all;
}

bool FocusRing::next() { return move(1); }
bool FocusRing::previous() { return move(-1); }

bool FocusRing::move(int step) {
  auto elements = order();
  if (elements.empty()) {
    clear();
    return false;
  }
  const int n = static_cast<int>(elements.size());
  int at = -1;
  if (focused_)
    for (int i = 0; i < n; ++i)
      if (elements[i].sameObject(*focused_)) at = i;
  int to = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  focused_ = elements[to];
  follow();
  return true;
}

std::optional<AccessibleElement> FocusRing::current() const {
  if (!focused_) return std::nullopt;
  for (auto& e : order())
    if (e.sameObject(*focused_)) return e;
  return std::nullopt;
}

bool FocusRing::press() {
  auto element = current();
  if (!element) return false;
  // The press is a touch, which would put the focus away: it stays where it was.
  auto keep = focused_;
  pressElement(runtime_.inputRouter(), *element);
  focused_ = keep;
  follow();
  return true;
}

void FocusRing::clear() {
  focused_.reset();
  if (RectNode* ring = ring_.get()) ring->setVisible(false);
}

void FocusRing::follow() {
  if (!focused_) return;
  auto element = current();
  if (!element) {
    // The object went (its screen was left): the focus starts again from the top.
    clear();
    return;
  }
  focused_ = element;
  Group& stage = runtime_.stage();
  RectNode* ring = ring_.get();
  if (!ring) {
    ring = &stage.add<RectNode>(1, 1, 3);
    ring->setId("focusRing");
    ring->setAnchor(0, 0);
    ring->setFill(Fill::none());
    ring->setStroke(kRingWidth, kRingColor);
    ring_ = ring->refAs<RectNode>();
  }
  const RectF& f = element->frame;
  ring->setPosition(f.x - 1, f.y - 1);
  if (ring->width() != f.width + 2 || ring->height() != f.height + 2) ring->setSize(f.width + 2, f.height + 2);
  ring->setVisible(true);
  if (stage.children().back().get() != ring) stage.toFront(ring);
}

}  // namespace veyrol::display
