/*
 * Draws a coin in several widths, one per frame, and steps through them on a repeating loop timer
 * to make it look as if it turns. play and stop start and cancel that timer.
 */
#include "ui/spinning_coin.h"

#include <cmath>
#include <numbers>

#include "assets/art/art.h"

namespace tarvola::ui {

SpinningCoin::SpinningCoin(EventLoop& loop, double size) : loop_(loop) {
  clip_ = std::make_shared<Clip>("moneta", kFrames);
  // Frames count from 1. Frame 3 has |cos(45°)|, about 0.71 of the width; frame 5 would be 0 and
  // is held at 0.08, because cairo cannot draw with a zero scale.
  for (int i = 1; i <= kFrames; ++i) {
    // Frame i shows the coin turned by (i - 1) eighths of a half turn: its width follows |cos|.
    const double squeeze = std::max(0.08, std::abs(std::cos((i - 1) * std::numbers::pi / kFrames)));
    auto pic = std::make_shared<Picture>(
        size, size,
        [squeeze](cairo_t* cr, double w, double h) {
          cairo_save(cr);
          // Moving the origin to the middle before scaling squeezes the coin towards its centre,
          // not its left edge.
          cairo_translate(cr, w / 2, 0);
          cairo_scale(cr, squeeze, 1);
          cairo_translate(cr, -w / 2, 0);
          art::drawIcon(cr, art::Icon::Coin, std::min(w, h));
          cairo_restore(cr);
        },
        size / 2, size / 2);
    pic->touchEnabled = false;
    clip_->frame(i)->addChild(pic);
  }
  clip_->gotoAndStop(1);
}

SpinningCoin::~SpinningCoin() { timer_.cancel(); }

void SpinningCoin::play() {
  // A second play keeps the running timer, so the coin does not speed up.
  if (timer_.active()) return;
  // The timer's callback does not keep the clip alive.
  std::weak_ptr<Clip> weak = clip_;
  timer_ = loop_.every(kFrameMs, [weak] {
    if (auto c = weak.lock()) c->nextFrame();
  });
}

void SpinningCoin::stop() {
  timer_.cancel();
  clip_->gotoAndStop(1);
}

}  // namespace tarvola::ui
