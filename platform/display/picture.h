#pragma once
// A Picture is drawn by a Cairo callback into a box of its own coordinates and cached: back-ends
// draw it once into a texture and redraw only after invalidate(), a size change, or a change of
// the scale (or, for a picture that stays turned, the angle) it is shown at. The headless
// back-end never calls the callback; the box still serves layout and hit testing.
//
// The box is (-originX, -originY, width, height) in the picture's coordinates: an origin at the
// centre (originX = width/2) makes a card rotate around its middle.
#include <cairo.h>

#include <functional>

#include "platform/display/object.h"

namespace tarvola {

// Draws into a context whose origin is the box's top-left corner and whose units are the box's
// (the back-end applies the resolution scale before calling).
using PictureDrawer = std::function<void(cairo_t* cr, double width, double height)>;

class Picture : public DisplayObject {
 public:
  Picture(double width, double height, PictureDrawer draw, double originX = 0, double originY = 0);

  double boxWidth() const { return width_; }
  double boxHeight() const { return height_; }
  double originX() const { return originX_; }
  double originY() const { return originY_; }
  // Changes the box and redraws at the new size (sharper than scaling).
  void resize(double width, double height);
  void setOrigin(double originX, double originY);
  void setDrawer(PictureDrawer draw);
  // Forces a redraw at the next frame (the callback reads state that changed).
  void invalidate() { contentChanged(); }
  const PictureDrawer& drawer() const { return draw_; }

  // Extra oversampling on top of the drawn scale. The SDL back-end already rasterises at the
  // scale a picture is shown at (in steps of 1/8), so 1 (the default) is nearly always right.
  double resolution = 1.0;
  // The picture covers its box fully with opaque pixels; back-ends may skip blending.
  bool opaque = false;

  Rect contentBounds() const override { return {-originX_, -originY_, width_, height_}; }

 private:
  double width_, height_, originX_, originY_;
  PictureDrawer draw_;
};

}  // namespace tarvola
