/*
 * Moves properties of display objects towards target values over time, with one loop timer serving
 * every tween. to() and delayedCall() append a record and call schedule(), which removes finished
 * records and arms the timer for the earliest moment something is due. tick() then steps the
 * tweens, collects those that ended, runs their completions and calls schedule() again. Ending is
 * a flag in a state shared with the handles, so a kill only sets it. While ticking_ is set nothing
 * is erased from tweens_, which keeps the raw pointers in tick() valid.
 */
#include "platform/display/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarvola {

double applyEase(Ease ease, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Both ends are returned exactly because some curves miss them: the ExpoIn formula gives 2^-10,
  // about 0.001, at 0, and ExpoOut gives about 0.999 at 1.
  if (t == 0 || t == 1) return t;
  constexpr double pi = std::numbers::pi;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::QuadIn: return t * t;
    case Ease::QuadOut: return t * (2 - t);
    case Ease::QuadInOut: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::CubicIn: return t * t * t;
    case Ease::CubicOut: { double u = t - 1; return u * u * u + 1; }
    case Ease::CubicInOut:
      return t < 0.5 ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::SineInOut: return -(std::cos(pi * t) - 1) / 2;
    case Ease::ExpoIn: return std::pow(2, 10 * (t - 1));
    case Ease::ExpoOut: return 1 - std::pow(2, -10 * t);
    case Ease::BackOut: {
      constexpr double s = 1.70158;
      double u = t - 1;
      // Passes 1 before settling: at t = 0.7, u is -0.3 and the result is about 1.08.
      return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::ElasticOut: {
      constexpr double period = 0.3;
      // A sine that fades by half every 0.1 of progress, centred on 1: at t = 0.1 it gives 0.5 *
      // 0.5 + 1 = 1.25.
      return std::pow(2, -10 * t) * std::sin((t - period / 4) * (2 * pi) / period) + 1;
    }
    case Ease::BounceOut: {
      constexpr double n = 7.5625, d = 2.75;
      // Four parabolas that meet at 1. This one reaches n / d² = 1 at t = 1 / d; the later ones
      // shift t to their own centre and dip to 0.75, 0.9375 and 0.984375.
      if (t < 1 / d) return n * t * t;
      if (t < 2 / d) { t -= 1.5 / d; return n * t * t + 0.75; }
      if (t < 2.5 / d) { t -= 2.25 / d; return n * t * t + 0.9375; }
      t -= 2.625 / d;
      return n * t * t + 0.984375;
    }
  }
  return t;
}

void TweenHandle::kill() {
  if (state_) state_->done = true;
}
bool TweenHandle::active() const { return state_ && !state_->done; }

namespace {
enum Prop { kX, kY, kScaleX, kScaleY, kRotation, kAlpha, kPropCount };

// Returns a reference so that tick() can both read the start value and write each step. Alpha is
// the default case, so a new Prop needs its own case.
double& propRef(DisplayObject& o, int p) {
  switch (p) {
    case kX: return o.x;
    case kY: return o.y;
    case kScaleX: return o.scaleX;
    case kScaleY: return o.scaleY;
    case kRotation: return o.rotation;
    default: return o.alpha;
  }
}
}  // namespace

// Serves both property tweens and delayed calls; a call has no target, and its startMs equals its
// endMs.
struct TweenEngine::Tween {
  uint64_t seq = 0;
  std::weak_ptr<DisplayObject> target;
  const DisplayObject* rawTarget = nullptr;  // identity only, never dereferenced
  bool isCall = false;
  int64_t startMs = 0, endMs = 0;
  bool started = false;
  struct Channel {
    bool active = false;
    // from is meaningful only once started is set, when tick() reads it from the object.
    double from = 0, to = 0;
  } ch[kPropCount];
  bool tintActive = false;
  Color tintFrom, tintTo;
  Ease ease = Ease::QuadOut;
  std::function<void()> onComplete, onUpdate;
  bool overwrite = true;
  std::shared_ptr<TweenHandle::State> state;

  bool done() const { return state->done; }
  // Turns false when newer tweens have taken over every channel and the tint.
  bool animatesSomething() const {
    if (tintActive) return true;
    for (auto& c : ch)
      if (c.active) return true;
    return false;
  }
};

TweenEngine::TweenEngine(EventLoop& loop) : loop_(loop) {}

