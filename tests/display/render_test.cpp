// Drawing the display list: what a plain opaque rectangle covering the whole area hides (the
// splash over the screens built beneath it) is not drawn at all, though it counts as painted
// where it is; anything that lets it show through keeps it drawn.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/node.h"
#include "display/render.h"
#include "tests/support/recording_canvas.h"

namespace {
using namespace veyrol;
using display::Group;
using display::ImageNode;
using display::RectNode;
using display::TextNode;

// Each case draws one small stage onto a recording canvas: a rectangle and an image, then a group
// holding the cover, then a text. The case's function changes the cover or its group before the
// drawing, and the canvas is then asked which nodes reached it. Only a cover that is opaque,
// plain, visible, unclipped and as large as the area may make the two nodes beneath it disappear.
struct CoverCase {
  const char* name;
  std::function<void(Group& holder, RectNode& cover)> shape;
  bool hides;
  // When false, render gets no area, so there is nothing the cover could be measured against and
  // the nodes beneath stay drawn.
  bool withArea = true;
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class CoverTest : public testing::TestWithParam<CoverCase> {};

TEST_P(CoverTest, WhatAnOpaqueCoverHidesIsNotDrawn) {
  const CoverCase& c = GetParam();
  Group stage;
  auto& below = stage.add<RectNode>(40, 40);
  // With the anchor at the top left corner, the position and size give the painted rectangle
  // checked at the end: 10, 10, 40, 40.
  below.setAnchor(0, 0);
  below.setPosition(10, 10);
  below.setFillColor({1, 0, 0, 1});
  auto& icon = stage.add<ImageNode>("icon.png", 20, 20);
  icon.setPosition(50, 50);
  auto& holder = stage.add<Group>();
  auto& cover = holder.add<RectNode>(100, 100);
  cover.setAnchor(0, 0);
  cover.setFillColor({1, 1, 1, 1});
  // Runs after the defaults are set, so a case states only how it departs from an opaque white
  // cover of exactly 100 x 100.
  c.shape(holder, cover);
  auto& above = stage.add<TextNode>("above", platform::TextStyle{"HelveticaNeue", 12});
  above.setPosition(50, 50);

  test::RecordingCanvas canvas;
  if (c.withArea)
    display::render(stage, canvas, {0, 0, 100, 100});
  else
    display::render(stage, canvas);
  // Comparing the two truth values checks both directions: a node must be missing when the cover
  // hides it and present when it does not.
  EXPECT_EQ(canvas.node(&below) == nullptr, c.hides);
  EXPECT_EQ(canvas.node(&icon) == nullptr, c.hides);
  EXPECT_NE(canvas.text("above"), nullptr) << "what is drawn after the cover is drawn";
  EXPECT_EQ(below.paintedArea(), (platform::RectF{10, 10, 40, 40})) << "counted as painted either way";
}

INSTANTIATE_TEST_SUITE_P(
    Covers, CoverTest,
    testing::Values(
        CoverCase{"OpaqueOverTheWholeArea", [](Group&, RectNode&) {}, true},
        CoverCase{"LargerThanTheArea",
                  [](Group&, RectNode& r) {
                    r.setSize(300, 300);
                    // From -100 to 200 on both axes, which still contains the area's 0 to 100.
                    r.setPosition(-100, -100);
                  },
                  true},
        CoverCase{"NotAllOfTheArea", [](Group&, RectNode& r) { r.setSize(100, 60); }, false},
        CoverCase{"TranslucentFill", [](Group&, RectNode& r) { r.setFillColor({1, 1, 1, 0.5}); }, false},
        CoverCase{"TranslucentNode", [](Group&, RectNode& r) { r.setAlpha(0.5); }, false},
        CoverCase{"InATranslucentGroup", [](Group& g, RectNode&) { g.setAlpha(0.5); }, false},
        CoverCase{"InAClippedGroup", [](Group& g, RectNode&) { g.setClip(platform::RectF{0, 0, 50, 50}); }, false},
        CoverCase{"Hidden", [](Group&, RectNode& r) { r.setVisible(false); }, false},
        CoverCase{"GradientFill",
                  [](Group&, RectNode& r) {
                    // Both colours have full alpha, so it is the gradient itself, not
                    // translucency, that rules this cover out.
                    r.setFill(display::Fill::linear({1, 1, 1, 1}, {0, 0, 0, 1}));
                  },
                  false},
        CoverCase{"NoFill", [](Group&, RectNode& r) { r.setFill(display::Fill{}); }, false},
        CoverCase{"DrawnWithoutAnArea", [](Group&, RectNode&) {}, false, false}),
    [](const testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

}  // namespace
