// The generated art: every card face is drawn and distinct, card frames are numbered as the
// table expects, and a contact sheet of the toolkit is written for people to look at.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <set>
#include <string>

#include "assets/art/pictures.h"
#include "platform/display/text.h"

namespace tarvola::art {
namespace {

// Draws into a fresh transparent surface and returns its pixels.
std::string drawn(int w, int h, const std::function<void(cairo_t*)>& draw) {
  // The callback starts from an identity transform and fully transparent pixels, so nothing from
  // an earlier drawing can affect a comparison.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  // Flushing completes pending drawing before the memory is read directly. The copy must be made
  // while the surface still exists, since the surface owns that memory.
  cairo_surface_flush(s);
  std::string pixels(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                     size_t(cairo_image_surface_get_stride(s)) * h);
  cairo_surface_destroy(s);
  return pixels;
}

// Counts by the alpha byte, which a little-endian machine stores last of a pixel's four, hence the
// start at 3.
int opaquePixels(const std::string& px) {
  int n = 0;
  for (size_t i = 3; i < px.size(); i += 4)
    if (static_cast<unsigned char>(px[i]) > 200) ++n;
  return n;
}

TEST(CardArt, FortyDistinctFacesAndABack) {
  std::set<std::string> faces;
  for (char suit : {'c', 'b', 's', 'd'}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      // The braces build a two-character string such as "0c". Parentheses would select the
      // count-and-character constructor and give 48 copies of 'c'.
      std::string code{digit, suit};
      std::string px = drawn(144, 224, [&](cairo_t* cr) { drawCardFace(cr, 144, 224, code); });
      // The limit works out at 25804 of the 32256 pixels, which leaves room for the transparent
      // corners.
      EXPECT_GT(opaquePixels(px), 144 * 224 * 8 / 10) << code;  // the card fills its box
      faces.insert(px);
    }
  }
  // The set merges identical pixel strings, so two cards that looked the same would bring the size
  // below 40.
  EXPECT_EQ(faces.size(), 40u);
  std::string back = drawn(144, 224, [](cairo_t* cr) { drawCardBack(cr, 144, 224); });
  EXPECT_EQ(faces.count(back), 0u);
  // Bad codes and sizes draw a blank face or nothing, never crash.
  for (const char* bad : {"", "x", "9x", "99", "abc"})
    drawn(72, 112, [&](cairo_t* cr) { drawCardFace(cr, 72, 112, bad); });
  drawn(10, 10, [](cairo_t* cr) { drawCardFace(cr, -5, 0, "9c"); });
}

TEST(CardArt, FaceFramesFollowTheSuitBases) {
  struct Case {
    const char* code;
    int frame;
  } cases[] = {{"", 1}, {"zz", 1}, {"0c", 2}, {"9c", 11}, {"1b", 13}, {"0d", 22}, {"5s", 37}, {"9s", 41}};
  // Frame 1 stands for an unusable code. The suits then start at 2, 12, 22 and 32 in the order c,
  // b, d, s, and the digit is added: "5s" is 32 + 5 = 37.
  for (auto& c : cases) EXPECT_EQ(cardFaceIndex(c.code), c.frame) << c.code;
  auto clip = cardFacesClip("_cartaG");
  EXPECT_EQ(clip->totalFrames(), 41);
  EXPECT_EQ(cardCornerLabel('8'), "A");
  EXPECT_EQ(cardCornerLabel('9'), "7");
}

TEST(ToolkitArt, ContactSheet) {
  // One sheet with every card, the back, the icons, buttons, panels and plates.
  const int w = 1040, h = 1000;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  drawFelt(cr, w, h);
  int i = 0;
  for (char suit : {'c', 'b', 's', 'd'}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      cairo_save(cr);
      // Ten cards to a row, with 10 units between columns and 7 between rows. The last card, i =
      // 39, starts at (928, 460) and ends at (1020, 603), above the next band at 620.
      cairo_translate(cr, 10 + (i % 10) * 102, 10 + (i / 10) * 150);
      drawCardFace(cr, 92, 143, std::string{digit, suit});
      cairo_restore(cr);
      ++i;
    }
  }
  cairo_save(cr);
  cairo_translate(cr, 10, 620);
  drawCardBack(cr, 92, 143);
  // These moves add up until the restore: the pictures start at x = 10, 120, 350, 580 and 790.
  cairo_translate(cr, 110, 0);
  drawPanel(cr, 220, 140, PanelStyle::Dark);
  cairo_translate(cr, 230, 0);
  drawPanel(cr, 220, 140, PanelStyle::Cream);
  cairo_translate(cr, 230, 0);
  drawPanel(cr, 200, 140, PanelStyle::Glass);
  cairo_translate(cr, 210, 0);
  drawLogo(cr, 220, 140);
  cairo_restore(cr);
  const ButtonStyle styles[] = {ButtonStyle::Gold, ButtonStyle::Green, ButtonStyle::Red, ButtonStyle::Blue,
                                ButtonStyle::Grey};
  for (int b = 0; b < 5; ++b) {
    cairo_save(cr);
    cairo_translate(cr, 10 + b * 205, 780);
    drawButton(cr, 195, 56, styles[b], "GIOCA");
    cairo_restore(cr);
  }
  // The bound relies on Lamp being the last enumerator; an icon added after it would be left off
  // the sheet.
  for (int k = 0; k <= static_cast<int>(Icon::Lamp); ++k) {
    cairo_save(cr);
    cairo_translate(cr, 10 + (k % 20) * 51, 850 + (k / 20) * 52);
    drawIcon(cr, static_cast<Icon>(k), 46);
    cairo_restore(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, 10, 955);
  drawSeatPlate(cr, 160, 40, false);
  cairo_translate(cr, 170, 0);
  drawSeatPlate(cr, 160, 40, true);
  cairo_translate(cr, 170, 12);
  drawTimerBar(cr, 160, 14, 0.7);
  cairo_translate(cr, 170, 0);
  drawTimerBar(cr, 160, 14, 0.2);
  cairo_restore(cr);
  cairo_destroy(cr);
  EXPECT_EQ(cairo_surface_write_to_png(s, "art_contact_sheet.png"), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace tarvola::art
