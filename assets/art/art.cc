/*
 * Draws the app's look with cairo: felt, panels, buttons, seat plates, the timer bar, icons and
 * the logo. Drawing functions work in a box whose corner is the current origin and whose size the
 * caller gives, so the same code serves every scale. Shared helpers add paths, shadows and
 * gradient stops; some only build a path or set the colour, and the caller then fills or strokes.
 * Saved scopes keep colour, line and transform changes from leaking out, but cairo's current path
 * is not part of that state, so each shape must use up its path before the next begins.
 */
#include "assets/art/art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "assets/art/cairo_state.h"
#include "assets/art/cards.h"
#include "assets/art/palette.h"
#include "platform/display/text.h"

namespace tarvola::art {

namespace {
// Blends all four channels, alpha included: t = 0 gives a and t = 1 gives b. From 0.2 to 0.6, t =
// 0.25 gives 0.3. t isn't clamped, so callers keep it between 0 and 1.
Color mix(const Color& a, const Color& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void addStop(cairo_pattern_t* p, double at, const Color& c) {
  cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
}

// A soft shadow: a few widening translucent rounded rectangles, offset downwards.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double radius, double spread) {
  Saved s(cr);
  // At least two layers, even for a spread below 1, which also keeps the division by steps away
  // from zero.
  int steps = std::max(2, int(spread));
  // Goes from the widest, faintest layer to the narrowest, darkest one. With a spread of 4 the
  // growth runs 4, 3, 2, 1 and the alpha 0.025, 0.05, 0.075, 0.1; the layers add up towards the
  // middle, which softens the edge.
  for (int i = steps; i >= 1; --i) {
    double grow = spread * i / steps;
    roundedRect(cr, x - grow * 0.5, y - grow * 0.5 + spread * 0.5, w + grow, h + grow, radius + grow * 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.10 / steps * (steps - i + 1));
    cairo_fill(cr);
  }
}

// Adds only the outline; the caller sets the colour and fills. Corners alternate between the outer
// and inner radius, so five points make ten corners 36 degrees apart. The first is at -90 degrees,
// which is straight up because y grows downwards.
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5) {
  for (int i = 0; i < points * 2; ++i) {
    double r = i % 2 ? inner : outer;
    double a = -kPi / 2 + i * kPi / points;
    double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

}  // namespace

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Adds a closed path without painting it. The radius is limited to half the shorter side: a 100 by
// 30 box asked for 20 gets 15 and becomes a pill. Width and height must not be negative, since
// that limit is the clamp's upper bound.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  // Without a new sub-path, cairo_arc would draw a line from the previous current point to the
  // first corner. Between the four arcs that same joining line is wanted: it makes the straight
  // sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void drawFelt(cairo_t* cr, double w, double h) {
  Saved s(cr);
  // The centre sits a little above the middle, and the radius is 0.6 of the diagonal: about 692
  // for a 640 by 960 felt.
  cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h * 0.45, 0, w / 2, h * 0.45, std::hypot(w, h) * 0.6);
  addStop(g, 0, kFeltLight);
  addStop(g, 0.55, kFelt);
  addStop(g, 1, kFeltDark);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // A faint cross weave gives the cloth its texture.
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.025);
  // Starts at -h because each line moves right by h on its way down; starting at 0 would leave the
  // lower left triangle bare. For 640 by 960 the first line ends at the bottom left corner.
  for (double d = -h; d < w; d += 6) {
    cairo_move_to(cr, d, 0);
    cairo_line_to(cr, d + h, h);
  }
  // One stroke for the whole set, so the lines share a single coat of the faint colour.
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.035);
  // The opposite slant moves left on the way down, so the starts must run on to w + h to cover the
  // lower right.
  for (double d = 0; d < w + h; d += 6) {
    cairo_move_to(cr, d, 0);
    cairo_line_to(cr, d - h, h);
  }
  cairo_stroke(cr);
}

