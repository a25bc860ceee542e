#pragma once
// The two self-running decorations:
//  - Stars: `stella1` and `stella2` grow from scale 0 to 1 in 0.8 s and fade out in 0.2 s, the
//    second 0.4 s after the first, every 1900 ms.
//  - Sheen: `eff` sweeps from x -95 to 95 in 1 s, accelerating, after a random pause of 1 to 6 s,
//    again and again.
// Each runs while its clip exists; destroying the decoration stops it.
#include <functional>
#include <memory>

#include "platform/display/display.h"

namespace tarvola::ui {

class Stars {
 public:
  static constexpr int64_t kPeriodMs = 1900;
  // Places the stars at (x1, y1) and (x2, y2) in `parent`.
  Stars(TweenEngine& tweens, DisplayObject& parent, Point first, Point second, double size = 36);
  ~Stars();
  DisplayObject& stella1() { return *stella1_; }
  DisplayObject& stella2() { return *stella2_; }

 private:
  void cycle();
  TweenEngine& tweens_;
  DisplayPtr stella1_, stella2_;
  TimerHandle timer_;
};

class Sheen {
 public:
  // A band `eff` of the given height sweeping across (x from -95 to 95) inside `parent`.
  Sheen(TweenEngine& tweens, DisplayObject& parent, double height, std::function<double()> random);
  ~Sheen();
  DisplayObject& eff() { return *eff_; }

 private:
  void schedule();
  TweenEngine& tweens_;
  DisplayPtr eff_;
  std::function<double()> random_;
  TimerHandle timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::ui
