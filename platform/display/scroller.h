#pragma once
// The kinetic touch scroller of every list: it drags and flings one content object vertically
// inside a window (the bounds), on the App's loop and tween engine.
//
// Gesture (the list host feeds it stage points; it never listens to touches itself):
//   touchDown(p)   starts a gesture: stops a running fling, clears the being-dragged flag.
//   touchMove(p)   until the finger is holdArea (10) units or more away vertically from where it
//                  went down, nothing moves; from then on the content follows the finger (from
//                  where it crossed the hold area, so it never jumps), at `resistance` pace
//                  beyond the ends, and isBeingDragged() is true.
//   release()      ends the gesture wherever the finger is: the content continues with the
//                  finger's speed over the last 100 ms, slows down (exponential ease-out) and
//                  stops inside the bounds; pulled past an end, it springs back. A release
//                  without a drag just settles the content inside the bounds.
// Being dragged stays true after the release, until the next touchDown, so that a row's tap
// handler that runs on that release sees it (a tap that ends a drag is not a tap).
//
// Bounds: in the content's parent coordinates. Resting positions of the content's y run from
// bounds.y (top of the content at the window's top) down to bounds.y + bounds.height minus the
// content's height (its bottom at the window's bottom); content shorter than the window has
// only the top position. The content's height is the bottom of its bounds (own coordinates,
// times scaleY), so a list whose rows start at 0 measures right.
//
// Position in percent: 0 = top, 100 = bottom. scrollToPercent animates in 0.3 s.
#include <cstdint>
#include <vector>

#include "platform/display/object.h"
#include "platform/display/tween.h"

namespace tarvola {

struct ScrollerSettings {
  double holdArea = 10;       // stage units a finger moves before the content follows
  double resistance = 0.4;    // pace of the content beyond its ends
  double scrollSeconds = 0.3; // programmatic scrolling
  double throwMinSeconds = 0.4, throwMaxSeconds = 1.6;
  double throwFactorMs = 400; // a fling travels velocity (units/ms) times this
  double springSeconds = 0.45; // return from beyond an end
};

class KineticScroller {
 public:
  KineticScroller(TweenEngine& tweens, ScrollerSettings settings = {});
  ~KineticScroller();
  KineticScroller(const KineticScroller&) = delete;
  KineticScroller& operator=(const KineticScroller&) = delete;

  void setContent(const DisplayPtr& content);
  DisplayObject* content() const { return content_.lock().get(); }
  void setBounds(const Rect& bounds);
  const Rect& bounds() const { return bounds_; }
  const ScrollerSettings& settings() const { return settings_; }

  void touchDown(Point stagePoint);
  void touchMove(Point stagePoint);
  void release();
  bool isTracking() const { return tracking_; }  // a gesture is in progress
  bool isBeingDragged() const { return dragged_; }
  bool isAnimating() const;

  // A release without motion: brings the content inside its bounds (animated).
  void settle();
  // The mouse wheel or the touchpad: moves the content by dy units (positive: towards the top of
  // the list, as a wheel turned up), at once and inside its bounds, stopping a fling. Nothing
  // during a touch gesture. Returns whether the content moved.
  bool scrollBy(double dy);
  // 0 = top, 100 = bottom; clamped. animate false: jump there at once.
  void scrollToPercent(double percent, bool animate = true);
  double positionPercent() const;
  // The resting y range of the content (minY <= maxY = bounds.y).
  double minY() const;
  double maxY() const { return bounds_.y; }

 private:
  double contentHeight() const;
  double toParentY(Point stagePoint) const;
  void animateTo(double y, double seconds);

  TweenEngine& tweens_;
  ScrollerSettings settings_;
  std::weak_ptr<DisplayObject> content_;
  Rect bounds_;
  bool tracking_ = false;
  bool dragged_ = false;
  double downY_ = 0;         // finger y (parent coordinates) at touch-down
  double anchorFingerY_ = 0; // finger y where the drag took over
  double anchorContentY_ = 0;
  struct Sample {
    int64_t ms;
    double y;
  };
  std::vector<Sample> samples_;
  TweenHandle motion_;
};

}  // namespace tarvola