// The shadow is taken out of the given box, not added around it. A 540 by 330 panel with shadow 10
// has its body at (10, 6), 520 by 310; the 14 left below, against 6 above, makes room for the
// shadow's downward shift.
void drawPanel(cairo_t* cr, double w, double h, PanelStyle style, double radius, double shadow) {
  Saved s(cr);
  double x = shadow, y = shadow * 0.6, bw = w - 2 * shadow, bh = h - 2 * shadow;
  // A box with no room left inside its shadow draws nothing.
  if (bw <= 0 || bh <= 0) return;
  if (shadow > 0) softShadow(cr, x, y, bw, bh, radius, shadow);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + bh);
  switch (style) {
    case PanelStyle::Dark:
      addStop(g, 0, mix(kPanel, kPanelEdge, 0.45));
      addStop(g, 1, mix(kPanel, Color::rgb(0x000000), 0.35));
      break;
    case PanelStyle::Cream:
      addStop(g, 0, kCream);
      addStop(g, 1, kCreamDark);
      break;
    case PanelStyle::Glass:
      addStop(g, 0, Color::rgb(0x000000, 0.55));
      addStop(g, 1, Color::rgb(0x000000, 0.72));
      break;
  }
  roundedRect(cr, x, y, bw, bh, radius);
  cairo_set_source(cr, g);
  // Preserving the path lets the rim be stroked on the same outline after the fill.
  cairo_fill_preserve(cr);
  // The context holds its own reference to the gradient from cairo_set_source, so ours can be
  // released here.
  cairo_pattern_destroy(g);
  // Gold rim, then a thin inner highlight for depth.
  cairo_set_line_width(cr, style == PanelStyle::Glass ? 1.5 : 2.5);
  setColor(cr, style == PanelStyle::Glass ? Color::rgb(0xffffff, 0.25) : kGold);
  cairo_stroke(cr);
  // The radius shrinks by the same 4 as the inset, so the two corner curves stay parallel; it
  // stops at 0 for nearly square panels.
  roundedRect(cr, x + 4, y + 4, bw - 8, bh - 8, std::max(0.0, radius - 4));
  cairo_set_line_width(cr, 1);
  setColor(cr, style == PanelStyle::Cream ? Color::rgb(0x9c7116, 0.5) : Color::rgb(0xffffff, 0.08));
  cairo_stroke(cr);
}

namespace {
// One button style's palette: the two ends of the body's vertical gradient, the outline and the
// label.
struct ButtonColors {
  Color top, bottom, rim, text;
};
ButtonColors buttonColors(ButtonStyle s) {
  switch (s) {
    case ButtonStyle::Gold: return {kGoldLight, kGoldDark, Color::rgb(0x6b4a0c), kInk};
    case ButtonStyle::Green: return {Color::rgb(0x4cc46f), Color::rgb(0x15733a), Color::rgb(0x0b4423), kWhite};
    case ButtonStyle::Red: return {kRedLight, Color::rgb(0x8a1c15), Color::rgb(0x540f0a), kWhite};
    case ButtonStyle::Blue: return {kBlueLight, Color::rgb(0x174a86), Color::rgb(0x0c2c52), kWhite};
    case ButtonStyle::Grey: return {Color::rgb(0xb9c0bd), Color::rgb(0x5d6662), Color::rgb(0x323836), kWhite};
  }
  // The switch has no default, so a new style needs its own case. A value outside the enumerators
  // ends here, with the gold body and an ink rim.
  return {kGoldLight, kGoldDark, kInk, kInk};
}
}  // namespace

// Centres the visible ink, not the advance width or the baseline. With an ink width of 40 and a
// left bearing of 2, centring on 100 starts the text at 78, and the ink spans 80 to 120. Accents
// or descenders change the ink height and so move the baseline.
void drawCenteredText(cairo_t* cr, std::string_view text, const char* family, double size, bool bold,
                      double cx, double cy, const Color& color) {
  if (text.empty() || size <= 0) return;
  Saved s(cr);
  // Cairo needs a null-terminated string, which a string_view doesn't promise.
  std::string t(text);
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, t.c_str(), &e);
  setColor(cr, color);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, t.c_str());
}

