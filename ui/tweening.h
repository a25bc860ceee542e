#pragma once
// Short forms for the tweens the interface uses most (fade, slide, scale, finish callback), so
// that call sites read as the animation they make.
#include <functional>
#include <utility>

#include "platform/display/tween.h"

namespace tarvola::ui {

inline TweenProps fadeTo(double alpha) {
  TweenProps p;
  p.alpha = alpha;
  return p;
}
inline TweenProps slideY(double y) {
  TweenProps p;
  p.y = y;
  return p;
}
inline TweenProps slideX(double x) {
  TweenProps p;
  p.x = x;
  return p;
}
inline TweenProps scaleTo(double s) {
  TweenProps p;
  p.scale = s;
  return p;
}
inline TweenOptions then(std::function<void()> done, double delay = 0, Ease ease = Ease::QuadOut) {
  TweenOptions o;
  o.onComplete = std::move(done);
  o.delay = delay;
  o.ease = ease;
  return o;
}
inline TweenOptions eased(Ease ease, double delay = 0) {
  TweenOptions o;
  o.ease = ease;
  o.delay = delay;
  return o;
}

}  // namespace tarvola::ui
