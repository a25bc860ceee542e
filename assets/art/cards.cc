/*
 * Draws the fronts and backs of a forty-card deck as Cairo vector shapes, with nearly all measures
 * taken as fractions of the card's width or height. A card code is a digit followed by a suit
 * letter, and the digit is an index rather than the printed number. drawCardFace paints the paper
 * first, checks the code, adds the corner indices, and then places either pips from a layout table
 * or a standing figure. Suit marks go through drawSuitPip, which maps a unit-sized drawing to the
 * wanted place and size. Later shapes cover earlier ones, so the order of the drawing steps
 * matters.
 */
#include "assets/art/cards.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "assets/art/art.h"
#include "assets/art/cairo_state.h"
#include "assets/art/palette.h"
#include "platform/display/text.h"

namespace tarvola::art {

namespace {
// The colour a suit's labels are printed in.
Color suitInk(char suit) {
  // The figures' robes and caps take this colour too, so a change here shows beyond the corner
  // labels.
  switch (suit) {
    case 'c': return Color::rgb(0xb3261e);  // cups: red
    case 'd': return Color::rgb(0xa8720c);  // coins: deep gold
    case 's': return Color::rgb(0x1f4f8a);  // swords: blue
    case 'b': return Color::rgb(0x2f6b2a);  // batons: green
    default: return kInk;
  }
}

void outline(cairo_t* cr, double width) {
  cairo_set_line_width(cr, width);
  setColor(cr, Color::rgb(0x2a1d12));
  cairo_stroke(cr);
}

// Each pip is drawn in a unit box centred at 0: height 1, width about 0.6.
void cupPip(cairo_t* cr) {
  // Bowl
  cairo_move_to(cr, -0.32, -0.42);
  cairo_line_to(cr, 0.32, -0.42);
  cairo_curve_to(cr, 0.32, -0.05, 0.18, 0.06, 0.0, 0.08);
  cairo_curve_to(cr, -0.18, 0.06, -0.32, -0.05, -0.32, -0.42);
  cairo_close_path(cr);
  // Gradient coordinates are in the pip's own unit space, so the shading spans the bowl exactly at
  // whatever size the pip is drawn.
  cairo_pattern_t* g = cairo_pattern_create_linear(-0.32, 0, 0.32, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.62, 0.10, 0.08);
  cairo_pattern_add_color_stop_rgb(g, 0.4, 0.90, 0.25, 0.20);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.08, 0.06);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // This gives up only the function's own reference; the context holds another for as long as the
  // pattern is its source.
  cairo_pattern_destroy(g);
  outline(cr, 0.035);
  // Gold rim band
  cairo_rectangle(cr, -0.33, -0.46, 0.66, 0.08);
  setColor(cr, kGold);
  cairo_fill_preserve(cr);
  outline(cr, 0.03);
  // Stem, knot and foot
  cairo_rectangle(cr, -0.05, 0.07, 0.1, 0.22);
  setColor(cr, kGold);
  cairo_fill_preserve(cr);
  outline(cr, 0.03);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0.17, 0.08, 0, 2 * kPi);
  setColor(cr, kGoldLight);
  cairo_fill_preserve(cr);
  outline(cr, 0.03);
  cairo_move_to(cr, -0.24, 0.44);
  cairo_curve_to(cr, -0.2, 0.32, -0.08, 0.29, 0, 0.29);
  cairo_curve_to(cr, 0.08, 0.29, 0.2, 0.32, 0.24, 0.44);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.80, 0.20, 0.16);
  cairo_fill_preserve(cr);
  outline(cr, 0.035);
}

void coinPip(cairo_t* cr) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 0.36, 0, 2 * kPi);
  // The small inner circle sits up and left of the centre, which puts the highlight there and
  // makes the disc look domed.
  cairo_pattern_t* g = cairo_pattern_create_radial(-0.1, -0.12, 0.02, 0, 0, 0.36);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.6);
  cairo_pattern_add_color_stop_rgb(g, 0.6, 0.89, 0.70, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.44, 0.09);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  outline(cr, 0.035);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 0.26, 0, 2 * kPi);
  cairo_set_line_width(cr, 0.03);
  cairo_set_source_rgb(cr, 0.55, 0.36, 0.05);
  cairo_stroke(cr);
  // A rosette of eight petals around a red boss.
  for (int i = 0; i < 8; ++i) {
    double a = i * kPi / 4;
    // Starting a sub-path keeps cairo_arc from joining this petal to the previous one with a line.
    // All eight then share the single fill after the loop.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.15 * std::cos(a), 0.15 * std::sin(a), 0.045, 0, 2 * kPi);
  }
  cairo_set_source_rgb(cr, 0.55, 0.36, 0.05);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 0.07, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0.75, 0.15, 0.12);
  cairo_fill(cr);
}

