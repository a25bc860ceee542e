/*
 * Keeps a remembered size that fits, otherwise fits the aspect into the room left inside the
 * frame, trying the full height first.
 */
#include "platform/sdl/window_size.h"

#include <algorithm>
#include <cmath>

namespace tarvola {

PixelSize initialWindowSize(PixelSize usable, double aspect, std::optional<PixelSize> remembered, WindowFrame frame) {
  // The negated comparison also catches NaN, which compares false with everything.
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 2.0 / 3.0;
  const int roomW = std::max(0, usable.width - frame.left - frame.right);
  const int roomH = std::max(0, usable.height - frame.top - frame.bottom);
  if (remembered && remembered->width >= kMinimumWindow.width && remembered->height >= kMinimumWindow.height &&
      remembered->width <= roomW && remembered->height <= roomH) {
    return *remembered;
  }
  // The largest of the shape inside the room: limited by the height, or by the width.
  int height = roomH;
  int width = int(std::floor(height * aspect));
  // In 600 x 1400 at 2:3, full height needs width 933, so width becomes 600 and height 900.
  if (width > roomW) {
    width = roomW;
    height = int(std::floor(width / aspect));
  }
  if (width < kMinimumWindow.width || height < kMinimumWindow.height) return kMinimumWindow;
  return {width, height};
}

}  // namespace tarvola
