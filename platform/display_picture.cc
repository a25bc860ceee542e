/*
 * Keeps a picture's size, origin and drawer. Negative sizes are raised to zero, and a new size or
 * drawer is announced through contentChanged(), while a new origin is only stored.
 */
#include "platform/display_picture.h"

#include <algorithm>

namespace tarvola {

Picture::Picture(double width, double height, PictureDrawer draw, double originX, double originY)
    : width_(std::max(width, 0.0)),
      height_(std::max(height, 0.0)),
      originX_(originX),
      originY_(originY),
      draw_(std::move(draw)) {}

void Picture::resize(double width, double height) {
  width_ = std::max(width, 0.0);
  height_ = std::max(height, 0.0);
  contentChanged();
}

void Picture::setOrigin(double originX, double originY) {
  originX_ = originX;
  originY_ = originY;
}

void Picture::setDrawer(PictureDrawer draw) {
  draw_ = std::move(draw);
  contentChanged();
}

}  // namespace tarvola