// A fontSize of 0 or less picks the size from the height. For a height of 40 the pad is 3.2, the
// body 33.6 high and the label about 18.5.
void drawButton(cairo_t* cr, double w, double h, ButtonStyle style, std::string_view label, double fontSize) {
  Saved s(cr);
  ButtonColors c = buttonColors(style);
  double pad = std::min(4.0, h * 0.08);
  double x = pad, y = pad * 0.5, bw = w - 2 * pad, bh = h - 2 * pad;
  if (bw <= 0 || bh <= 0) return;
  // The corners stop growing at 16, so low buttons are pills and taller ones are rounded boxes.
  double r = std::min(bh / 2, 16.0);
  softShadow(cr, x, y + 1, bw, bh, r, pad);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + bh);
  addStop(g, 0, c.top);
  addStop(g, 1, c.bottom);
  roundedRect(cr, x, y, bw, bh, r);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 1.5);
  setColor(cr, c.rim);
  cairo_stroke(cr);
  // Gloss: a white sheen over the upper half.
  {
    Saved gloss(cr);
    // Painted before the label so that the sheen doesn't wash out the text. It has its own Saved
    // scope and sits 2 inside the body, leaving the rim clear.
    roundedRect(cr, x + 2, y + 2, bw - 4, bh * 0.48, std::max(0.0, r - 2));
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, y, 0, y + bh * 0.5);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.08);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
  }
  if (!label.empty()) {
    double size = fontSize > 0 ? fontSize : bh * 0.55;
    // The offset copy must contrast with the text: light under ink, dark under white. It is drawn
    // first and 1.2 lower, so the label covers most of it and looks embossed.
    Color shadowColor = c.text == kInk ? Color::rgb(0xffffff, 0.45) : Color::rgb(0x000000, 0.45);
    drawCenteredText(cr, label, kFontBebas, size, false, w / 2, y + bh / 2 + 1.2, shadowColor);
    drawCenteredText(cr, label, kFontBebas, size, false, w / 2, y + bh / 2, c.text);
  }
}

// The highlight changes the colours and the rim's thickness but not the outline, so a seat doesn't
// shift when it is switched. The plate ends 3 above the bottom to leave room for the shadow.
void drawSeatPlate(cairo_t* cr, double w, double h, bool highlighted) {
  Saved s(cr);
  double r = h * 0.35;
  softShadow(cr, 2, 1, w - 4, h - 4, r, 3);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  if (highlighted) {
    addStop(g, 0, kGoldLight);
    addStop(g, 1, kGoldDark);
  } else {
    addStop(g, 0, Color::rgb(0x2c3d34));
    addStop(g, 1, Color::rgb(0x101a15));
  }
  roundedRect(cr, 2, 1, w - 4, h - 4, r);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, highlighted ? 2.5 : 1.5);
  setColor(cr, highlighted ? Color::rgb(0xfff4c2) : kGold);
  cairo_stroke(cr);
}

void drawTimerBar(cairo_t* cr, double w, double h, double fraction) {
  Saved s(cr);
  // Infinities and NaN count as 0. The test comes before the clamp because a NaN would pass
  // through the clamp unchanged.
  fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  roundedRect(cr, 0, 0, w, h, h / 2);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_fill(cr);
  // The dark track is already drawn, so an expired timer still shows an empty bar.
  if (fraction <= 0) return;
  // Green while there is time, through amber to red at the end.
  Color c = fraction > 0.5 ? mix(Color::rgb(0xf2c230), Color::rgb(0x3fcf5e), (fraction - 0.5) * 2)
                           : mix(Color::rgb(0xe0392b), Color::rgb(0xf2c230), fraction * 2);
  // The fill is never narrower than it is high, which keeps its ends round. In a 200 by 12 bar a
  // fraction of 0.02 would be about 4 wide, and is drawn 10 wide.
  roundedRect(cr, 1, 1, std::max(h - 2, (w - 2) * fraction), h - 2, (h - 2) / 2);
  setColor(cr, c);
  cairo_fill(cr);
}

namespace {

// The new sub-path lets several circles share one path without lines joining them, as the chat
// dots and the note heads do.
void circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

void coin(cairo_t* cr, double cx, double cy, double r) {
  // The gradient's inner circle is moved up and to the left, so the coin looks lit from that
  // corner.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
  addStop(g, 0, kGoldLight);
  addStop(g, 0.7, kGold);
  addStop(g, 1, kGoldDark);
  circle(cr, cx, cy, r);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  circle(cr, cx, cy, r * 0.78);
  cairo_set_line_width(cr, r * 0.08);
  setColor(cr, kGoldDark);
  cairo_stroke(cr);
  star(cr, cx, cy, r * 0.5, r * 0.22);
  setColor(cr, Color::rgb(0xfff4c2));
  cairo_fill(cr);
}

// Uses the colour the caller has set. Sixteen arcs of 22.5 degrees alternate between the full
// radius and 0.78 of it, and cairo_arc draws the line from one radius to the next, which forms the
// sides of the teeth.
void gear(cairo_t* cr, double cx, double cy, double r) {
  int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    double a0 = i * kPi / teeth, a1 = (i + 1) * kPi / teeth;
    double rr = i % 2 ? r * 0.78 : r;
    if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a0), cy + rr * std::sin(a0));
    cairo_arc(cr, cx, cy, rr, a0, a1);
  }
  cairo_close_path(cr);
  circle(cr, cx, cy, r * 0.32);
  // With the even-odd rule the inner circle becomes a hole that shows the token behind. The
  // winding rule is put back at once because this helper has no Saved scope of its own.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// A round token behind an icon: dark with a gold rim.
