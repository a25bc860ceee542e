/*
 * Fits the stage to a screen: both layout functions compare the height with 1.5 times the width to
 * decide which side limits the scale.
 */
#include "platform/display/backend.h"

#include <algorithm>

namespace tarvola {

// 750 x 1334 gives 0.5622, just not tall.
bool isTallScreen(const ScreenSize& s) {
  double longer = std::max(s.width, s.height), shorter = std::min(s.width, s.height);
  return longer > 0 && shorter / longer < 0.562;
}

LayoutOffsets computeLayoutOffsets(const ScreenSize& s, bool tall) {
  LayoutOffsets o;
  // At least 1, so the divisions below never meet zero.
  double w = std::max(1, s.width), h = std::max(1, s.height);
  o.molY = 1;
  o.offSetY = 1.5 * w;
  if (o.offSetY < h) {
    o.molY = 640 / w;
    // Spare height in stage units, halved below: 640 x 1136 leaves 176, so 88.
    o.offSetY = (h - 1.5 * w) * 640 / w;
  } else {
    o.molY = 960 / h;
    o.offSetY = 0;
  }
  o.offSetY /= 2;
  o.offSetiPhoneX = tall ? -40 : 0;
  return o;
}

StageViewport StageViewport::forScreen(int widthPx, int heightPx) {
  StageViewport v;
  double w = std::max(1, widthPx), h = std::max(1, heightPx);
  if (h >= 1.5 * w) {
    v.scale = w / Stage::kWidth;
    v.originX = 0;
    v.originY = (h - Stage::kHeight * v.scale) / 2;
  } else {
    // Height limits here, and the spare width is split evenly between both sides.
    v.scale = h / Stage::kHeight;
    v.originX = (w - Stage::kWidth * v.scale) / 2;
    v.originY = 0;
  }
  return v;
}

bool HeadlessBackend::renderToPng(Stage&, const std::string&, std::string* error) {
  if (error) *error = "the headless display back-end draws nothing; use the SDL back-end";
  return false;
}

}  // namespace tarvola
