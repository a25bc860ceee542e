// The window's first size on a few displays: it fits the usable area at the design's shape, keeps
// the player's size while it fits, and never goes below the minimum.
#include "platform/sdl/window_size.h"

#include <gtest/gtest.h>

namespace tarvola {
namespace {

TEST(WindowSize, FitsTheUsableAreaAtTheDesignShape) {
  const double design = 640.0 / 960.0;
  struct Case {
    const char* display;
    PixelSize usable;
    WindowFrame frame;
    double aspect;
    std::optional<PixelSize> remembered;
    PixelSize expected;
  };
  const Case cases[] = {
      // A 1280 x 800 laptop with a 32-pixel panel and a 28-pixel title bar: 740 high, not 960.
      {"1280x800", {1280, 768}, {28, 0, 0, 0}, design, {}, {493, 740}},
      {"1920x1080", {1920, 1050}, {30, 1, 1, 1}, design, {}, {679, 1019}},
      {"no frame (no window manager)", {1024, 768}, {}, design, {}, {512, 768}},
      // A phone shape (--device 1080x2340) on a 4K display, limited by the height.
      {"3840x2160, phone shape", {3840, 2110}, {}, 1080.0 / 2340.0, {}, {973, 2110}},
      // A display narrower than the shape: limited by the width.
      {"portrait 600x1400", {600, 1400}, {}, design, {}, {600, 900}},
      // The player's own size is kept while it fits, dropped when it no longer does.
      {"remembered, fits", {1920, 1050}, {}, design, PixelSize{900, 700}, {900, 700}},
      {"remembered, too tall now", {1280, 768}, {28, 0, 0, 0}, design, PixelSize{640, 960}, {493, 740}},
      {"remembered, below the minimum", {1920, 1050}, {}, design, PixelSize{10, 10}, {700, 1050}},
      {"tiny usable area", {200, 200}, {}, design, {}, kMinimumWindow},
      {"no usable area reported", {0, 0}, {}, design, {}, kMinimumWindow},
      {"a broken aspect falls back to the design", {1024, 768}, {}, 0.0, {}, {512, 768}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.display);
    const PixelSize got = initialWindowSize(k.usable, k.aspect, k.remembered, k.frame);
    EXPECT_EQ(got.width, k.expected.width);
    EXPECT_EQ(got.height, k.expected.height);
  }
}

}  // namespace
}  // namespace tarvola