// The timer callback captures this, so it is cancelled first. Setting the flags makes handles that
// outlive the engine report inactive.
TweenEngine::~TweenEngine() {
  timer_.cancel();
  for (auto& t : tweens_) t->state->done = true;
}

TweenHandle TweenEngine::to(const DisplayPtr& target, double seconds, const TweenProps& props,
                            TweenOptions options) {
  auto t = std::make_unique<Tween>();
  t->seq = nextSeq_++;
  t->state = std::make_shared<TweenHandle::State>();
  TweenHandle handle(t->state);
  // Without a target the handle comes back already ended, and neither callback runs.
  if (!target) {
    t->state->done = true;
    return handle;
  }
  t->target = target;
  t->rawTarget = target.get();
  int64_t now = loop_.uptimeMs();
  double delay = std::isfinite(options.delay) ? std::max(0.0, options.delay) : 0;
  double dur = std::isfinite(seconds) ? std::max(0.0, seconds) : 0;
  // Delay and duration are rounded to whole milliseconds separately, so 0.0004 s becomes 0 ms.
  t->startMs = now + std::llround(delay * 1000);
  t->endMs = t->startMs + std::llround(dur * 1000);
  // A later call replaces an earlier value, so scale has to be set before scaleX and scaleY: scale
  // 2 with scaleY 1 gives 2 and 1. NaN and infinite values leave the property alone.
  auto set = [&](int p, const std::optional<double>& v) {
    if (v && std::isfinite(*v)) {
      t->ch[p].active = true;
      t->ch[p].to = *v;
    }
  };
  set(kScaleX, props.scale);
  set(kScaleY, props.scale);
  set(kX, props.x);
  set(kY, props.y);
  set(kScaleX, props.scaleX);
  set(kScaleY, props.scaleY);
  set(kRotation, props.rotation);
  set(kAlpha, props.alpha);
  if (props.tint) {
    t->tintActive = true;
    t->tintTo = *props.tint;
  }
  t->ease = options.ease;
  t->onComplete = std::move(options.onComplete);
  t->onUpdate = std::move(options.onUpdate);
  t->overwrite = options.overwrite;
  tweens_.push_back(std::move(t));
  schedule();
  return handle;
}

TweenHandle TweenEngine::delayedCall(double seconds, std::function<void()> fn) {
  auto t = std::make_unique<Tween>();
  t->seq = nextSeq_++;
  t->state = std::make_shared<TweenHandle::State>();
  t->isCall = true;
  int64_t now = loop_.uptimeMs();
  double s = std::isfinite(seconds) ? std::max(0.0, seconds) : 0;
  t->startMs = t->endMs = now + std::llround(s * 1000);
  t->onComplete = std::move(fn);
  TweenHandle handle(t->state);
  tweens_.push_back(std::move(t));
  schedule();
  return handle;
}

void TweenEngine::killTweensOf(const DisplayObject* target) {
  if (!target) return;
  for (auto& t : tweens_)
    if (!t->isCall && t->rawTarget == target) t->state->done = true;
  schedule();
}

void TweenEngine::killTweensOfTree(const DisplayObject* root) {
  if (!root) return;
  for (auto& t : tweens_) {
    if (t->isCall) continue;
    auto target = t->target.lock();
    // The root is matched by address alone; a descendant must still be alive to be looked up in
    // the tree.
    if (t->rawTarget == root || (target && root->isAncestorOf(target.get()))) t->state->done = true;
  }
  schedule();
}

void TweenEngine::killAll() {
  for (auto& t : tweens_) t->state->done = true;
  schedule();
}

bool TweenEngine::isTweening(const DisplayObject* target) const {
  for (auto& t : tweens_)
    if (!t->done() && !t->isCall && t->rawTarget == target && !t->target.expired()) return true;
  return false;
}

// Counts delayed calls too, unlike isTweening().
size_t TweenEngine::activeCount() const {
  size_t n = 0;
  for (auto& t : tweens_)
    if (!t->done()) ++n;
  return n;
}

