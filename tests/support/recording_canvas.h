#pragma once
// A canvas that notes what it was asked to draw, with the clipping in force for each object, so
// tests can ask what of an object can show in an area.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "display/render.h"

namespace veyrol::platform {
// Failing checks print a rectangle as its numbers.
inline void PrintTo(const RectF& r, std::ostream* os) {
  *os << "{x=" << r.x << " y=" << r.y << " width=" << r.width << " height=" << r.height << "}";
}
}  // namespace veyrol::platform

namespace veyrol::test {

class RecordingCanvas : public display::Canvas {
 public:
  struct Drawn {
    const display::Node* node;
    std::string text;  // a text's own text
    display::RectF box;
    std::optional<display::RectF> clip;  // where it may show at all
    std::vector<display::RectF> keptOut;  // where it may not
  };

  void pushClip(const display::RectF& r) override { stack_.push_back({r, {}}); }
  void pushClipOut(const display::RectF& area) { stack_.push_back({std::nullopt, {area}}); }
  void pushClipOut(const std::vector<display::RectF>& areas) override { stack_.push_back({std::nullopt, areas}); }
  void popClip() override { stack_.pop_back(); }
  void drawRect(const display::RectNode& n, const display::RectF& box, double) override { note(n, "", box); }
  void drawImage(const display::ImageNode& n, const display::RectF& box, double) override { note(n, "", box); }
  void drawText(const display::TextNode& n, const display::RectF& box, double) override { note(n, n.text(), box); }

  const std::vector<Drawn>& drawn() const { return drawn_; }
  // The first text drawn with this text, or nullptr.
  const Drawn* text(const std::string& text) const {
    for (const auto& d : drawn_)
      if (d.text == text) return &d;
    return nullptr;
  }
  const Drawn* node(const display::Node* node) const {
    for (const auto& d : drawn_)
      if (d.node == node) return &d;
    return nullptr;
  }

  // Whether any of the object's box can show inside the area: within its clip and not wholly
  // inside an area kept out.
  static bool showsIn(const Drawn& d, const display::RectF& area) {
    display::RectF part = platform::intersect(d.box, area);
    if (d.clip) part = platform::intersect(part, *d.clip);
    if (!platform::hasArea(part)) return false;
    for (const auto& out : d.keptOut)
      if (platform::intersect(part, out) == part) return false;
    return true;
  }

 private:
  struct Entry {
    std::optional<display::RectF> clip;
    std::vector<display::RectF> keptOut;
  };
  void note(const display::Node& n, std::string text, const display::RectF& box) {
    Drawn d{&n, std::move(text), box, std::nullopt, {}};
    for (const auto& e : stack_) {
      if (e.clip) d.clip = d.clip ? platform::intersect(*d.clip, *e.clip) : *e.clip;
      d.keptOut.insert(d.keptOut.end(), e.keptOut.begin(), e.keptOut.end());
    }
    drawn_.push_back(std::move(d));
  }
  std::vector<Entry> stack_;
  std::vector<Drawn> drawn_;
};

}  // namespace veyrol::test
