#pragma once
// The tween engine: animates display properties over time on the App's event loop.
//
//   tweens.to(card, 0.4, {.x = 120, .y = -32, .rotation = 7}, {.ease = Ease::QuadOut,
//             .onComplete = [&] { finisciLancioCarta(); }});
//
// Timing runs on the loop's clock only (uptimeMs): a tween made at uptime t with delay d and
// duration s starts at t + d*1000 and ends exactly at t + (d + s)*1000. The engine ticks itself
// with one-shot timers: every 16 ms while tweens run, and always exactly at the next start or
// end, so on a manual clock loop.advance(clock, 300) completes a 0.3 s tween. Start values are
// read when the tween starts (after its delay), so chained tweens compose.
//
// Completion: the final values are set, then onComplete runs. Tweens ending at the same moment
// complete in the order they were made. A tween of 0 s (and no delay) completes on the next loop
// step, not inside to().
//
// Overwrite: when a tween starts, the same properties of older tweens on the same object stop
// being animated by them; an older tween left with nothing to animate is dropped without its
// onComplete. killTweensOf(obj) drops every tween of obj (running and delayed), never runs their
// onComplete, and leaves the properties where they are.
//
// Targets are held weakly: a destroyed object ends its tweens silently.
// No globals: each App owns one TweenEngine on its own loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/object.h"
#include "platform/event_loop.h"

namespace tarvola {

enum class Ease {
  Linear,
  QuadIn, QuadOut, QuadInOut,
  CubicIn, CubicOut, CubicInOut,
  SineInOut,
  ExpoIn, ExpoOut,
  BackOut,
  ElasticOut,
  BounceOut,
};
// The eased progress for t in [0, 1] (clamped); f(0) = 0 and f(1) = 1 for every ease.
double applyEase(Ease ease, double t);

// The properties to animate to; unset ones are left alone.
struct TweenProps {
  // (The "= {}" let designated initializers name only some fields without a warning.)
  std::optional<double> x = {}, y = {}, scaleX = {}, scaleY = {}, rotation = {}, alpha = {};
  std::optional<Color> tint = {};
  // Both scales to the same value (scaleX/scaleY given as well win).
  std::optional<double> scale = {};
};

struct TweenOptions {
  double delay = 0;  // seconds before the tween starts
  Ease ease = Ease::QuadOut;
  std::function<void()> onComplete = {};
  std::function<void()> onUpdate = {};  // after every step that changed the values
  bool overwrite = true;           // see the top of this file
};

// Refers to one tween; copies refer to the same one. Destroying it does not stop the tween.
class TweenHandle {
 public:
  TweenHandle() = default;
  void kill();          // stops it where it is, without onComplete
  bool active() const;  // delayed or running

 private:
  friend class TweenEngine;
  struct State {
    bool done = false;
  };
  explicit TweenHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

class TweenEngine {
 public:
  explicit TweenEngine(EventLoop& loop);
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;
  ~TweenEngine();

  TweenHandle to(const DisplayPtr& target, double seconds, const TweenProps& props,
                 TweenOptions options = {});
  TweenHandle to(DisplayObject* target, double seconds, const TweenProps& props,
                 TweenOptions options = {}) {
    return to(target->self(), seconds, props, std::move(options));
  }
  // Runs fn after `seconds`, as a tween without properties; stop it with the handle's kill() or
  // killAll() (killTweensOf does not touch it).
  TweenHandle delayedCall(double seconds, std::function<void()> fn);

  void killTweensOf(const DisplayObject* target);
  // Kills the tweens of target and of every descendant.
  void killTweensOfTree(const DisplayObject* target);
  void killAll();
  bool isTweening(const DisplayObject* target) const;
  size_t activeCount() const;

  EventLoop& loop() const { return loop_; }

 private:
  struct Tween;
  void schedule();
  void tick();
  void finishAndRemove();

  EventLoop& loop_;
  std::vector<std::unique_ptr<Tween>> tweens_;  // in order of creation
  TimerHandle timer_;
  int64_t timerDueMs_ = -1;
  uint64_t nextSeq_ = 0;
  bool ticking_ = false;
};

}  // namespace tarvola