void token(cairo_t* cr, double s) {
  // The radius of 0.46 plus half the rim's width comes to 0.485 of the size, so the rim stays
  // inside the icon's box.
  circle(cr, s / 2, s / 2, s * 0.46);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, s);
  addStop(g, 0, Color::rgb(0x2f4a3c));
  addStop(g, 1, Color::rgb(0x0d1712));
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, s * 0.05);
  setColor(cr, kGold);
  cairo_stroke(cr);
}

}  // namespace

// Coordinates are fractions of s, so an icon looks the same at any size; a size of 0 or less draws
// nothing. The round caps and joins set here apply to the strokes below.
void drawIcon(cairo_t* cr, Icon icon, double s) {
  if (s <= 0) return;
  Saved saved(cr);
  double c = s / 2;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Called after token, which leaves gold as the current colour and its rim width as the line
  // width.
  auto light = [&] { setColor(cr, kCream); };
  switch (icon) {
    case Icon::Coin:
      coin(cr, c, c, s * 0.46);
      break;
    case Icon::Settings:
      token(cr, s);
      light();
      gear(cr, c, c, s * 0.3);
      break;
    case Icon::Back:
      token(cr, s);
      light();
      cairo_set_line_width(cr, s * 0.09);
      cairo_move_to(cr, s * 0.68, c);
      cairo_line_to(cr, s * 0.32, c);
      cairo_move_to(cr, s * 0.46, s * 0.34);
      cairo_line_to(cr, s * 0.3, c);
      cairo_line_to(cr, s * 0.46, s * 0.66);
      cairo_stroke(cr);
      break;
    case Icon::Close:
      token(cr, s);
      light();
      cairo_set_line_width(cr, s * 0.09);
      cairo_move_to(cr, s * 0.34, s * 0.34);
      cairo_line_to(cr, s * 0.66, s * 0.66);
      cairo_move_to(cr, s * 0.66, s * 0.34);
      cairo_line_to(cr, s * 0.34, s * 0.66);
      cairo_stroke(cr);
      break;
    case Icon::Plus:
      token(cr, s);
      light();
      cairo_set_line_width(cr, s * 0.1);
      cairo_move_to(cr, c, s * 0.3);
      cairo_line_to(cr, c, s * 0.7);
      cairo_move_to(cr, s * 0.3, c);
      cairo_line_to(cr, s * 0.7, c);
      cairo_stroke(cr);
      break;
    case Icon::Chat:
      token(cr, s);
      light();
      roundedRect(cr, s * 0.24, s * 0.28, s * 0.52, s * 0.34, s * 0.1);
      cairo_move_to(cr, s * 0.36, s * 0.6);
      cairo_line_to(cr, s * 0.32, s * 0.74);
      cairo_line_to(cr, s * 0.5, s * 0.6);
      cairo_fill(cr);
      setColor(cr, kPanel);
      // The three dots, centred at 0.38, 0.5 and 0.62, gather in one path and are filled together.
      for (int i = 0; i < 3; ++i) circle(cr, s * (0.38 + i * 0.12), s * 0.45, s * 0.035);
      cairo_fill(cr);
      break;
    case Icon::Friends:
      token(cr, s);
      // The rear figure goes first, in a darker cream, so the front one overlaps it. The shoulders
      // are arcs from 180 to 360 degrees, the upper half because y grows downwards, and the fill
      // closes them along the bottom.
      setColor(cr, kCreamDark);
      circle(cr, s * 0.62, s * 0.38, s * 0.1);
      cairo_fill(cr);
      cairo_arc(cr, s * 0.62, s * 0.7, s * 0.17, kPi, 2 * kPi);
      cairo_fill(cr);
      light();
      circle(cr, s * 0.42, s * 0.4, s * 0.12);
      cairo_fill(cr);
      cairo_arc(cr, s * 0.42, s * 0.76, s * 0.2, kPi, 2 * kPi);
      cairo_fill(cr);
      break;
    case Icon::Trophy:
      token(cr, s);
      setColor(cr, kGold);
      cairo_move_to(cr, s * 0.32, s * 0.26);
      cairo_line_to(cr, s * 0.68, s * 0.26);
      cairo_curve_to(cr, s * 0.68, s * 0.5, s * 0.6, s * 0.56, c, s * 0.58);
      cairo_curve_to(cr, s * 0.4, s * 0.56, s * 0.32, s * 0.5, s * 0.32, s * 0.26);
      cairo_fill(cr);
      cairo_set_line_width(cr, s * 0.04);
      // The handles are half circles that bulge outwards. Each is stroked separately; otherwise a
      // line would join the first to the second.
      cairo_arc(cr, s * 0.32, s * 0.36, s * 0.08, kPi / 2, 3 * kPi / 2);
      cairo_stroke(cr);
      cairo_arc(cr, s * 0.68, s * 0.36, s * 0.08, -kPi / 2, kPi / 2);
      cairo_stroke(cr);
      cairo_rectangle(cr, s * 0.46, s * 0.57, s * 0.08, s * 0.1);
      cairo_rectangle(cr, s * 0.36, s * 0.67, s * 0.28, s * 0.07);
      cairo_fill(cr);
      break;
    case Icon::Stats:
      token(cr, s);
      light();
      for (int i = 0; i < 3; ++i) {
        // The bars share a base at 0.7 and rise to heights of 0.18, 0.30 and 0.42.
        double bh = s * (0.18 + 0.12 * i);
        cairo_rectangle(cr, s * (0.3 + i * 0.15), s * 0.7 - bh, s * 0.1, bh);
      }
      cairo_fill(cr);
      break;
    case Icon::Target:
      token(cr, s);
      cairo_set_line_width(cr, s * 0.05);
      for (int i = 0; i < 3; ++i) {
        // Rings with radii of 0.28, 0.19 and 0.10 in cream, red and cream. Each is stroked alone
        // because its colour differs from its neighbour's.
        circle(cr, c, c, s * (0.28 - i * 0.09));
        setColor(cr, i % 2 ? kRedLight : kCream);
        cairo_stroke(cr);
      }
      circle(cr, c, c, s * 0.04);
      setColor(cr, kRedLight);
      cairo_fill(cr);
      break;
    case Icon::Rules:
      token(cr, s);
      light();
      // Both pages form one closed outline that starts and ends at the top of the spine; the spine
      // itself is drawn over it afterwards.
      cairo_move_to(cr, c, s * 0.34);
      cairo_curve_to(cr, s * 0.42, s * 0.28, s * 0.3, s * 0.28, s * 0.24, s * 0.32);
      cairo_line_to(cr, s * 0.24, s * 0.7);
      cairo_curve_to(cr, s * 0.3, s * 0.66, s * 0.42, s * 0.66, c, s * 0.72);
      cairo_curve_to(cr, s * 0.58, s * 0.66, s * 0.7, s * 0.66, s * 0.76, s * 0.7);
      cairo_line_to(cr, s * 0.76, s * 0.32);
      cairo_curve_to(cr, s * 0.7, s * 0.28, s * 0.58, s * 0.28, c, s * 0.34);
      cairo_fill(cr);
      setColor(cr, kPanel);
      cairo_set_line_width(cr, s * 0.02);
      cairo_move_to(cr, c, s * 0.34);
      cairo_line_to(cr, c, s * 0.72);
      cairo_stroke(cr);
      break;
    case Icon::Wheel: {
      double r = s * 0.46;
      const Color segs[] = {kRed, kGold, kBlue, kFeltLight};
      // Eight slices of 45 degrees use the four colours twice, so opposite slices match. The rim
      // and the hub come later and hide the slices' edges and meeting point.
      for (int i = 0; i < 8; ++i) {
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, r, i * kPi / 4, (i + 1) * kPi / 4);
        cairo_close_path(cr);
        setColor(cr, segs[i % 4]);
        cairo_fill(cr);
      }
      circle(cr, c, c, r);
      cairo_set_line_width(cr, s * 0.05);
      setColor(cr, kGoldLight);
      cairo_stroke(cr);
      coin(cr, c, c, s * 0.12);
      break;
    }
    case Icon::Star:
      // The path is laid first and the gradient set after it; cairo uses whatever source is
      // current at the fill.
      star(cr, c, c, s * 0.48, s * 0.2);
      {
        cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 0, c, c, s * 0.5);
        addStop(g, 0, Color::rgb(0xffffff));
        addStop(g, 0.5, kGoldLight);
        addStop(g, 1, kGold);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
      }
      break;
    case Icon::Play:
      token(cr, s);
      light();
      cairo_move_to(cr, s * 0.4, s * 0.3);
      cairo_line_to(cr, s * 0.72, c);
      cairo_line_to(cr, s * 0.4, s * 0.7);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    // A block arrow pointing down, without the round token.
    case Icon::Arrow: {
      cairo_move_to(cr, s * 0.35, s * 0.05);
      cairo_line_to(cr, s * 0.65, s * 0.05);
      cairo_line_to(cr, s * 0.65, s * 0.5);
      cairo_line_to(cr, s * 0.9, s * 0.5);
      cairo_line_to(cr, c, s * 0.95);
      cairo_line_to(cr, s * 0.1, s * 0.5);
      cairo_line_to(cr, s * 0.35, s * 0.5);
      cairo_close_path(cr);
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, s);
      addStop(g, 0, kGoldLight);
      addStop(g, 1, kGoldDark);
      cairo_set_source(cr, g);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(g);
      cairo_set_line_width(cr, s * 0.04);
      setColor(cr, Color::rgb(0x5a3d06));
      cairo_stroke(cr);
      break;
    }
    case Icon::Connection1:
    case Icon::Connection2:
    case Icon::Connection3:
    case Icon::Connection4: {
      // The level is the number of lit bars and falls as the icon's number rises: Connection1
      // lights three in green, Connection2 two in amber, Connection3 one in red, and Connection4
      // none.
      int level = icon == Icon::Connection1 ? 3 : icon == Icon::Connection2 ? 2 : icon == Icon::Connection3 ? 1 : 0;
      Color on = level == 3 ? Color::rgb(0x3fcf5e) : level == 2 ? Color::rgb(0xf2c230) : Color::rgb(0xe0392b);
      for (int i = 0; i < 3; ++i) {
        double bh = s * (0.3 + 0.2 * i);
        roundedRect(cr, s * (0.12 + i * 0.28), s * 0.9 - bh, s * 0.2, bh, s * 0.05);
        setColor(cr, i < level ? on : Color::rgb(0xffffff, 0.25));
        cairo_fill(cr);
      }
      // With no bar lit, the red stroke across the icon sets this state apart from a merely weak
      // one.
      if (level == 0) {
        cairo_set_line_width(cr, s * 0.1);
        setColor(cr, Color::rgb(0xe0392b));
        cairo_move_to(cr, s * 0.15, s * 0.15);
        cairo_line_to(cr, s * 0.85, s * 0.85);
        cairo_stroke(cr);
      }
      break;
    }
    case Icon::Sound:
    case Icon::Music:
    case Icon::Vibration:
      token(cr, s);
      light();
      if (icon == Icon::Sound) {
        cairo_move_to(cr, s * 0.26, s * 0.42);
        cairo_line_to(cr, s * 0.36, s * 0.42);
        cairo_line_to(cr, s * 0.5, s * 0.3);
        cairo_line_to(cr, s * 0.5, s * 0.7);
        cairo_line_to(cr, s * 0.36, s * 0.58);
        cairo_line_to(cr, s * 0.26, s * 0.58);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_line_width(cr, s * 0.05);
        // The sound waves are quarter circles facing right around the speaker's mouth, each
        // stroked alone so that no line joins them.
        cairo_arc(cr, s * 0.5, c, s * 0.12, -kPi / 4, kPi / 4);
        cairo_stroke(cr);
        cairo_arc(cr, s * 0.5, c, s * 0.22, -kPi / 4, kPi / 4);
        cairo_stroke(cr);
      } else if (icon == Icon::Music) {
        cairo_set_line_width(cr, s * 0.05);
        cairo_move_to(cr, s * 0.42, s * 0.66);
        cairo_line_to(cr, s * 0.42, s * 0.3);
        cairo_line_to(cr, s * 0.66, s * 0.25);
        cairo_line_to(cr, s * 0.66, s * 0.6);
        cairo_stroke(cr);
        circle(cr, s * 0.37, s * 0.67, s * 0.07);
        circle(cr, s * 0.61, s * 0.61, s * 0.07);
        cairo_fill(cr);
      } else {
        roundedRect(cr, s * 0.38, s * 0.26, s * 0.24, s * 0.48, s * 0.05);
        cairo_fill(cr);
        cairo_set_line_width(cr, s * 0.04);
        // The side is -1 or 1 and mirrors the same zigzag to the left and right of the phone.
        for (double side : {-1.0, 1.0}) {
          double x0 = c + side * s * 0.2;
          cairo_move_to(cr, x0, s * 0.36);
          cairo_line_to(cr, x0 + side * s * 0.04, s * 0.43);
          cairo_line_to(cr, x0, s * 0.5);
          cairo_line_to(cr, x0 + side * s * 0.04, s * 0.57);
          cairo_line_to(cr, x0, s * 0.64);
          cairo_stroke(cr);
        }
      }
      break;
    case Icon::Logout:
      token(cr, s);
      light();
      cairo_set_line_width(cr, s * 0.07);
      // The ring leaves 0.6 radians open on each side of the top, a gap of about 69 degrees, and
      // the upright bar passes through it.
      cairo_arc(cr, c, s * 0.53, s * 0.2, -kPi / 2 + 0.6, 3 * kPi / 2 - 0.6);
      cairo_stroke(cr);
      cairo_move_to(cr, c, s * 0.26);
      cairo_line_to(cr, c, s * 0.5);
      cairo_stroke(cr);
      break;
    case Icon::Lamp: {
      cairo_pattern_t* g = cairo_pattern_create_radial(c - s * 0.1, c - s * 0.1, 0, c, c, s * 0.45);
      addStop(g, 0, Color::rgb(0xd8ffe0));
      addStop(g, 0.5, Color::rgb(0x3fcf5e));
      addStop(g, 1, Color::rgb(0x137a2f));
      circle(cr, c, c, s * 0.42);
      cairo_set_source(cr, g);
      cairo_fill(cr);
      cairo_pattern_destroy(g);
      break;
    }
  }
}

