/*
 * Stores a picture's box and drawing callback without running the callback. Changes to size or
 * drawer go through contentChanged(), whose version number tells back-ends that a cached texture
 * is stale.
 */
#include "platform/display/picture.h"

#include <algorithm>
#include <cmath>

namespace tarvola {

namespace {
// Sizes and origins from callers may be anything; keep them finite (and sizes non-negative).
double size(double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; }
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

// A NaN or infinite size becomes 0, which makes contentBounds() empty, so the box takes no
// touches.
Picture::Picture(double width, double height, PictureDrawer draw, double originX, double originY)
    : width_(size(width)),
      height_(size(height)),
      originX_(finite(originX)),
      originY_(finite(originY)),
      draw_(std::move(draw)) {}

void Picture::resize(double width, double height) {
  width_ = size(width);
  height_ = size(height);
  contentChanged();
}

void Picture::setOrigin(double originX, double originY) {
  originX_ = finite(originX);
  originY_ = finite(originY);
}

void Picture::setDrawer(PictureDrawer draw) {
  draw_ = std::move(draw);
  contentChanged();
}

}  // namespace tarvola
