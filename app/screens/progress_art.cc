/*
 * Draws the wheel, medals, badges and bars as Pictures whose drawing functions run cairo commands
 * on request. Sizes are fractions of the given radius or box, so the art scales without other
 * changes. The wheel, its sector lights and its rays share one angle convention, degrees clockwise
 * from the top, converted by fromTop(). The metal palette and radialFill() give the shaded discs
 * their look. Because radialFill() keeps the current path, a caller has to stroke it or clear it
 * before drawing the next shape.
 */
#include "app/screens/progress_art.h"

#include <cmath>
#include <string>

#include "assets/art/art.h"
#include "assets/art/palette.h"
#include "game/rules/wheel.h"
#include "platform/display/text.h"

namespace tarvola::progress_art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle (cairo: radians from the x axis, clockwise on screen) of a direction given in degrees
// clockwise from the top.
double fromTop(double degrees) { return (degrees - 90) * kPi / 180; }

// Three shades of one material: radialFill() runs from light through mid to dark, and the outlines
// of badges and medals take dark.
struct Metal {
  Color light, mid, dark;
};
Metal metalOf(int level) {
  switch (level) {
    case 1: return {Color::rgb(0xf3c9a0), Color::rgb(0xc07a3e), Color::rgb(0x7a4418)};  // bronze
    case 2: return {Color::rgb(0xffffff), Color::rgb(0xc3c9d1), Color::rgb(0x7b838e)};  // silver
    case 3: return {art::kGoldLight, art::kGold, art::kGoldDark};                        // gold
    case 4: return {Color::rgb(0xe6fbff), Color::rgb(0x62d3f0), Color::rgb(0x1f6f9c)};  // diamond
  }
  // A level outside 1 to 4 gets grey. levelBarPicture(0, ...) relies on this for the empty track
  // of a progress bar.
  return {Color::rgb(0x8a948f), Color::rgb(0x5d6762), Color::rgb(0x3a423e)};
}

// Fills the current path, which the caller must have set, with a highlight shifted up and to the
// left. For r = 100 around (0, 0) the bright circle has its centre at (-35, -40) and a radius of
// 10, so it lies inside the outer circle.
void radialFill(cairo_t* cr, double cx, double cy, double r, const Metal& m) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, m.light.r, m.light.g, m.light.b);
  cairo_pattern_add_color_stop_rgb(g, 0.55, m.mid.r, m.mid.g, m.mid.b);
  cairo_pattern_add_color_stop_rgb(g, 1, m.dark.r, m.dark.g, m.dark.b);
  cairo_set_source(cr, g);
  // The path is kept so that the caller can outline the same shape; one that does not stroke it
  // must call cairo_new_path().
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
}

// Ten corners 36 degrees apart, even ones on the outer radius and odd ones on the inner, make a
// five-pointed star. Corner 0 is at the top, at (cx, cy - outer). The path is left for the caller
// to fill or stroke.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = fromTop(i * 36.0);
    if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// The sector colours: the big prizes stand out, the 10s alternate.
Color sectorColour(int sector) {
  switch (rules::premioSettore(sector)) {
    case 100: return art::kRed;
    case 75: return art::kBlue;
    case 50: return Color::rgb(0x7b3fa6);
    case 25: return Color::rgb(0xd9731f);
  }
  // Among the sectors without a case above, 1 and 5 get the first colour and the others the
  // second.
  return sector % 4 == 1 ? art::kFelt : art::kFeltLight;
}

}  // namespace