// The y axis points down, so the sword hangs with its tip at 0.48 and its pommel at the top.
// Blade, guard, grip and pommel are painted in that order, each overlapping the one before.
void swordPip(cairo_t* cr) {
  // Blade
  cairo_move_to(cr, 0, 0.48);
  cairo_line_to(cr, 0.075, 0.3);
  cairo_line_to(cr, 0.075, -0.2);
  cairo_line_to(cr, -0.075, -0.2);
  cairo_line_to(cr, -0.075, 0.3);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(-0.075, 0, 0.075, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.65, 0.78);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.92, 0.95, 1.0);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.35, 0.45, 0.60);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  outline(cr, 0.03);
  cairo_move_to(cr, 0, -0.18);
  cairo_line_to(cr, 0, 0.4);
  cairo_set_line_width(cr, 0.015);
  cairo_set_source_rgba(cr, 0.2, 0.3, 0.45, 0.7);
  cairo_stroke(cr);
  // Guard, grip, pommel
  cairo_move_to(cr, -0.3, -0.2);
  cairo_curve_to(cr, -0.2, -0.28, 0.2, -0.28, 0.3, -0.2);
  cairo_line_to(cr, 0.3, -0.24);
  cairo_curve_to(cr, 0.2, -0.33, -0.2, -0.33, -0.3, -0.24);
  cairo_close_path(cr);
  setColor(cr, kGold);
  cairo_fill_preserve(cr);
  outline(cr, 0.03);
  cairo_rectangle(cr, -0.045, -0.42, 0.09, 0.14);
  cairo_set_source_rgb(cr, 0.12, 0.31, 0.54);
  cairo_fill_preserve(cr);
  outline(cr, 0.025);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, -0.45, 0.06, 0, 2 * kPi);
  setColor(cr, kGold);
  cairo_fill_preserve(cr);
  outline(cr, 0.025);
}

void batonPip(cairo_t* cr) {
  // Unlike the other pips this one changes the transform, so it saves it. The turn of 0.35
  // radians, about 20 degrees, leans the thick end to the right and carries gradient, knots and
  // leaf along.
  Saved s(cr);
  cairo_rotate(cr, 0.35);
  // A knotty club, wider at the top.
  cairo_move_to(cr, -0.06, 0.46);
  cairo_curve_to(cr, -0.08, 0.1, -0.12, -0.2, -0.13, -0.4);
  cairo_curve_to(cr, -0.1, -0.49, 0.1, -0.49, 0.13, -0.4);
  cairo_curve_to(cr, 0.12, -0.2, 0.08, 0.1, 0.06, 0.46);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(-0.13, 0, 0.13, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.45, 0.28, 0.12);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 0.75, 0.52, 0.28);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.40, 0.24, 0.10);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  outline(cr, 0.03);
  // Knots
  for (auto [x, y] : {std::pair{-0.1, -0.22}, std::pair{0.09, -0.05}, std::pair{-0.07, 0.16}}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 0.035, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.35, 0.2, 0.08);
    cairo_fill(cr);
  }
  // A sprouting leaf
  cairo_move_to(cr, 0.1, -0.12);
  cairo_curve_to(cr, 0.2, -0.2, 0.3, -0.18, 0.32, -0.12);
  cairo_curve_to(cr, 0.26, -0.06, 0.18, -0.06, 0.1, -0.12);
  cairo_set_source_rgb(cr, 0.22, 0.55, 0.22);
  cairo_fill_preserve(cr);
  outline(cr, 0.02);
}

// Pip centres (fractions of the inner area) for the cards of two to seven pips.
const std::vector<std::pair<double, double>>& pipLayout(int n) {
  // The index is the number of pips, with an empty entry at 0. The table is built on the first
  // call and handed out by reference, so drawing a card copies nothing.
  static const std::vector<std::pair<double, double>> layouts[8] = {
      {},
      {{0.5, 0.5}},
      {{0.5, 0.22}, {0.5, 0.78}},
      {{0.5, 0.18}, {0.5, 0.5}, {0.5, 0.82}},
      {{0.28, 0.22}, {0.72, 0.22}, {0.28, 0.78}, {0.72, 0.78}},
      {{0.28, 0.2}, {0.72, 0.2}, {0.5, 0.5}, {0.28, 0.8}, {0.72, 0.8}},
      {{0.28, 0.18}, {0.72, 0.18}, {0.28, 0.5}, {0.72, 0.5}, {0.28, 0.82}, {0.72, 0.82}},
      {{0.28, 0.13}, {0.72, 0.13}, {0.5, 0.32}, {0.28, 0.52}, {0.72, 0.52}, {0.28, 0.86}, {0.72, 0.86}},
  };
  return layouts[std::clamp(n, 0, 7)];
}

