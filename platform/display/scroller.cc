/*
 * Turns finger positions into the y of one content object, which is held weakly, so a call made
 * after the content is gone does nothing or returns zero. touchDown opens a gesture, touchMove
 * writes y directly, and release either stops there or hands y to a tween through animateTo.
 * touchDown, scrollBy and an immediate scrollToPercent kill motion_ first, because a tween still
 * running would overwrite the y they leave.
 */
#include "platform/display/scroller.h"

#include <algorithm>
#include <cmath>

namespace tarvola {

KineticScroller::KineticScroller(TweenEngine& tweens, ScrollerSettings settings)
    : tweens_(tweens), settings_(settings) {}

KineticScroller::~KineticScroller() { motion_.kill(); }

void KineticScroller::setContent(const DisplayPtr& content) {
  motion_.kill();
  content_ = content;
  tracking_ = false;
  dragged_ = false;
}

void KineticScroller::setBounds(const Rect& bounds) { bounds_ = bounds; }

double KineticScroller::contentHeight() const {
  auto c = content_.lock();
  if (!c) return 0;
  Rect b = c->getBounds(nullptr);
  return std::max(0.0, b.bottom()) * c->scaleY;
}

double KineticScroller::minY() const {
  // Content 1000 tall in a 400 window at y 100 gives 100 + 400 - 1000 = -500. Content 150 tall
  // would give 350, so min() pulls it back to 100 and the range shrinks to one point.
  return std::min(maxY(), bounds_.y + bounds_.height - contentHeight());
}

double KineticScroller::toParentY(Point p) const {
  auto c = content_.lock();
  // Measured in the parent, because the content's own coordinates move with it while it scrolls.
  if (c && c->parent()) return c->parent()->globalToLocal(p).y;
  return p.y;
}

void KineticScroller::touchDown(Point p) {
  auto c = content_.lock();
  if (!c) return;
  motion_.kill();  // catch a flung list
  tracking_ = true;
  dragged_ = false;
  downY_ = toParentY(p);
  samples_.clear();
  samples_.push_back({tweens_.loop().uptimeMs(), downY_});
}

void KineticScroller::touchMove(Point p) {
  auto c = content_.lock();
  if (!tracking_ || !c) return;
  double fy = toParentY(p);
  int64_t now = tweens_.loop().uptimeMs();
  samples_.push_back({now, fy});
  // Keep the last 100 ms (and at least two samples) for the fling speed.
  while (samples_.size() > 2 && samples_.front().ms < now - 100) samples_.erase(samples_.begin());
  if (!dragged_) {
    if (std::abs(fy - downY_) < settings_.holdArea) return;
    dragged_ = true;
    anchorFingerY_ = fy;
    // The anchor in "unresisted" space, so a list caught beyond an end does not jump.
    double y = c->y, hi = maxY(), lo = minY(), r = std::max(settings_.resistance, 1e-6);
    // Inverts the resistance applied below: with hi 100 and resistance 0.4, a list caught at 140
    // is anchored at 100 + 40 / 0.4 = 200, which maps back to 140. The 1e-6 floor avoids dividing
    // by zero.
    anchorContentY_ = y > hi ? hi + (y - hi) / r : y < lo ? lo + (y - lo) / r : y;
  }
  double raw = anchorContentY_ + (fy - anchorFingerY_);
  double hi = maxY(), lo = minY();
  if (raw > hi) raw = hi + (raw - hi) * settings_.resistance;
  else if (raw < lo) raw = lo + (raw - lo) * settings_.resistance;
  c->y = raw;
}

void KineticScroller::release() {
  auto c = content_.lock();
  if (!tracking_) return;
  tracking_ = false;
  if (!c) return;
  if (!dragged_) {
    settle();
    return;
  }
  int64_t now = tweens_.loop().uptimeMs();
  double velocity = 0;  // units per ms
  // A resting finger may send no moves, so an old last sample means no fling.
  if (samples_.size() >= 2 && samples_.back().ms >= now - 100) {
    const Sample* first = &samples_.front();
    // touchMove trims against the time of the last move and keeps two samples however old, so the
    // window is applied again here.
    for (auto& s : samples_)
      if (s.ms >= now - 100) {
        first = &s;
        break;
      }
    // The 16 ms floor tames bunched samples: 10 units in 2 ms count as 0.625 units/ms, not 5.
    double dt = std::max(double(now - first->ms), 16.0);
    velocity = (samples_.back().y - first->y) / dt;
  }
  double hi = maxY(), lo = minY();
  double y = c->y;
  if (y > hi || y < lo) {
    animateTo(std::clamp(y, lo, hi), settings_.springSeconds);
    return;
  }
  // At -1 unit/ms the target lies 400 units further up, reached in 0.3 + 0.5 = 0.8 s.
  double target = std::clamp(y + velocity * settings_.throwFactorMs, lo, hi);
  if (std::abs(target - y) < 0.5) {
    c->y = target;
    return;
  }
  double seconds = std::clamp(0.3 + std::abs(velocity) * 0.5, settings_.throwMinSeconds,
                              settings_.throwMaxSeconds);
  animateTo(target, seconds);
}

bool KineticScroller::isAnimating() const { return motion_.active(); }

void KineticScroller::settle() {
  auto c = content_.lock();
  if (!c) return;
  double hi = maxY(), lo = minY();
  if (c->y > hi || c->y < lo) animateTo(std::clamp(c->y, lo, hi), settings_.springSeconds);
}

bool KineticScroller::scrollBy(double dy) {
  auto c = content_.lock();
  if (!c || tracking_ || !std::isfinite(dy)) return false;
  motion_.kill();
  const double before = c->y;
  c->y = std::clamp(c->y + dy, minY(), maxY());
  return c->y != before;
}

void KineticScroller::scrollToPercent(double percent, bool animate) {
  auto c = content_.lock();
  if (!c) return;
  if (!std::isfinite(percent)) percent = 0;
  percent = std::clamp(percent, 0.0, 100.0);
  double y = maxY() + (minY() - maxY()) * percent / 100;
  if (animate) {
    animateTo(y, settings_.scrollSeconds);
  } else {
    motion_.kill();
    c->y = y;
  }
}

double KineticScroller::positionPercent() const {
  auto c = content_.lock();
  double hi = maxY(), lo = minY();
  // Short content has no range, so this also avoids a division by zero.
  if (!c || hi - lo <= 0) return 0;
  return std::clamp((hi - c->y) / (hi - lo) * 100, 0.0, 100.0);
}

void KineticScroller::animateTo(double y, double seconds) {
  auto c = content_.lock();
  if (!c) return;
  motion_.kill();
  TweenProps props;
  props.y = y;
  motion_ = tweens_.to(c, seconds, props, {.ease = Ease::ExpoOut});
}

}  // namespace tarvola
