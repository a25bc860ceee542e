/*
 * Draws a numbered chat face with Cairo by combining a small set of eye and mouth shapes. The
 * picture's drawer calls disegna, which looks up the row for the number, paints the shadow, the
 * shaded disc and the optional extras, then lets occhi and bocca paint the features on top. These
 * helpers share one coordinate system: the origin is the middle of the box, y grows downwards and
 * lengths are fractions of the box size, so a face keeps its proportions when the size changes.
 */
#include "assets/art/emoticons.h"

#include <cairo.h>

#include <cmath>

#include "assets/art/art.h"
#include "assets/art/palette.h"

namespace tarvola::art {

namespace {

// A new value also needs a case in occhi: the switch there has no default branch and would draw
// nothing for it.
enum class Occhi { Tondi, Chiusi, Felici, Cuori, Stelle, Occhiolino, Arrabbiati, Lacrime, Occhiali, Spirale, Aperti };
enum class Bocca { Sorriso, Risata, Triste, Dritta, O, Lingua, Denti, Smorfia, Bacio };

// The two flags default to false so that a row can leave them out. A row that wants sudore alone
// must still spell out the false before it, as faces 10 and 11 do.
struct Faccia {
  Occhi occhi;
  Bocca bocca;
  Color pelle;
  bool guance = false;
  bool sudore = false;
};

// The position is the number: disegna reads entry n - 1, so a row inserted in the middle changes
// the face of the numbers after it.
const Faccia kFacce[kEmoticons] = {
    {Occhi::Tondi, Bocca::Sorriso, kGold, true},          // 1 happy
    {Occhi::Felici, Bocca::Risata, kGold, true},          // 2 laughing
    {Occhi::Lacrime, Bocca::Risata, kGold},               // 3 tears of joy
    {Occhi::Occhiolino, Bocca::Lingua, kGold},            // 4 wink
    {Occhi::Cuori, Bocca::Sorriso, kGold, true},          // 5 love
    {Occhi::Occhiali, Bocca::Sorriso, kGold},             // 6 cool
    {Occhi::Stelle, Bocca::O, kGold},                     // 7 amazed
    {Occhi::Aperti, Bocca::O, kGold},                     // 8 surprised
    {Occhi::Tondi, Bocca::Dritta, kGold},                 // 9 neutral
    {Occhi::Chiusi, Bocca::Dritta, kGold, false, true},   // 10 phew
    {Occhi::Tondi, Bocca::Smorfia, kGold, false, true},   // 11 nervous
    {Occhi::Tondi, Bocca::Triste, kGold},                 // 12 sad
    {Occhi::Lacrime, Bocca::Triste, kGold},               // 13 crying
    {Occhi::Arrabbiati, Bocca::Triste, Color::rgb(0xe8743b)},  // 14 angry
    {Occhi::Arrabbiati, Bocca::Denti, Color::rgb(0xd9442f)},   // 15 furious
    {Occhi::Spirale, Bocca::Smorfia, kGold},              // 16 dizzy
    {Occhi::Chiusi, Bocca::Bacio, kGold, true},           // 17 kiss
    {Occhi::Chiusi, Bocca::Denti, kGold},                 // 18 grin
};

// Strokes the path built so far and clears it, so callers add their lines first. It leaves its
// colour as the source, which is why each fill sets its own.
void linea(cairo_t* cr, double w, const Color& c) {
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setColor(cr, c);
  cairo_stroke(cr);
}

// Runs from the bottom tip up the left side to the notch, then back down the right. s is a scale,
// not a width: the tip is at y + 0.9s, the notch at y - 0.35s.
void cuore(cairo_t* cr, double x, double y, double s) {
  cairo_move_to(cr, x, y + s * 0.9);
  cairo_curve_to(cr, x - s * 1.4, y - s * 0.1, x - s * 0.6, y - s * 1.1, x, y - s * 0.35);
  cairo_curve_to(cr, x + s * 0.6, y - s * 1.1, x + s * 1.4, y - s * 0.1, x, y + s * 0.9);
  setColor(cr, Color::rgb(0xe0245e));
  cairo_fill(cr);
}

void stella(cairo_t* cr, double x, double y, double r) {
  // Ten corners 36 degrees apart, starting straight up. Even ones lie at r and odd ones at 0.45 r,
  // which gives five points.
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double rr = i % 2 ? r * 0.45 : r;
    if (i == 0) cairo_move_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
    else cairo_line_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
  }
  cairo_close_path(cr);
  setColor(cr, Color::rgb(0xfff3b0));
  // A plain fill would drop the path, and the outline below would have nothing to stroke.
  cairo_fill_preserve(cr);
  linea(cr, r * 0.12, Color::rgb(0xb07d12));
}

void occhi(cairo_t* cr, Occhi o, double s) {
  const Color ink = Color::rgb(0x3b2410);
  // For a size of 100 the eyes sit at x -18 and 18, y -10, with a base radius of 7 that the cases
  // scale.
  const double ex = 0.18 * s, ey = -0.1 * s, r = 0.07 * s;
  for (int lato : {-1, 1}) {
    const double x = lato * ex;
    switch (o) {
      case Occhi::Tondi:
        cairo_arc(cr, x, ey, r, 0, 2 * M_PI);
        setColor(cr, ink);
        cairo_fill(cr);
        cairo_arc(cr, x - r * 0.3, ey - r * 0.35, r * 0.32, 0, 2 * M_PI);
        setColor(cr, kWhite);
        cairo_fill(cr);
        break;
      case Occhi::Aperti:
        cairo_arc(cr, x, ey, r * 1.4, 0, 2 * M_PI);
        setColor(cr, kWhite);
        cairo_fill_preserve(cr);
        linea(cr, s * 0.02, ink);
        cairo_arc(cr, x, ey, r * 0.7, 0, 2 * M_PI);
        setColor(cr, ink);
        cairo_fill(cr);
        break;
      case Occhi::Chiusi:
        cairo_move_to(cr, x - r * 1.3, ey);
        cairo_line_to(cr, x + r * 1.3, ey);
        linea(cr, s * 0.045, ink);
        break;
      case Occhi::Felici:
        // With y downwards, 1.1 to 1.9 pi passes over the top of the circle, giving an arch. The
        // lowered centre keeps it at eye level, from 0.6 r above ey to about 0.2 r below.
        cairo_arc(cr, x, ey + r * 0.6, r * 1.2, M_PI * 1.1, M_PI * 1.9);
        linea(cr, s * 0.045, ink);
        break;
      case Occhi::Cuori: cuore(cr, x, ey, r * 1.7); break;
      case Occhi::Stelle: stella(cr, x, ey, r * 1.9); break;
      case Occhi::Occhiolino:
        // The left eye stays open and the right one becomes the arch.
        if (lato < 0) {
          cairo_arc(cr, x, ey, r, 0, 2 * M_PI);
          setColor(cr, ink);
          cairo_fill(cr);
        } else {
          cairo_arc(cr, x, ey + r * 0.6, r * 1.2, M_PI * 1.1, M_PI * 1.9);
          linea(cr, s * 0.045, ink);
        }
        break;
      case Occhi::Arrabbiati:
        cairo_arc(cr, x, ey + r * 0.4, r * 0.9, 0, 2 * M_PI);
        setColor(cr, ink);
        cairo_fill(cr);
        cairo_move_to(cr, x - lato * r * 1.8, ey - r * 2.0);
        cairo_line_to(cr, x + lato * r * 1.4, ey - r * 0.6);
        linea(cr, s * 0.045, ink);
        break;
      case Occhi::Lacrime:
        cairo_arc(cr, x, ey + r * 0.6, r * 1.2, M_PI * 1.1, M_PI * 1.9);
        linea(cr, s * 0.045, ink);
        // Multiplying by lato mirrors the tear, so on both sides it falls from the outer end of
        // the arch.
        cairo_move_to(cr, x + lato * r * 1.2, ey + r * 0.8);
        cairo_curve_to(cr, x + lato * r * 2.6, ey + r * 3.0, x + lato * r * 0.4, ey + r * 3.6, x + lato * r * 0.9,
                       ey + r * 2.0);
        cairo_close_path(cr);
        setColor(cr, Color::rgb(0x4fb3f0));
        cairo_fill(cr);
        break;
      case Occhi::Occhiali:
        roundedRect(cr, x - r * 2.1, ey - r * 1.3, r * 4.2, r * 2.6, r * 0.9);
        setColor(cr, Color::rgb(0x1b1b1b));
        cairo_fill(cr);
        cairo_move_to(cr, x - r * 1.4, ey - r * 0.6);
        cairo_line_to(cr, x - r * 0.4, ey - r * 0.6);
        linea(cr, s * 0.02, Color::rgb(0x9aa0a6));
        break;
      case Occhi::Spirale:
        // The radius grows from 0.1 r to 1.46 r while the angle reaches 11.9 radians, a little
        // under two turns.
        for (int k = 0; k < 18; ++k) {
          const double a = k * 0.7, rr = r * 0.1 + k * r * 0.08;
          if (k == 0) cairo_move_to(cr, x + rr * std::cos(a), ey + rr * std::sin(a));
          else cairo_line_to(cr, x + rr * std::cos(a), ey + rr * std::sin(a));
        }
        linea(cr, s * 0.025, ink);
        break;
    }
  }
  // The bridge joins both lenses, so it is drawn once after the loop. At size 100 it spans -3.3 to
  // 3.3, exactly the gap between their inner edges.
  if (o == Occhi::Occhiali) {
    cairo_move_to(cr, -ex + r * 2.1, ey - r * 0.4);
    cairo_line_to(cr, ex - r * 2.1, ey - r * 0.4);
    linea(cr, s * 0.03, Color::rgb(0x1b1b1b));
  }
}

void bocca(cairo_t* cr, Bocca b, double s) {
  const Color ink = Color::rgb(0x3b2410);
  const double y = 0.17 * s;
  switch (b) {
    case Bocca::Sorriso:
      // Angles between 0 and pi lie below the centre here, so this arc is a smile; Triste uses
      // angles above pi for the opposite curve.
      cairo_arc(cr, 0, y - 0.1 * s, 0.2 * s, M_PI * 0.2, M_PI * 0.8);
      linea(cr, s * 0.045, ink);
      break;
    case Bocca::Risata:
    case Bocca::Lingua:
      cairo_move_to(cr, -0.22 * s, y - 0.04 * s);
      cairo_curve_to(cr, -0.2 * s, y + 0.24 * s, 0.2 * s, y + 0.24 * s, 0.22 * s, y - 0.04 * s);
      cairo_close_path(cr);
      setColor(cr, Color::rgb(0x6b2316));
      cairo_fill(cr);
      if (b == Bocca::Lingua) {
        cairo_arc(cr, 0.06 * s, y + 0.12 * s, 0.08 * s, 0, 2 * M_PI);
        setColor(cr, Color::rgb(0xf06b8a));
        cairo_fill(cr);
      } else {
        // Painted after the dark mouth, and narrower than it, so that it reads as the upper teeth.
        cairo_rectangle(cr, -0.17 * s, y - 0.03 * s, 0.34 * s, 0.05 * s);
        setColor(cr, kWhite);
        cairo_fill(cr);
      }
      break;
    case Bocca::Triste:
      cairo_arc(cr, 0, y + 0.16 * s, 0.17 * s, M_PI * 1.2, M_PI * 1.8);
      linea(cr, s * 0.045, ink);
      break;
    case Bocca::Dritta:
      cairo_move_to(cr, -0.14 * s, y + 0.03 * s);
      cairo_line_to(cr, 0.14 * s, y + 0.03 * s);
      linea(cr, s * 0.045, ink);
      break;
    case Bocca::O:
      cairo_arc(cr, 0, y + 0.04 * s, 0.08 * s, 0, 2 * M_PI);
      setColor(cr, Color::rgb(0x6b2316));
      cairo_fill(cr);
      break;
    case Bocca::Denti:
      roundedRect(cr, -0.22 * s, y - 0.04 * s, 0.44 * s, 0.15 * s, 0.05 * s);
      setColor(cr, kWhite);
      cairo_fill_preserve(cr);
      linea(cr, s * 0.025, ink);
      // The separate segments collect in one path, and the single stroke after the middle line
      // draws them together.
      for (int k = -1; k <= 1; ++k) {
        cairo_move_to(cr, k * 0.07 * s, y - 0.04 * s);
        cairo_line_to(cr, k * 0.07 * s, y + 0.11 * s);
      }
      cairo_move_to(cr, -0.22 * s, y + 0.035 * s);
      cairo_line_to(cr, 0.22 * s, y + 0.035 * s);
      linea(cr, s * 0.015, ink);
      break;
    case Bocca::Smorfia:
      cairo_move_to(cr, -0.18 * s, y + 0.05 * s);
      // Odd steps go up to y - 0.01s and even ones down to y + 0.05s. Six steps of 0.06s end at
      // 0.18s, mirroring the start.
      for (int k = 1; k <= 6; ++k) cairo_line_to(cr, -0.18 * s + k * 0.06 * s, y + (k % 2 ? -0.01 : 0.05) * s);
      linea(cr, s * 0.04, ink);
      break;
    case Bocca::Bacio:
      cairo_arc(cr, 0.02 * s, y - 0.01 * s, 0.045 * s, -M_PI / 2, M_PI / 2);
      // Cairo joins a new arc to the current point with a line. Here the first arc ends where this
      // one starts, at y + 0.035s, so no extra line shows.
      cairo_arc(cr, 0.02 * s, y + 0.08 * s, 0.045 * s, -M_PI / 2, M_PI / 2);
      linea(cr, s * 0.035, ink);
      cuore(cr, 0.26 * s, y - 0.1 * s, 0.06 * s);
      break;
  }
}

void disegna(cairo_t* cr, int n, double size) {
  // The radius stays below half the box to leave room for the rim and the lowered shadow: 46 of 50
  // at size 100.
  const double s = size, r = size * 0.46;
  cairo_save(cr);
  cairo_translate(cr, size / 2, size / 2);
  // The shadow, the face with its shine, the rim.
  cairo_arc(cr, 0, s * 0.02, r, 0, 2 * M_PI);
  setColor(cr, Color::rgb(0x000000, 0.3));
  cairo_fill(cr);
  // A number outside the table gets a plain gold face with round eyes and a straight mouth, so the
  // index stays in range.
  const Faccia f = n >= 1 && n <= kEmoticons ? kFacce[n - 1] : Faccia{Occhi::Tondi, Bocca::Dritta, kGold};
  // The inner circle is shifted up and left, which puts the pale shine there; the skin colour is
  // reached at 0.7 and darkens towards the edge.
  cairo_pattern_t* g = cairo_pattern_create_radial(-r * 0.35, -r * 0.4, r * 0.1, 0, 0, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.96, 0.72);
  cairo_pattern_add_color_stop_rgb(g, 0.7, f.pelle.r, f.pelle.g, f.pelle.b);
  cairo_pattern_add_color_stop_rgb(g, 1, f.pelle.r * 0.75, f.pelle.g * 0.7, f.pelle.b * 0.6);
  cairo_arc(cr, 0, -s * 0.01, r * 0.97, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the pattern, so releasing ours here ends it once the
  // source is replaced.
  cairo_pattern_destroy(g);
  linea(cr, s * 0.025, Color::rgb(0x9c6a10));
  if (f.guance) {
    for (int lato : {-1, 1}) {
      cairo_arc(cr, lato * 0.27 * s, 0.08 * s, 0.06 * s, 0, 2 * M_PI);
      setColor(cr, Color::rgb(0xf07a6a, 0.5));
      cairo_fill(cr);
    }
  }
  if (f.sudore) {
    // The second curve ends at the starting point, so the drop is closed without a closing line.
    cairo_move_to(cr, 0.3 * s, -0.3 * s);
    cairo_curve_to(cr, 0.38 * s, -0.18 * s, 0.36 * s, -0.12 * s, 0.3 * s, -0.12 * s);
    cairo_curve_to(cr, 0.24 * s, -0.12 * s, 0.22 * s, -0.18 * s, 0.3 * s, -0.3 * s);
    setColor(cr, Color::rgb(0x7cc8f5));
    cairo_fill(cr);
  }
  // The features come last so that the cheeks and the disc cannot cover them.
  occhi(cr, f.occhi, s);
  bocca(cr, f.bocca, s);
  cairo_restore(cr);
}

}  // namespace

std::shared_ptr<Picture> emoticonPicture(int n, double size, bool centred) {
  // The origin is half the size when centred, otherwise the top left corner.
  const double o = centred ? size / 2 : 0;
  return DisplayObject::make<Picture>(
      size, size, [n](cairo_t* cr, double w, double) { disegna(cr, n, w); }, o, o);
}

}  // namespace tarvola::art