// How many pips a digit's card shows (0 for the figures).
int pipCount(char digit) {
  // The digit is not the pip count: '0' shows two pips, '8' is the ace and '9' the seven. A 0
  // result is what sends '5', '6' and '7' to figure(). Keep this in step with cardCornerLabel.
  switch (digit) {
    case '0': return 2;
    case '1': return 3;
    case '2': return 4;
    case '3': return 5;
    case '4': return 6;
    case '8': return 1;
    case '9': return 7;
    default: return 0;
  }
}

// A simple standing figure: robe in the suit's colour, face, and the rank's headgear.
void figure(cairo_t* cr, double w, double h, char digit, char suit) {
  // Paints from back to front: frame, horse if there is one, robe, belt, head, headgear and
  // finally the suit pip.
  Saved s(cr);
  Color robe = suitInk(suit);
  double cx = w / 2;
  // Arched frame
  roundedRect(cr, w * 0.18, h * 0.2, w * 0.64, h * 0.6, w * 0.12);
  cairo_set_source_rgba(cr, robe.r, robe.g, robe.b, 0.12);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, w * 0.015);
  setColor(cr, kGoldDark);
  cairo_stroke(cr);
  if (digit == '6') {
    // The horse: a head and neck in profile under the rider.
    cairo_move_to(cr, cx - w * 0.2, h * 0.78);
    cairo_curve_to(cr, cx - w * 0.22, h * 0.6, cx - w * 0.1, h * 0.52, cx + w * 0.02, h * 0.5);
    cairo_line_to(cr, cx + w * 0.2, h * 0.56);
    cairo_line_to(cr, cx + w * 0.18, h * 0.62);
    cairo_line_to(cr, cx + w * 0.04, h * 0.6);
    cairo_curve_to(cr, cx - w * 0.02, h * 0.66, cx - w * 0.02, h * 0.72, cx, h * 0.78);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.93, 0.89, 0.80);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, w * 0.015);
    setColor(cr, kInk);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + w * 0.06, h * 0.54, w * 0.015, 0, 2 * kPi);
    // The eye is filled with the ink colour still set from the horse's outline.
    cairo_fill(cr);
  }
  // A rider sits higher and has a shorter robe, leaving the horse visible below. On a card 200
  // high the robe runs from 80 to 112, against 90 to 152 for a standing figure.
  double bodyTop = digit == '6' ? h * 0.4 : h * 0.45;
  double bodyBottom = digit == '6' ? h * 0.56 : h * 0.76;
  // Robe
  cairo_move_to(cr, cx - w * 0.08, bodyTop);
  cairo_line_to(cr, cx + w * 0.08, bodyTop);
  cairo_line_to(cr, cx + w * 0.18, bodyBottom);
  cairo_line_to(cr, cx - w * 0.18, bodyBottom);
  cairo_close_path(cr);
  setColor(cr, robe);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, w * 0.015);
  setColor(cr, kInk);
  cairo_stroke(cr);
  // Belt
  cairo_rectangle(cr, cx - w * 0.12, bodyTop + (bodyBottom - bodyTop) * 0.4, w * 0.24, h * 0.02);
  setColor(cr, kGold);
  cairo_fill(cr);
  // Head
  double headY = bodyTop - h * 0.06;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, headY, w * 0.075, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0.98, 0.86, 0.72);
  cairo_fill_preserve(cr);
  setColor(cr, kInk);
  // The line width is still the one set for the robe's outline; the crown's edge below relies on
  // it as well.
  cairo_stroke(cr);
  if (digit == '7') {
    // Crown
    double y0 = headY - w * 0.06;
    cairo_move_to(cr, cx - w * 0.09, y0);
    cairo_line_to(cr, cx - w * 0.1, y0 - h * 0.06);
    cairo_line_to(cr, cx - w * 0.045, y0 - h * 0.03);
    cairo_line_to(cr, cx, y0 - h * 0.075);
    cairo_line_to(cr, cx + w * 0.045, y0 - h * 0.03);
    cairo_line_to(cr, cx + w * 0.1, y0 - h * 0.06);
    cairo_line_to(cr, cx + w * 0.09, y0);
    cairo_close_path(cr);
    setColor(cr, kGold);
    cairo_fill_preserve(cr);
    setColor(cr, kGoldDark);
    cairo_stroke(cr);
  } else {
    // A feathered cap
    cairo_move_to(cr, cx - w * 0.09, headY - w * 0.03);
    cairo_curve_to(cr, cx - w * 0.08, headY - w * 0.13, cx + w * 0.08, headY - w * 0.13, cx + w * 0.09, headY - w * 0.03);
    cairo_close_path(cr);
    setColor(cr, robe);
    cairo_fill(cr);
    cairo_move_to(cr, cx + w * 0.05, headY - w * 0.1);
    cairo_curve_to(cr, cx + w * 0.12, headY - w * 0.2, cx + w * 0.18, headY - w * 0.16, cx + w * 0.2, headY - w * 0.2);
    cairo_set_line_width(cr, w * 0.02);
    setColor(cr, kGold);
    cairo_stroke(cr);
  }
  // The figure holds its suit.
  drawSuitPip(cr, suit, cx + w * 0.2, bodyTop + h * 0.05, h * 0.16);
}

}  // namespace