std::shared_ptr<Picture> wheelPicture(double radius) {
  const double size = radius * 2;
  // The radius is captured by value because the function is kept in the Picture and can run after
  // wheelPicture() has returned. The last two arguments put the origin at the centre, so a
  // rotation turns the wheel on its hub.
  return std::make_shared<Picture>(size, size, [radius](cairo_t* cr, double, double) {
    const double c = radius;
    // The rim: dark wood with gold studs.
    cairo_arc(cr, c, c, radius, 0, 2 * kPi);
    radialFill(cr, c, c, radius, {Color::rgb(0x6b4424), Color::rgb(0x4a2c15), Color::rgb(0x2a170a)});
    // radialFill() left the rim's circle in the path; without this the first sector's fill would
    // cover the whole disc again.
    cairo_new_path(cr);
    const double inner = radius * 0.88;
    for (int k = 0; k < 8; ++k) {
      cairo_move_to(cr, c, c);
      // With the current point at the centre, cairo adds a line from there to the start of the
      // arc, and closing the path completes the wedge. Sector 0 spans -22.5 to 22.5 degrees around
      // the top; sector 2 spans 67.5 to 112.5, on the right.
      cairo_arc(cr, c, c, inner, fromTop(45 * k - 22.5), fromTop(45 * k + 22.5));
      cairo_close_path(cr);
      const Color col = sectorColour(k);
      cairo_pattern_t* g = cairo_pattern_create_radial(c, c, inner * 0.2, c, c, inner);
      cairo_pattern_add_color_stop_rgb(g, 0, col.r * 0.8, col.g * 0.8, col.b * 0.8);
      cairo_pattern_add_color_stop_rgb(g, 0.7, col.r, col.g, col.b);
      // Brightening can take a channel past the top of its range, for example 0.9 * 1.25 = 1.125,
      // so each one is capped at 1.
      cairo_pattern_add_color_stop_rgb(g, 1, std::min(1.0, col.r * 1.25), std::min(1.0, col.g * 1.25),
                                       std::min(1.0, col.b * 1.25));
      cairo_set_source(cr, g);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(g);
      art::setColor(cr, art::kGoldLight);
      cairo_set_line_width(cr, radius * 0.012);
      // Stroking also clears the path, so the next sector begins with an empty one.
      cairo_stroke(cr);
    }
    // The prizes, along each sector's middle, reading outwards.
    for (int k = 0; k < 8; ++k) {
      cairo_save(cr);
      cairo_translate(cr, c, c);
      // The number is drawn straight above the centre and the rotation carries it to its sector,
      // so the plain angle is used here and not fromTop(). The save and restore around it keep the
      // rotations from adding up.
      cairo_rotate(cr, 45 * k * kPi / 180);
      const std::string prize = std::to_string(rules::premioSettore(k));
      // Prizes of three digits get a smaller font to fit the wedge: at radius 220, "100" is drawn
      // at 37.4 and "75" at 44.
      const double fs = radius * (prize.size() > 2 ? 0.17 : 0.2);
      // The dark copy comes first, 1.5 to the right and below, and serves as the shadow of the
      // number drawn over it.
      art::drawCenteredText(cr, prize, kFontBebas, fs, false, 1.5, -inner * 0.66 + 1.5, Color::rgb(0x000000, 0.45));
      art::drawCenteredText(cr, prize, kFontBebas, fs, false, 0, -inner * 0.66, art::kCream);
      // A small coin under the number.
      cairo_arc(cr, 0, -inner * 0.42, radius * 0.045, 0, 2 * kPi);
      radialFill(cr, 0, -inner * 0.42, radius * 0.045, metalOf(3));
      cairo_new_path(cr);
      cairo_restore(cr);
    }
    // Studs on the rim, one at every sector edge.
    for (int k = 0; k < 8; ++k) {
      const double a = fromTop(45 * k - 22.5);
      // 0.94 is the middle of the rim, which runs from 0.88 to 1 of the radius.
      const double sx = c + radius * 0.94 * std::cos(a), sy = c + radius * 0.94 * std::sin(a);
      cairo_arc(cr, sx, sy, radius * 0.035, 0, 2 * kPi);
      radialFill(cr, sx, sy, radius * 0.035, metalOf(3));
      cairo_new_path(cr);
    }
    // The hub.
    cairo_arc(cr, c, c, radius * 0.16, 0, 2 * kPi);
    radialFill(cr, c, c, radius * 0.16, metalOf(3));
    art::setColor(cr, art::kGoldDark);
    cairo_set_line_width(cr, radius * 0.015);
    cairo_stroke(cr);
    starPath(cr, c, c, radius * 0.1, radius * 0.045);
    art::setColor(cr, art::kCream);
    cairo_fill(cr);
  }, radius, radius);
}

std::shared_ptr<Picture> raysPicture(double radius) {
  const double size = radius * 2;
  return std::make_shared<Picture>(size, size, [radius](cairo_t* cr, double, double) {
    const double c = radius;
    // Sixteen wedges of 10 degrees, 22.5 apart, collect in one path and are filled together, so
    // one gradient spans them all.
    for (int i = 0; i < 16; ++i) {
      cairo_move_to(cr, c, c);
      cairo_arc(cr, c, c, radius, fromTop(i * 22.5 - 5), fromTop(i * 22.5 + 5));
      cairo_close_path(cr);
    }
    cairo_pattern_t* g = cairo_pattern_create_radial(c, c, radius * 0.3, c, c, radius);
    // Inside 0.3 of the radius the gradient keeps its first colour, and from there it fades to
    // nothing at the outer edge.
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.92, 0.6, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.92, 0.6, 0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }, radius, radius);
}

std::shared_ptr<Picture> pointerPicture(double w, double h) {
  return std::make_shared<Picture>(w, h, [](cairo_t* cr, double pw, double ph) {
    cairo_move_to(cr, pw * 0.1, ph * 0.05);
    cairo_line_to(cr, pw * 0.9, ph * 0.05);
    // The tip is just above the bottom of the box: for 56 x 70 it lies at (28, 68.6).
    cairo_line_to(cr, pw * 0.5, ph * 0.98);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, pw, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, art::kGoldDark.r, art::kGoldDark.g, art::kGoldDark.b);
    cairo_pattern_add_color_stop_rgb(g, 0.5, art::kGoldLight.r, art::kGoldLight.g, art::kGoldLight.b);
    cairo_pattern_add_color_stop_rgb(g, 1, art::kGoldDark.r, art::kGoldDark.g, art::kGoldDark.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    art::setColor(cr, Color::rgb(0x4a2c15));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_arc(cr, pw * 0.5, ph * 0.22, pw * 0.12, 0, 2 * kPi);
    art::setColor(cr, art::kRed);
    cairo_fill(cr);
  });
}