void drawLogo(cairo_t* cr, double w, double h) {
  Saved s(cr);
  // A fan of three cards behind the name.
  double cw = h * 0.42, ch = cw * kCardHeight / kCardWidth;
  const char* codes[] = {"9c", "8d", "9s"};
  for (int i = 0; i < 3; ++i) {
    // Each card needs its own scope, or its shift and turn would carry over to the next.
    Saved card(cr);
    cairo_translate(cr, w / 2, h * 0.62);
    cairo_rotate(cr, (i - 1) * 0.32);
    // Puts the point 95 percent down the card's midline on the pivot, so the cards turn about
    // their lower ends and spread at the top. The angles are -0.32, 0 and 0.32 radians, and the
    // right card lies on top.
    cairo_translate(cr, -cw / 2, -ch * 0.95);
    softShadow(cr, 0, 0, cw, ch, cw * 0.08, 4);
    drawCardFace(cr, cw, ch, codes[i]);
  }
  // The name: gold with a dark outline.
  std::string name = "TARVOLA";
  double size = h * 0.42;
  cairo_select_font_face(cr, kFontBebas, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, name.c_str(), &e);
  // Places the bottom of the ink, not the baseline, at 0.98 of the height. The sum e.height +
  // e.y_bearing is how far the ink reaches below the baseline: with 60 and -58 that is 2, so at a
  // height of 200 the baseline is at 194.
  double x = w / 2 - e.width / 2 - e.x_bearing, y = h * 0.98 - (e.height + e.y_bearing);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, name.c_str());
  cairo_set_line_width(cr, size * 0.12);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setColor(cr, Color::rgb(0x2a1a05));
  // The outline is stroked before the fill, which then covers its inner half and leaves 0.06 of
  // the font size showing around the letters. Preserving the path gives the fill the same letters.
  cairo_stroke_preserve(cr);
  // The gradient runs from the top of the ink to the baseline, since y_bearing is negative for ink
  // above it.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y + e.y_bearing, 0, y);
  addStop(g, 0, Color::rgb(0xfff4c2));
  addStop(g, 0.5, kGold);
  addStop(g, 1, kGoldDark);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

}  // namespace tarvola::art
