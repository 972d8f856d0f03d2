#include "runtime/focus_ring.h"

#include <algorithm>

#include "runtime/runtime.h"
#include "services/native_input.h"

namespace veyrol::display {

namespace {
constexpr double kRingWidth = 2;
// Two tones, a dark blue ring on a white one a unit wider on each side: 11:1 between them, so on
// any background, outside the object or inside it, one of the two stands out by at least 3.3:1
// (a single blue vanished on the selected segment's).
const Color kRingColor{13 / 255.0, 51 / 255.0, 140 / 255.0, 1};
const Color kHaloColor{1, 1, 1, 1};
constexpr double kHaloWidth = kRingWidth + 2;

// A ring around the box, kept whole on the screen: its stroke, half outside its box, never runs
// past an edge (the tab bar's tabs end at the bottom one).
void placeRing(RectNode& ring, RectF box, double screenWidth, double screenHeight) {
  const double m = ring.strokeWidth() / 2;
  const double left = std::max(box.x, m), top = std::max(box.y, m);
  const double right = std::min(box.x + box.width, screenWidth - m);
  const double bottom = std::min(box.y + box.height, screenHeight - m);
  ring.setPosition(left, top);
  if (ring.width() != right - left || ring.height() != bottom - top) ring.setSize(right - left, bottom - top);
  ring.setVisible(true);
}

NodeRef<RectNode> addRing(Group& stage, const char* id, double width, const Color& color) {
  RectNode& ring = stage.add<RectNode>(1, 1, 3);
  ring.setId(id);
  ring.setAnchor(0, 0);
  ring.setFill(Fill::none());
  ring.setStroke(width, color);
  ring.setOverCovers(true);
  return ring.refAs<RectNode>();
}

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
  if (RectNode* halo = halo_.get()) halo->removeSelf();
}

namespace {
// A button of the alert on top, as the keyboard knows it.
AccessibleElement alertButton(const platform::AlertContent& alert, int index) {
  AccessibleElement e;
  e.role = AccessibleRole::Button;
  e.name = alert.buttons[static_cast<std::size_t>(index)];
  e.part = index;
  return e;
}
}  // namespace

std::vector<AccessibleElement> FocusRing::order() const {
  // While an alert is open it has the keyboard: its buttons, and nothing beneath.
  if (const platform::AlertContent* alert = runtime_.alerts().top()) {
    std::vector<AccessibleElement> buttons;
    for (int i = 0; i < static_cast<int>(alert->buttons.size()); ++i) buttons.push_back(alertButton(*alert, i));
    return buttons;
  }
  const RectF screen{0, 0, runtime_.contentWidth(), runtime_.contentHeight()};
  auto all = describeDisplay(runtime_.stage(), screen);
  std::erase_if(all, [](const AccessibleElement& e) { return !isPressable(e.role); });
  // The native fields and boxes on display take the keyboard where they lie.
  for (platform::NativeTextInput* input : runtime_.fields().inputs()) {
    if (!input->visible()) continue;
    const RectF frame = intersect(input->frame(), screen);
    if (frame.width <= 0 || frame.height <= 0) continue;
    AccessibleElement e;
    e.role = AccessibleRole::Field;
    e.name = input->id();
    e.frame = frame;
    e.field = input;
    all.push_back(std::move(e));
  }
  sortInReadingOrder(all);
  return all;
}

namespace {
// The parts of one widget that the arrows move among: a tab bar's tabs, a selector's segments.
bool isGroupPart(const AccessibleElement& e) {
  return e.role == AccessibleRole::PageTab || e.role == AccessibleRole::RadioButton;
}
bool chosen(const AccessibleElement& e) { return e.selected || e.checked; }
}  // namespace

std::vector<AccessibleElement> FocusRing::tabStops() const {
  // A group is one stop: the part with the focus, else the one chosen, else its first.
  auto all = order();
  std::vector<AccessibleElement> stops;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const AccessibleElement& e = all[i];
    if (!isGroupPart(e)) {
      stops.push_back(e);
      continue;
    }
    const Node* owner = e.owner.get();
    bool first = true;
    for (std::size_t j = 0; j < i && first; ++j) first = all[j].owner.get() != owner;
    if (!first) continue;
    const AccessibleElement* pick = &e;
    bool focusedHere = false;
    for (const auto& p : all) {
      if (p.owner.get() != owner) continue;
      if (focused_ && p.sameObject(*focused_)) {
        pick = &p;
        focusedHere = true;
      } else if (!focusedHere && chosen(p) && !chosen(*pick)) {
        pick = &p;
      }
    }
    stops.push_back(*pick);
  }
  return stops;
}

bool FocusRing::next() { return move(1); }
bool FocusRing::previous() { return move(-1); }

bool FocusRing::move(int step) {
  if (!runtime_.alerts().empty()) {
    runtime_.alerts().moveFocus(step, true);
    follow();
    return true;
  }
  auto elements = tabStops();
  if (elements.empty()) {
    clear();
    return false;
  }
  const int n = static_cast<int>(elements.size());
  int at = -1;
  if (focused_)
    for (int i = 0; i < n; ++i)
      if (elements[i].sameObject(*focused_)) at = i;
  // A field that took the keyboard by a touch is where Tab goes on from.
  if (platform::NativeItem* typing = runtime_.fields().keyboardFocus(); at < 0 && typing)
    for (int i = 0; i < n; ++i)
      if (elements[i].field == typing) at = i;
  int to = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  focused_ = elements[to];
  keyboardToFocus();
  follow();
  return true;
}