// The 0.88 and the angles repeat those of wheelPicture(); with the same radius and origin the
// light covers its sector exactly, so the two must change together.
std::shared_ptr<Picture> sectorLightPicture(double radius, int sector) {
  const double size = radius * 2;
  return std::make_shared<Picture>(size, size, [radius, sector](cairo_t* cr, double, double) {
    const double c = radius;
    const double inner = radius * 0.88;
    cairo_move_to(cr, c, c);
    cairo_arc(cr, c, c, inner, fromTop(45 * sector - 22.5), fromTop(45 * sector + 22.5));
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(c, c, inner * 0.2, c, c, inner);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.85, 0.1);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.95, 0.55, 0.6);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgba(cr, 1, 0.95, 0.6, 0.95);
    cairo_set_line_width(cr, radius * 0.03);
    cairo_stroke(cr);
  }, radius, radius);
}

std::shared_ptr<Picture> medalPicture(int place, double size) {
  // Places and metals run in opposite directions: place 1 takes level 3, gold, and place 2 takes
  // level 2, silver. Other places get bronze, with their own number on it.
  const int level = place == 1 ? 3 : place == 2 ? 2 : 1;
  return std::make_shared<Picture>(size, size, [level, place](cairo_t* cr, double s, double) {
    const double c = s / 2, r = s * 0.44;
    // The ribbon behind it.
    cairo_move_to(cr, c - r * 0.7, c);
    cairo_line_to(cr, c - r * 0.95, s);
    cairo_line_to(cr, c - r * 0.35, s * 0.9);
    cairo_line_to(cr, c, c);
    // The two ribbon tails are separate closed shapes filled in one go. They are drawn before the
    // disc, which then covers their upper ends.
    cairo_close_path(cr);
    cairo_move_to(cr, c + r * 0.7, c);
    cairo_line_to(cr, c + r * 0.95, s);
    cairo_line_to(cr, c + r * 0.35, s * 0.9);
    cairo_line_to(cr, c, c);
    cairo_close_path(cr);
    art::setColor(cr, art::kRed);
    cairo_fill(cr);
    cairo_arc(cr, c, c * 0.92, r * 0.86, 0, 2 * kPi);
    radialFill(cr, c, c * 0.92, r * 0.86, metalOf(level));
    art::setColor(cr, metalOf(level).dark);
    cairo_set_line_width(cr, s * 0.04);
    cairo_stroke(cr);
    art::drawCenteredText(cr, std::to_string(place), kFontBebas, s * 0.5, false, c, c * 0.95,
                          metalOf(level).dark);
  }, size / 2, size / 2);
}

std::shared_ptr<Picture> levelPicture(int level, double size) {
  return std::make_shared<Picture>(size, size, [level](cairo_t* cr, double s, double) {
    const double c = s / 2;
    // Level 0 and below give a faint ring and star in translucent white, then return, so no metal
    // and no dots are drawn.
    if (level <= 0) {
      cairo_arc(cr, c, c, s * 0.4, 0, 2 * kPi);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
      cairo_set_line_width(cr, s * 0.06);
      cairo_stroke(cr);
      starPath(cr, c, c, s * 0.22, s * 0.1);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
      cairo_fill(cr);
      return;
    }
    const Metal m = metalOf(level);
    // A badge with as many points as its level, around a star.
    cairo_arc(cr, c, c, s * 0.46, 0, 2 * kPi);
    radialFill(cr, c, c, s * 0.46, m);
    art::setColor(cr, m.dark);
    cairo_set_line_width(cr, s * 0.05);
    cairo_stroke(cr);
    starPath(cr, c, c, s * 0.3, s * 0.13);
    art::setColor(cr, m.light);
    cairo_fill_preserve(cr);
    art::setColor(cr, m.dark);
    cairo_set_line_width(cr, s * 0.025);
    cairo_stroke(cr);
    for (int i = 0; i < level; ++i) {
      // Centres the row of dots for odd and even levels alike. At size 60 the step is 9.6: level 3
      // puts the dots at 20.4, 30 and 39.6, level 2 at 25.2 and 34.8.
      const double x = c + (i - (level - 1) / 2.0) * s * 0.16;
      cairo_arc(cr, x, s * 0.9, s * 0.055, 0, 2 * kPi);
      art::setColor(cr, art::kCream);
      cairo_fill(cr);
    }
  }, size / 2, size / 2);
}

// The origin stays at the top left, so a change of scaleX lengthens the bar to the right from a
// fixed left end.
std::shared_ptr<Picture> levelBarPicture(int level, double w, double h) {
  return std::make_shared<Picture>(w, h, [level](cairo_t* cr, double pw, double ph) {
    art::roundedRect(cr, 0, 0, pw, ph, ph / 2);
    const Metal m = metalOf(level);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, ph);
    cairo_pattern_add_color_stop_rgb(g, 0, m.light.r, m.light.g, m.light.b);
    cairo_pattern_add_color_stop_rgb(g, 1, m.mid.r, m.mid.g, m.mid.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  });
}

}  // namespace tarvola::progress_art
