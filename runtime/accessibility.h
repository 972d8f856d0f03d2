#pragma once
// What a screen reader and the keyboard know of the display list: each object the owner can
// read or press, with its role, name, state and on-screen frame, in drawing order. Engines
// expose this through their own accessibility interfaces; the keyboard's focus order is built
// from it too. A press works like a touch on the object's frame.

#include <vector>

#include "display/accessible_role.h"
#include "display/node.h"

namespace veyrol::platform {
class NativeItem;
}

namespace veyrol::display {

class InputRouter;

// A part as found on the stage: the widget it belongs to, the frame cut to what is on screen.
struct AccessibleElement : AccessiblePart {
  NodeRef<Node> owner;
  // A native text field or box that the keyboard's focus reaches (it has no display object).
  platform::NativeItem* field = nullptr;
  bool sameObject(const AccessibleElement& other) const {
    if (field || other.field) return field == other.field;
    return owner.get() && owner.get() == other.owner.get() && part == other.part;
  }
};

// Every visible object that describes itself, in drawing order; frames are cut by the clips
// above them and by the screen, and objects left with no area on screen are left out.
std::vector<AccessibleElement> describeDisplay(const Group& root, const RectF& screen);

// Presses the element as a touch does: a touch that begins and ends at the centre of its frame.
void pressElement(InputRouter& input, const AccessibleElement& element);

// The topmost visible text at a point, where its clips let it show, that runs past the screen's
// edge or its clip (a long title, a long row): its whole text, for a tooltip; nullptr when the
// text there shows whole.
const TextNode* cutTextAt(const Group& root, double x, double y, const RectF& screen);

}  // namespace veyrol::display
