/*
 * Runs two endless decorations on the tween engine and its loop's timers. The stars restart from a
 * repeating timer, while the sheen chains itself: a one-shot timer starts a sweep, and the end of
 * the sweep sets the next timer. Their callbacks capture this, so each destructor cancels the
 * timer first and then kills the tweens.
 */
#include "ui/decorations.h"

#include "assets/art/pictures.h"
#include "ui/tweening.h"

namespace tarvola::ui {

Stars::Stars(TweenEngine& tweens, DisplayObject& parent, Point first, Point second, double size)
    : tweens_(tweens) {
  auto make = [&](const char* name, Point at) {
    auto star = art::iconPicture(art::Icon::Star, size, true);
    star->name = name;
    star->x = at.x;
    star->y = at.y;
    star->scaleX = star->scaleY = 0;
    star->touchEnabled = false;
    parent.addChild(star);
    return DisplayPtr(star);
  };
  stella1_ = make("stella1", first);
  stella2_ = make("stella2", second);
  cycle();
  // A cycle takes 1.4 s (0.4 delay, 0.8 growth, 0.2 fade for the second star), so it is over
  // before the next one resets the stars at 1.9 s.
  timer_ = tweens.loop().every(kPeriodMs, [this] { cycle(); });
}

Stars::~Stars() {
  timer_.cancel();
  tweens_.killTweensOf(stella1_.get());
  tweens_.killTweensOf(stella2_.get());
}

void Stars::cycle() {
  double delay = 0;
  for (const DisplayPtr& star : {stella1_, stella2_}) {
    // The last cycle left the star at full size and transparent; both values must be reset before
    // it can grow into view again.
    star->scaleX = star->scaleY = 0;
    star->alpha = 1;
    tweens_.to(star, 0.8, scaleTo(1), eased(Ease::QuadOut, delay));
    tweens_.to(star, 0.2, fadeTo(0), eased(Ease::Linear, delay + 0.8));
    delay += 0.4;
  }
}

Sheen::Sheen(TweenEngine& tweens, DisplayObject& parent, double height, std::function<double()> random)
    : tweens_(tweens), random_(std::move(random)) {
  auto band = std::make_shared<Picture>(60, height, [](cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }, 30, height / 2);
  band->name = "eff";
  band->x = -95;
  band->rotation = 12;
  band->touchEnabled = false;
  eff_ = band;
  parent.addChild(band);
  schedule();
}

Sheen::~Sheen() {
  *alive_ = false;
  timer_.cancel();
  tweens_.killTweensOf(eff_.get());
}

void Sheen::schedule() {
  const double r = random_ ? random_() : 0.5;
  // A random value of 0 gives 1000 ms and 0.5 gives 3500 ms, which is also the fixed pause when no
  // random function was given.
  const int64_t pauseMs = 1000 + static_cast<int64_t>(r * 5000);
  timer_ = tweens_.loop().after(pauseMs, [this] {
    eff_->x = -95;
    // The weak pointer expires with the Sheen, so a completion callback that outlives it can tell
    // before touching this.
    std::weak_ptr<bool> alive = alive_;
    tweens_.to(eff_, 1.0, slideX(95), then([this, alive] {
                 if (!alive.expired()) schedule();
               }, 0, Ease::QuadIn));
  });
}

}  // namespace tarvola::ui