void TweenEngine::schedule() {
  if (ticking_) return;  // tick() reschedules when it is done
  std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->done(); });
  int64_t now = loop_.uptimeMs();
  int64_t due = std::numeric_limits<int64_t>::max();
  for (auto& t : tweens_) {
    // A waiting tween needs a wake-up at its start, a running one at its next step or its end if
    // that is sooner. With endMs 300, now = 160 gives 176, while now = 288 gives 300 instead of
    // 304.
    if (!t->started || t->isCall) due = std::min(due, t->isCall ? t->endMs : t->startMs);
    else due = std::min(due, std::min(t->endMs, now + 16));
  }
  if (due == std::numeric_limits<int64_t>::max()) {
    timer_.cancel();
    timerDueMs_ = -1;
    return;
  }
  due = std::max(due, now);
  // An armed timer with the same due time is kept, so adding several tweens at once does not
  // re-create it.
  if (timer_.active() && timerDueMs_ == due) return;
  timer_.cancel();
  timerDueMs_ = due;
  timer_ = loop_.after(due - now, [this] {
    timerDueMs_ = -1;
    tick();
  });
}

void TweenEngine::tick() {
  ticking_ = true;
  int64_t now = loop_.uptimeMs();
  std::vector<Tween*> completing;
  // Index loop: callbacks below may append tweens, which then wait for the next tick.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // Points at the record, not at the vector slot, so it survives a reallocation when onUpdate
    // appends a tween.
    Tween* t = tweens_[i].get();
    if (t->done()) continue;
    if (t->isCall) {
      if (now >= t->endMs) completing.push_back(t);
      continue;
    }
    auto target = t->target.lock();
    if (!target) {
      t->state->done = true;
      continue;
    }
    if (!t->started) {
      // Progress is measured from startMs, not from this tick, so a late first tick jumps ahead
      // and the end time holds.
      if (now < t->startMs) continue;
      t->started = true;
      for (int p = 0; p < kPropCount; ++p)
        if (t->ch[p].active) t->ch[p].from = propRef(*target, p);
      if (t->tintActive) t->tintFrom = target->tint;
      if (t->overwrite) {
        for (auto& o : tweens_) {
          Tween* u = o.get();
          // Only started tweens give way. A delayed one keeps its channels and takes them over
          // when its own start comes.
          if (u == t || u->done() || u->isCall || !u->started || u->rawTarget != t->rawTarget) continue;
          for (int p = 0; p < kPropCount; ++p)
            if (t->ch[p].active) u->ch[p].active = false;
          if (t->tintActive) u->tintActive = false;
          if (!u->animatesSomething()) u->state->done = true;  // dropped without onComplete
        }
      }
    }
    double span = double(t->endMs - t->startMs);
    // A zero span counts as finished, which also avoids dividing by zero.
    double progress = span <= 0 ? 1.0 : std::clamp(double(now - t->startMs) / span, 0.0, 1.0);
    double e = progress >= 1 ? 1.0 : applyEase(t->ease, progress);
    for (int p = 0; p < kPropCount; ++p) {
      auto& c = t->ch[p];
      // The last step writes c.to itself, so rounding in the interpolation cannot leave the
      // property slightly off.
      if (c.active) propRef(*target, p) = progress >= 1 ? c.to : c.from + (c.to - c.from) * e;
    }
    if (t->tintActive) {
      auto lerp = [&](double a, double b) { return progress >= 1 ? b : a + (b - a) * e; };
      target->tint = {lerp(t->tintFrom.r, t->tintTo.r), lerp(t->tintFrom.g, t->tintTo.g),
                      lerp(t->tintFrom.b, t->tintTo.b), lerp(t->tintFrom.a, t->tintTo.a)};
    }
    if (t->onUpdate) {
      auto fn = t->onUpdate;
      fn();
    }
    if (now >= t->endMs) completing.push_back(t);
  }
  // One late tick may hold several ends, so they are put in time order, then in order of creation.
  std::stable_sort(completing.begin(), completing.end(), [](const Tween* a, const Tween* b) {
    return a->endMs != b->endMs ? a->endMs < b->endMs : a->seq < b->seq;
  });
  // Mark them all finished first: a completion handler that asks isTweening() sees them ended.
  std::vector<std::pair<std::shared_ptr<TweenHandle::State>, std::function<void()>>> calls;
  for (Tween* t : completing) {
    // A tween queued above may have been killed by an onUpdate or overwritten since; it then gets
    // no onComplete.
    if (t->done()) continue;
    t->state->done = true;
    calls.emplace_back(t->state, std::move(t->onComplete));
  }
  for (auto& [state, fn] : calls) {
    (void)state;
    if (fn) fn();
  }
  // Must come before schedule(), which returns at once while this is set; tweens added by the
  // callbacks get their timer here.
  ticking_ = false;
  schedule();
}

}  // namespace tarvola
