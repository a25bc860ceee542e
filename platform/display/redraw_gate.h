#pragma once
// Whether the window needs a new frame. The client draws only when what a frame would show has
// changed (a tween moved something, a screen changed, a text was typed, a button went down) and
// sleeps otherwise: on a static screen it draws nothing at all.
//
// What a frame shows is summed up in a fingerprint of the drawn tree: each drawn object's identity,
// place, scale, rotation, alpha, tint, content version (text, art, frames), mask and pressed state,
// the focused field (its caret), in drawing order. Walking the tree costs far less than drawing it,
// so the gate is asked before every frame; anything that changes a frame changes the fingerprint.
//
// After a change the gate asks for two more frames of the still tree: the SDL back-end draws a
// picture that has stopped turning from a sharper, pre-rotated raster once it has kept its angle
// for two frames.
#include <cstdint>

namespace tarvola {

class Stage;

class RedrawGate {
 public:
  // True when a frame drawn now would differ from the last one drawn (or none was drawn yet, or
  // invalidate() was called since).
  bool needsFrame(const Stage& stage);
  // Records that a frame of the stage as it is now has been drawn.
  void drawn(const Stage& stage);
  // The next needsFrame() is true: the window was uncovered, resized or moved to another display.
  void invalidate() { valid_ = false; }

  // The fingerprint of what a frame of the stage would show.
  static uint64_t fingerprint(const Stage& stage);

 private:
  static constexpr int kSettleFrames = 2;
  uint64_t last_ = 0;
  bool valid_ = false;
  int settleFrames_ = 0;
};

}  // namespace tarvola