std::string_view cardCornerLabel(char digit) {
  switch (digit) {
    case '0': return "2";
    case '1': return "3";
    case '2': return "4";
    case '3': return "5";
    case '4': return "6";
    case '5': return "F";
    case '6': return "C";
    case '7': return "R";
    case '8': return "A";
    case '9': return "7";
    default: return "?";
  }
}

bool isCardCode(std::string_view code) {
  // The length is tested first, so the two index reads stay in bounds even for an empty code.
  // Letters must be lower case.
  return code.size() == 2 && code[0] >= '0' && code[0] <= '9' &&
         (code[1] == 'c' || code[1] == 'b' || code[1] == 's' || code[1] == 'd');
}

void drawSuitPip(cairo_t* cr, char suit, double cx, double cy, double size) {
  // A zero scale would put the Cairo context into an error state, after which it ignores further
  // drawing.
  if (size <= 0) return;
  Saved s(cr);
  // Moving before scaling keeps cx and cy in the caller's units. With size 50, the bowl's top edge
  // at -0.42 lands 21 units above cy. An unknown suit draws nothing.
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, size, size);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (suit) {
    case 'c': cupPip(cr); break;
    case 'd': coinPip(cr); break;
    case 's': swordPip(cr); break;
    case 'b': batonPip(cr); break;
    default: break;
  }
}

