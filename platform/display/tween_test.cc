// Tweens on the manual clock: timing, eases, completion order, overwrite and killing.
#include <gtest/gtest.h>

#include "platform/display/display.h"

namespace tarvola {
namespace {

// Gives each test its own clock, loop and engine. The order of the members matters: the loop
// refers to the clock and the engine to the loop, and destruction in reverse lets the engine
// cancel its timer while the loop still exists.
class TweenTest : public ::testing::Test {
 protected:
  void advance(int64_t ms) { loop.advance(clock, ms); }
  std::shared_ptr<DisplayObject> object() { return DisplayObject::make<DisplayObject>(); }

  ManualClock clock;
  EventLoop loop{clock};
  TweenEngine tweens{loop};
};

TEST_F(TweenTest, ReachesItsTargetExactlyAtItsEnd) {
  auto o = object();
  bool done = false;
  tweens.to(o, 0.3, {.x = 100, .alpha = 0}, {.ease = Ease::Linear, .onComplete = [&] { done = true; }});
  advance(160);  // the engine steps every 16 ms while it runs
  // 160 is a multiple of 16, so a step falls exactly here and x is 53.33.
  EXPECT_NEAR(o->x, 100 * 160 / 300.0, 1e-9);
  EXPECT_NEAR(o->alpha, 1 - 160 / 300.0, 1e-9);
  EXPECT_FALSE(done);
  // Brings the clock to 299 ms, one short of the end.
  advance(139);
  EXPECT_FALSE(done);
  advance(1);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(o->x, 100);
  EXPECT_DOUBLE_EQ(o->alpha, 0);
  EXPECT_EQ(tweens.activeCount(), 0u);
  EXPECT_EQ(loop.pendingTimers(), 0u);  // the engine stops ticking when idle
}

TEST_F(TweenTest, DelayReadsStartValuesWhenItStarts) {
  auto o = object();
  tweens.to(o, 0.5, {.y = -105}, {.delay = 4, .ease = Ease::Linear});
  advance(1000);
  o->y = -85;  // moved by something else during the delay
  EXPECT_TRUE(tweens.isTweening(o.get()));
  // The tween starts at 4000 ms and the clock stops at 4256. That is 16 steps in, so y has gone
  // 0.512 of the way from -85 to -105, to -95.24.
  advance(3000 + 256);
  EXPECT_NEAR(o->y, -85 - 20 * 256 / 500.0, 1e-9);
  advance(244);
  EXPECT_DOUBLE_EQ(o->y, -105);
}

TEST_F(TweenTest, CompletionsRunInOrderOfEndThenOfCreation) {
  auto a = object(), b = object(), c = object();
  std::vector<std::string> order;
  tweens.to(a, 0.5, {.x = 1}, {.onComplete = [&] { order.push_back("a"); }});
  tweens.to(b, 0.2, {.x = 1}, {.onComplete = [&] { order.push_back("b"); }});
  tweens.to(c, 0.5, {.x = 1}, {.onComplete = [&] { order.push_back("c"); }});
  tweens.delayedCall(0.2, [&] { order.push_back("call"); });
  advance(1000);  // all at once: still in time order
  // b and the call both end at 200 ms and a and c at 500 ms, so creation order decides within each
  // pair.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "call", "a", "c"}));
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheNextStepNotInside) {
  auto o = object();
  bool done = false;
  tweens.to(o, 0, {.scale = 0}, {.onComplete = [&] { done = true; }});
  EXPECT_FALSE(done);
  // Moving by 0 ms still runs what is already due, which includes the timer that to() armed for
  // the current moment.
  advance(0);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(o->scaleX, 0);
  EXPECT_DOUBLE_EQ(o->scaleY, 0);
}

TEST_F(TweenTest, KillTweensOfStopsWithoutCompletion) {
  auto o = object(), other = object();
  int completions = 0;
  tweens.to(o, 0.5, {.x = 100}, {.ease = Ease::Linear, .onComplete = [&] { ++completions; }});
  // Still in its delay when the kill comes, so it never touches alpha.
  tweens.to(o, 0.5, {.alpha = 0}, {.delay = 1, .onComplete = [&] { ++completions; }});
  tweens.to(other, 0.5, {.x = 10}, {.onComplete = [&] { ++completions; }});
  advance(256);
  tweens.killTweensOf(o.get());
  EXPECT_FALSE(tweens.isTweening(o.get()));
  advance(2000);
  EXPECT_NEAR(o->x, 100 * 256 / 500.0, 1e-9);  // left where it was
  EXPECT_DOUBLE_EQ(o->alpha, 1);
  EXPECT_EQ(completions, 1);  // only the other object's tween
}

TEST_F(TweenTest, ANewTweenTakesOverTheSameProperties) {
  auto o = object();
  bool firstDone = false, secondDone = false;
  tweens.to(o, 1, {.x = 100, .y = 100}, {.ease = Ease::Linear, .onComplete = [&] { firstDone = true; }});
  advance(500);
  // Starts with x near 50. The first tween would end at 1000 ms and the clock goes on to 1100, so
  // both have time to complete.
  tweens.to(o, 0.1, {.x = 0}, {.ease = Ease::Linear, .onComplete = [&] { secondDone = true; }});
  advance(600);
  EXPECT_DOUBLE_EQ(o->x, 0);    // the first no longer drives x
  EXPECT_DOUBLE_EQ(o->y, 100);  // but still drives y to its end
  EXPECT_TRUE(firstDone);
  EXPECT_TRUE(secondDone);
  // Fully overwritten: dropped without its completion.
  bool dropped = true;
  // Both tweens start in the same tick. The first is already marked started when the second takes
  // x from it, which leaves it nothing to animate.
  tweens.to(o, 1, {.x = 50}, {.onComplete = [&] { dropped = false; }});
  tweens.to(o, 1, {.x = 60});
  advance(2000);
  EXPECT_TRUE(dropped);
  EXPECT_DOUBLE_EQ(o->x, 60);
}

TEST_F(TweenTest, CompletionHandlersSeeTheirTweenEndedAndMayKillOthers) {
  auto a = object(), b = object();
  bool bCompleted = false, sawEnded = false;
  // The handler runs at 200 ms. Killing b there comes before its end at 500 ms, and the chained
  // tween runs from 200 to 400 ms, well inside the 1000 ms.
  tweens.to(a, 0.2, {.x = 1}, {.onComplete = [&] {
    sawEnded = !tweens.isTweening(a.get());
    tweens.killTweensOf(b.get());
    tweens.to(a, 0.2, {.x = 2});  // chaining from inside
  }});
  tweens.to(b, 0.5, {.x = 1}, {.onComplete = [&] { bCompleted = true; }});
  advance(1000);
  EXPECT_TRUE(sawEnded);
  EXPECT_FALSE(bCompleted);
  EXPECT_DOUBLE_EQ(a->x, 2);
}

TEST_F(TweenTest, HandlesAndDestroyedTargets) {
  auto o = object();
  bool done = false;
  TweenHandle h = tweens.to(o, 1, {.rotation = 90}, {.onComplete = [&] { done = true; }});
  EXPECT_TRUE(h.active());
  h.kill();
  EXPECT_FALSE(h.active());
  auto gone = object();
  tweens.to(gone, 1, {.x = 5}, {.onComplete = [&] { done = true; }});
  // The engine holds only a weak reference, so this frees the object, and the next tick ends the
  // tween without its callback.
  gone.reset();  // the screen was discarded
  advance(2000);
  EXPECT_FALSE(done);
  // The kill came before the clock moved, so no step was ever applied.
  EXPECT_DOUBLE_EQ(o->rotation, 0);
}

TEST_F(TweenTest, ChainedFromCompletionHandlers) {
  auto o = object();
  o->alpha = 0;
  // The message box: in over 0.5 s, out 4 s after it was shown, hidden at the end.
  tweens.to(o, 0.5, {.alpha = 1}, {.onComplete = [&] {
    // Made at 500 ms, so the fade starts at 4000 ms and ends at 4500 ms. The first check below
    // falls on its start, the second on its end.
    tweens.to(o, 0.5, {.alpha = 0}, {.delay = 3.5, .onComplete = [&] { o->visible = false; }});
  }});
  advance(4000);
  EXPECT_TRUE(o->visible);
  advance(500);
  EXPECT_FALSE(o->visible);
}

TEST_F(TweenTest, TintAndTheTreeKill) {
  auto parent = object();
  auto child = parent->addChild(object());
  tweens.to(child, 1, {.tint = Color::rgb(0x000000)}, {.ease = Ease::Linear});
  // 512 ms is 32 whole steps, so the red channel has gone from 1 to 0.488.
  advance(512);
  EXPECT_NEAR(child->tint.r, 1 - 0.512, 1e-9);
  tweens.killTweensOfTree(parent.get());
  EXPECT_FALSE(tweens.isTweening(child));
}

TEST_F(TweenTest, EnginesOfTwoAppsAreIndependent) {
  ManualClock otherClock;
  EventLoop otherLoop{otherClock};
  TweenEngine otherTweens{otherLoop};
  auto a = object(), b = object();
  tweens.to(a, 0.1, {.x = 1});
  otherTweens.to(b, 0.1, {.x = 1});
  // Only the fixture's clock moves and otherLoop never runs, so b stays at its start.
  advance(100);
  EXPECT_DOUBLE_EQ(a->x, 1);
  EXPECT_DOUBLE_EQ(b->x, 0);
}

TEST(Eases, StartAtZeroEndAtOne) {
  for (Ease e : {Ease::Linear, Ease::QuadIn, Ease::QuadOut, Ease::QuadInOut, Ease::CubicIn,
                 Ease::CubicOut, Ease::CubicInOut, Ease::SineInOut, Ease::ExpoIn, Ease::ExpoOut,
                 Ease::BackOut, Ease::ElasticOut, Ease::BounceOut}) {
    EXPECT_DOUBLE_EQ(applyEase(e, 0), 0) << int(e);
    EXPECT_DOUBLE_EQ(applyEase(e, 1), 1) << int(e);
    // An input past the end is clamped to 1 rather than extrapolated.
    EXPECT_DOUBLE_EQ(applyEase(e, 2), 1) << int(e);
  }
  // The value is 1 - 2^-3 = 0.875.
  EXPECT_GT(applyEase(Ease::ExpoOut, 0.3), 0.8);   // fast start
  EXPECT_GT(applyEase(Ease::BackOut, 0.7), 1.0);   // overshoots
  EXPECT_GT(applyEase(Ease::ElasticOut, 0.1), 1.0);  // springs past the target early
}

}  // namespace
}  // namespace tarvola