void FocusRing::keyboardToFocus() {
  // A field with the focus edits, as a touch on it would; leaving it ends its editing as
  // leaving it by touch does (the field router keeps the one order of ended and began).
  FieldRouter& fields = runtime_.fields();
  platform::NativeItem* typing = fields.keyboardFocus();
  platform::NativeItem* wanted = focused_ ? focused_->field : nullptr;
  if (wanted != typing) fields.setKeyboardFocus(wanted);
}

bool FocusRing::moveWithinGroup(int step) {
  if (!runtime_.alerts().empty()) {
    runtime_.alerts().moveFocus(step, false);
    follow();
    return true;
  }
  auto element = current();
  if (!element) return false;
  // The group is the widget's parts (a tab bar's tabs, a selector's segments), in focus order;
  // the ends stop the move.
  std::vector<AccessibleElement> group;
  for (auto& e : order())
    if (e.owner.get() == element->owner.get()) group.push_back(std::move(e));
  if (group.size() < 2) return false;
  int at = 0;
  for (int i = 0; i < static_cast<int>(group.size()); ++i)
    if (group[i].sameObject(*element)) at = i;
  const int to = std::clamp(at + step, 0, static_cast<int>(group.size()) - 1);
  focused_ = group[to];
  follow();
  return true;
}

bool FocusRing::step(PartStep step) {
  if (!runtime_.alerts().empty()) return false;
  auto element = current();
  Node* owner = element ? element->owner.get() : nullptr;
  if (!owner) return false;
  const int to = owner->stepToPart(element->part, step);
  if (to < 0) return false;
  focused_->part = to;
  follow();
  return true;
}

std::optional<AccessibleElement> FocusRing::current() const {
  if (const platform::AlertContent* alert = runtime_.alerts().top()) {
    const int focused = runtime_.alerts().focusedButton();
    if (focused < 0) return std::nullopt;
    return alertButton(*alert, focused);
  }
  if (!focused_) return std::nullopt;
  for (auto& e : order())
    if (e.sameObject(*focused_)) return e;
  return std::nullopt;
}

bool FocusRing::press() {
  if (!runtime_.alerts().empty()) return runtime_.alerts().pressFocused();
  auto element = current();
  if (!element) return false;
  if (element->field) {
    runtime_.fields().setKeyboardFocus(element->field);
    return true;
  }
  // The press is a touch, which would put the focus away: it stays where it was.
  auto keep = focused_;
  auto seen = seen_;
  pressElement(runtime_.inputRouter(), *element);
  focused_ = keep;
  seen_ = std::move(seen);
  follow();
  return true;
}

std::optional<AccessibleElement> FocusRing::replacement(const std::vector<AccessibleElement>& elements) const {
  // The object went while it had the focus (a button that gives way to another, a screen
  // rebuilt): the focus stays on the object now in its place, else on one of the same role and
  // name, else on one of its role that came as it went ("Less.." for "More.."), else on the
  // screen's first control; never on nothing.
  if (elements.empty()) return std::nullopt;
  const RectF& was = focused_->frame;
  const double cx = was.x + was.width / 2, cy = was.y + was.height / 2;
  for (auto& e : elements)
    if (e.role == focused_->role && e.frame.contains(cx, cy)) return e;
  for (auto& e : elements)
    if (e.role == focused_->role && e.name == focused_->name) return e;
  for (auto& e : elements)
    if (e.role == focused_->role &&
        std::none_of(seen_.begin(), seen_.end(), [&e](const AccessibleElement& s) { return s.sameObject(e); }))
      return e;
  // A field taken this way would not edit: the first control that is not one.
  for (auto& e : elements)
    if (!e.field) return e;
  return elements.front();
}

void FocusRing::hideRing() {
  if (RectNode* ring = ring_.get()) ring->setVisible(false);
  if (RectNode* halo = halo_.get()) halo->setVisible(false);
}

void FocusRing::clear() {
  focused_.reset();
  seen_.clear();
  hideRing();
}

void FocusRing::follow() {
  if (!runtime_.alerts().empty()) {
    // The alert shows its own focus; the screen's focus waits beneath it.
    hideRing();
    return;
  }
  if (!focused_) return;
  auto elements = order();
  std::optional<AccessibleElement> element;
  for (auto& e : elements)
    if (e.sameObject(*focused_)) element = e;
  if (!element) element = replacement(elements);
  seen_ = std::move(elements);
  if (!element) {
    // Nothing on display takes the focus.
    clear();
    return;
  }
  if (!element->sameObject(*focused_)) ++moved_;
  focused_ = element;
  Group& stage = runtime_.stage();
  if (!ring_) ring_ = addRing(stage, "focusRing", kRingWidth, kRingColor);
  if (!halo_) halo_ = addRing(stage, "focusRingHalo", kHaloWidth, kHaloColor);
  RectNode* ring = ring_.get();
  RectNode* halo = halo_.get();
  const RectF& f = element->frame;
  const double w = runtime_.contentWidth(), h = runtime_.contentHeight();
  const RectF box{f.x - 1, f.y - 1, f.width + 2, f.height + 2};
  placeRing(*ring, box, w, h);
  placeRing(*halo, box, w, h);
  if (stage.children().back().get() != ring) {
    stage.toFront(halo);
    stage.toFront(ring);
  }
}

}  // namespace veyrol::display
