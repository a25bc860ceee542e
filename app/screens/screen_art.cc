/*
 * Draws the shared lamp with cairo and builds buttons out of pill pictures. Both work only on what
 * the caller passes in.
 */
#include "app/screens/screen_art.h"

#include <algorithm>
#include <cmath>

#include "assets/art/palette.h"

namespace tarvola {

std::shared_ptr<Picture> lampPicture(double size, Color body, Color glow) {
  // The colours are captured by value, because the drawing function is kept by the picture after
  // this call has returned.
  return std::make_shared<Picture>(size, size, [body, glow](cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2;
    // The gradient starts up and left of the centre, at 0.8r and 0.7r, which makes the highlight
    // look lit from above.
    cairo_pattern_t* g = cairo_pattern_create_radial(r * 0.8, r * 0.7, 0, r, r, r);
    cairo_pattern_add_color_stop_rgba(g, 0, glow.r, glow.g, glow.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.75, body.r, body.g, body.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, body.r * 0.5, body.g * 0.5, body.b * 0.5, 1);
    // The outline is 1.5 wide and reaches 0.75 past the path, so a radius of r - 1 keeps it inside
    // the picture.
    cairo_arc(cr, r, r, r - 1, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    art::setColor(cr, Color::rgb(0x000000, 0.5));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  });
}

Button* addFramedButton(DisplayObject& parent, const std::string& name, double x, double y, double w, double h,
                        const std::vector<std::pair<std::string, art::ButtonStyle>>& frames) {
  auto b = std::make_shared<Button>(name, static_cast<int>(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    // Frames count from 1 and the vector from 0, so frames[0] lands on frame 1.
    b->frame(static_cast<int>(i) + 1)->addChild(art::buttonPicture(w, h, frames[i].second, frames[i].first));
  }
  b->x = x;
  b->y = y;
  return parent.addChild(b);
}

}  // namespace tarvola