void drawCardFace(cairo_t* cr, double w, double h, std::string_view code) {
  if (w <= 0 || h <= 0) return;
  Saved s(cr);
  double r = w * 0.09;
  // Paper with a warm gradient, a dark edge and a thin gold frame.
  roundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.99, 0.95);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.91, 0.80);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  // The floor keeps the edge visible on small cards: a width of 40 would give 0.6 and gets 1,
  // while 144 gives 2.16.
  cairo_set_line_width(cr, std::max(1.0, w * 0.015));
  cairo_set_source_rgb(cr, 0.35, 0.28, 0.18);
  cairo_stroke(cr);
  roundedRect(cr, w * 0.06, h * 0.045, w * 0.88, h * 0.91, r * 0.6);
  cairo_set_line_width(cr, std::max(0.6, w * 0.01));
  setColor(cr, Color::rgb(0xc9a24a, 0.8));
  cairo_stroke(cr);
  // The paper is already painted, so a bad code still yields a complete blank card. Past this
  // point both characters are known to be valid.
  if (!isCardCode(code)) {
    drawCenteredText(cr, "?", kFontBebas, h * 0.4, false, w / 2, h / 2, kInk);
    return;
  }
  char digit = code[0], suit = code[1];
  Color ink = suitInk(suit);
  // Corner indices: label and a small pip, top-left and (turned) bottom-right.
  for (int corner = 0; corner < 2; ++corner) {
    Saved c(cr);
    if (corner == 1) {
      // Move and half turn together send (x, y) to (w - x, h - y). On a 100 x 200 card the label
      // centred at (15, 24) reappears upside down at (85, 176). Saved undoes this at the end of
      // the pass.
      cairo_translate(cr, w, h);
      cairo_rotate(cr, kPi);
    }
    drawCenteredText(cr, cardCornerLabel(digit), kFontBebas, h * 0.17, false, w * 0.15, h * 0.12, ink);
    drawSuitPip(cr, suit, w * 0.15, h * 0.245, h * 0.09);
  }
  int pips = pipCount(digit);
  // The area that the layout fractions refer to, set in from the index columns. On a 100 x 200
  // card it spans 24 to 76 across and 26 to 174 down, so a fraction pair of (0.5, 0.5) is the
  // card's centre.
  double ix = w * 0.24, iy = h * 0.13, iw = w * 0.52, ih = h * 0.74;
  if (pips == 1) {
    // The ace: one large pip in a laurel of two arcs.
    cairo_set_line_width(cr, w * 0.02);
    setColor(cr, Color::rgb(0x2f6b2a, 0.7));
    cairo_new_sub_path(cr);
    // This arc covers the left side from 117 to 243 degrees and the next one mirrors it on the
    // right, leaving gaps of 54 degrees at top and bottom.
    cairo_arc(cr, w / 2, h / 2, w * 0.3, kPi * 0.65, kPi * 1.35);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w / 2, h / 2, w * 0.3, -kPi * 0.35, kPi * 0.35);
    cairo_stroke(cr);
    drawSuitPip(cr, suit, w / 2, h / 2, h * 0.42);
  } else if (pips > 1) {
    // Pips shrink as their number grows, to keep neighbours apart: on a card 200 high they measure
    // 46, 42, 38 and, for seven, 33.
    double pipSize = pips <= 3 ? h * 0.23 : pips <= 5 ? h * 0.21 : pips == 6 ? h * 0.19 : h * 0.165;
    for (auto [fx, fy] : pipLayout(pips)) drawSuitPip(cr, suit, ix + iw * fx, iy + ih * fy, pipSize);
  } else {
    figure(cr, w, h, digit, suit);
  }
  if (digit == '9') {
    // The strongest card of its suit carries a gold star by its index.
    cairo_new_path(cr);
    double cx = w * 0.85, cy = h * 0.1, ro = w * 0.08;
    // Ten points, 36 degrees apart and starting straight up, alternate between the outer radius
    // and 0.42 of it, which gives five tips. The star sits top right, a corner without an index.
    for (int i = 0; i < 10; ++i) {
      double rr = i % 2 ? ro * 0.42 : ro;
      double a = -kPi / 2 + i * kPi / 5;
      if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
      else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    setColor(cr, kGold);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, w * 0.01);
    setColor(cr, kGoldDark);
    cairo_stroke(cr);
  }
}

void drawCardBack(cairo_t* cr, double w, double h) {
  if (w <= 0 || h <= 0) return;
  Saved s(cr);
  double r = w * 0.09;
  roundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
  cairo_set_source_rgb(cr, 0.98, 0.95, 0.86);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, w * 0.015));
  cairo_set_source_rgb(cr, 0.35, 0.28, 0.18);
  cairo_stroke(cr);
  // The margin comes from the width on all four sides, so the pale border is equally wide all
  // round.
  double m = w * 0.07;
  roundedRect(cr, m, m, w - 2 * m, h - 2 * m, r * 0.6);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.08, 0.14);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.32, 0.03, 0.08);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  // A gold lattice inside the frame.
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_set_line_width(cr, std::max(0.5, w * 0.012));
  setColor(cr, Color::rgb(0xe3b341, 0.45));
  double step = w * 0.14;
  // Each step adds two diagonals, one falling and one rising. Starting at -h is needed because a
  // line that begins there only reaches the card's left edge at the far end; starting at 0 would
  // leave the left side partly bare.
  for (double d = -h; d < w + h; d += step) {
    cairo_move_to(cr, d, 0);
    cairo_line_to(cr, d + h, h);
    cairo_move_to(cr, d, h);
    cairo_line_to(cr, d + h, 0);
  }
  // One stroke for the whole lattice keeps the translucent gold even; stroking line by line would
  // make the crossings brighter.
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_set_line_width(cr, std::max(0.8, w * 0.02));
  setColor(cr, kGold);
  cairo_stroke(cr);
  // Medallion
  cairo_new_sub_path(cr);
  cairo_arc(cr, w / 2, h / 2, w * 0.2, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0.32, 0.03, 0.08);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, w * 0.03);
  setColor(cr, kGold);
  cairo_stroke(cr);
  // Sized from the width like the medallion, so the letter fits the circle whatever the card's
  // proportions.
  drawCenteredText(cr, "T", kFontBebas, w * 0.3, false, w / 2, h / 2, kGoldLight);
}

}  // namespace tarvola::art
