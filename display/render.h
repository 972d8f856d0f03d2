#pragma once
// Drawing the display list. The core walks the tree, works out content positions, opacity and
// clipping, and hands each visible object to a Canvas, which a backend implements.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/node.h"

namespace veyrol::display {

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void pushClip(const RectF& contentRect) = 0;
  // Nothing drawn until the matching popClip shows inside these areas.
  virtual void pushClipOut(const std::vector<RectF>& contentRects) = 0;
  virtual void popClip() = 0;
  virtual void drawRect(const RectNode& rect, const RectF& box, double opacity) = 0;
  virtual void drawImage(const ImageNode& image, const RectF& box, double opacity) = 0;
  virtual void drawText(const TextNode& text, const RectF& box, double opacity) = 0;
};

// Draws the tree and notes where each object was drawn (Node::paintedArea). With an area, only
// objects that reach into it are handed to the canvas (which clips to it itself). Within the
// frame of a native text item (DisplayContext::Cover) nothing drawn after its object shows.
void render(const Group& root, Canvas& canvas);
void render(const Group& root, Canvas& canvas, const RectF& onlyArea);
void render(const Group& root, Canvas& canvas, const RectF* onlyArea);

// Visits the visible objects in drawing order (what scripts "dump").
void forEachVisible(const Group& root, const std::function<void(const Node&)>& visit);

// The file an image is taken from: "@4x" from 3.1 pixels per content unit, "@3x" from 2.5,
// "@2x" from 1.5, else the plain file; a variant that does not exist falls back to the next
// smaller one.
std::string imageVariant(const std::string& asset, double pixelsPerUnit,
                         const std::function<bool(const std::string&)>& exists);

}  // namespace veyrol::display
