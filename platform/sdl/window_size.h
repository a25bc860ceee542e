#pragma once
// The size the game's window opens at: the largest of the design's shape (or the --device shape)
// that fits the usable area of the display (the desktop less its panels and docks, and less the
// window's own title bar and borders), unless the player's own size from the last run still fits.
// A pure function, so that the sizes for a few displays are tested without one.
#include <optional>

namespace tarvola {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;  // the decorations the window manager adds
};

inline constexpr PixelSize kMinimumWindow{240, 360};

// aspect: width / height of the content (2:3 for the 640 x 960 design). remembered: the window's
// size when the game last closed; kept when it fits the usable area with its frame, else ignored.
// The result never goes below kMinimumWindow (a tiny usable area yields the minimum).
PixelSize initialWindowSize(PixelSize usable, double aspect, std::optional<PixelSize> remembered,
                            WindowFrame frame = {});

}  // namespace tarvola
