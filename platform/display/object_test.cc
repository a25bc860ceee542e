// Scene graph: tree operations, lookup by name and path, clips, geometry and hit testing.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/display/test_box.h"

namespace tarvola {
namespace {

// Follows three objects through moves, reordering, a refused cycle and a partial clearing. Each
// step builds on the tree left by the one before, so the order of the lines matters.
TEST(DisplayTree, AddRemoveAndReparent) {
  auto a = DisplayObject::make<DisplayObject>("a");
  auto b = DisplayObject::make<DisplayObject>("b");
  auto c = DisplayObject::make<DisplayObject>("c");
  a->addChild(c);
  b->addChild(c);  // moves
  EXPECT_EQ(a->numChildren(), 0);
  EXPECT_EQ(c->parent(), b.get());
  b->addChild(a);
  // b held {c, a} after the previous line; this turns it into {a, c}, the order that the later
  // clearing relies on.
  b->setChildIndex(a.get(), 0);
  EXPECT_EQ(b->childAt(0), a.get());
  EXPECT_EQ(b->childIndex(c.get()), 1);
  EXPECT_EQ(b->childAt(7), nullptr);
  // No cycles: a parent cannot become its descendant's child.
  c->addChild(b);
  // c is still a child of b at this point, so the call is refused without an error and both ends
  // of the link stay unchanged.
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(c->numChildren(), 0);
  // Keep the first child (a list's background) and drop the rows.
  b->removeChildrenFrom(1);
  EXPECT_EQ(b->numChildren(), 1);
  // Dropping c from b's list must also clear its back pointer, although the test's own shared_ptr
  // keeps it alive.
  EXPECT_EQ(c->parent(), nullptr);
}

// Builds root, a list below it and two children in the list, then checks full paths, a missing
// last step, a missing first step and the empty path.
TEST(DisplayTree, LookupByNameAndPath) {
  auto root = DisplayObject::make<DisplayObject>("root");
  auto list = root->addChild(DisplayObject::make<DisplayObject>("scrollerAmici"));
  auto content = list->addChild(DisplayObject::make<DisplayObject>("_content"));
  auto button = list->addChild(DisplayObject::make<Button>("cmdRichieste"));
  EXPECT_EQ(root->find("scrollerAmici/cmdRichieste"), button);
  EXPECT_EQ(root->findAs<Button>("scrollerAmici/cmdRichieste"), button);
  EXPECT_EQ(root->findAs<Clip>("scrollerAmici/_content"), nullptr);  // wrong type
  EXPECT_EQ(root->find("scrollerAmici/_content"), content);
  EXPECT_EQ(root->find("scrollerAmici/missing"), nullptr);
  EXPECT_EQ(root->find("missing/cmdRichieste"), nullptr);
  EXPECT_EQ(root->find(""), root.get());
}

// Jumps and steps treat the ends differently: gotoAndStop clamps to 1..4, while prevFrame and
// nextFrame wrap around.
TEST(DisplayClip, FramesAreOneBasedClampedAndSearched) {
  auto clip = DisplayObject::make<Clip>("_conn", 4);
  clip->frame(2)->addChild(box("lamp", 10, 10));
  clip->addChild(box("txt", 10, 10));  // on every frame
  EXPECT_EQ(clip->currentFrame(), 1);
  EXPECT_EQ(clip->totalFrames(), 4);
  // The lamp belongs to frame 2, so it must stay hidden from lookup while frame 1 is current.
  EXPECT_EQ(clip->getChildByName("lamp"), nullptr);
  clip->gotoAndStop(2);
  ASSERT_NE(clip->getChildByName("lamp"), nullptr);
  EXPECT_NE(clip->getChildByName("txt"), nullptr);
  clip->gotoAndStop(99);
  EXPECT_EQ(clip->currentFrame(), 4);
  clip->gotoAndStop(-3);
  EXPECT_EQ(clip->currentFrame(), 1);
  clip->prevFrame();
  EXPECT_EQ(clip->currentFrame(), 4);
  clip->nextFrame();
  EXPECT_EQ(clip->currentFrame(), 1);
  // A frame's children know the clip as their ancestor (geometry goes through it).
  clip->x = 100;
  clip->gotoAndStop(2);
  EXPECT_DOUBLE_EQ(clip->getChildByName("lamp")->localToGlobal({0, 0}).x, 100);
}

// The point (10, 0) turns to (0, 10), moves by 5 to (5, 10), doubles to (10, 20) and lands at
// (110, 70) after the parent's offset. The way back must undo the same steps in reverse.
TEST(DisplayGeometry, TransformsComposeAndInvert) {
  auto parent = DisplayObject::make<DisplayObject>();
  parent->x = 100;
  parent->y = 50;
  parent->scaleX = parent->scaleY = 2;
  auto child = parent->addChild(box("c", 10, 20));
  child->x = 5;
  child->rotation = 90;
  Point g = child->localToGlobal({10, 0});
  // A tolerance is needed because the cosine of 90 degrees is not exactly zero in floating point.
  EXPECT_NEAR(g.x, 110, 1e-9);
  EXPECT_NEAR(g.y, 70, 1e-9);
  Point back = child->globalToLocal(g);
  EXPECT_NEAR(back.x, 10, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
}

// The second box starts where the first ends, at y = 40, and is 30 high, so the holder spans 70;
// the width is that of the wider box.
TEST(DisplayGeometry, BoundsWidthAndHeight) {
  auto holder = DisplayObject::make<DisplayObject>();
  auto a = holder->addChild(box("a", 100, 40));
  auto b = holder->addChild(box("b", 50, 30));
  b->y = 40;
  EXPECT_DOUBLE_EQ(holder->height(), 70);
  EXPECT_DOUBLE_EQ(holder->width(), 100);
  b->visible = false;  // invisible children do not count
  EXPECT_DOUBLE_EQ(holder->height(), 40);
  a->setHeight(80);
  // The box is 40 high before scaling, so a height of 80 needs a factor of 2.
  EXPECT_DOUBLE_EQ(a->scaleY, 2);
  EXPECT_DOUBLE_EQ(a->height(), 80);
  auto empty = DisplayObject::make<DisplayObject>();
  empty->setWidth(50);  // nothing to scale: unchanged, no division by zero
  EXPECT_DOUBLE_EQ(empty->scaleX, 1);
}

class HitTest : public ::testing::Test {
 protected:
  // Declared before the stage because members are initialised in this order and the stage is
  // constructed from the metrics.
  ApproximateTextMetrics metrics;
  Stage stage{metrics};
};

TEST_F(HitTest, TopmostVisibleTouchableObjectWins) {
  auto below = stage.root().addChild(box("below", 100, 100));
  auto above = stage.root().addChild(box("above", 50, 50));
  EXPECT_EQ(stage.hitTest({10, 10}), above);
  EXPECT_EQ(stage.hitTest({80, 80}), below);
  EXPECT_EQ(stage.hitTest({200, 200}), nullptr);
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"invisible", [&] { above->visible = false; }},
      {"alpha 0", [&] { above->alpha = 0; }},
      {"not touchable", [&] { above->touchEnabled = false; }},
  };
  for (auto& c : cases) {
    // All three properties are reset so that each case tests a single reason for letting the touch
    // through to the box below.
    above->visible = true;
    above->alpha = 1;
    above->touchEnabled = true;
    c.change();
    EXPECT_EQ(stage.hitTest({10, 10}), below) << c.what;
  }
}

// The steps share one stage and build up: first what a container takes by itself, then what a mask
// cuts off.
TEST_F(HitTest, ContainersHitAreasTouchChildrenAndMasks) {
  auto row = stage.root().addChild(DisplayObject::make<DisplayObject>("row"));
  auto icon = row->addChild(box("icon", 20, 20));
  EXPECT_EQ(stage.hitTest({5, 5}), icon);
  // The point lies right of the 20-wide icon, and the row has no content of its own there until
  // hitArea is set.
  EXPECT_EQ(stage.hitTest({50, 5}), nullptr);  // an empty container takes nothing
  row->hitArea = Rect{0, 0, 200, 40};
  EXPECT_EQ(stage.hitTest({50, 5}), row);
  row->touchChildren = false;
  // The icon is still under the point, but the row now takes the touch in its place.
  EXPECT_EQ(stage.hitTest({5, 5}), row);

  auto mask = stage.root().addChild(box("mask", 100, 100));
  mask->visible = false;  // a mask is not drawn, but still clips
  auto list = stage.root().addChild(DisplayObject::make<DisplayObject>("list"));
  list->setMask(mask);
  auto far = list->addChild(box("far", 50, 50));
  far->y = 150;
  // The box covers y from 150 to 200, so the point is on it, but the mask ends at 100. The row's
  // hit area ends at 40 and cannot take the touch either.
  EXPECT_EQ(stage.hitTest({10, 160}), nullptr);
  far->y = 60;
  // Now the box spans 60 to 110, and y = 70 lies inside both box and mask.
  EXPECT_EQ(stage.hitTest({10, 70}), far);
}

}  // namespace
}  // namespace tarvola
