// The kinetic scroller, hosted the way every list hosts it: touch down and move on the content,
// release anywhere on the stage; rows ignore a tap that ends a drag.
#include <gtest/gtest.h>

#include "platform/display/display.h"

namespace tarvola {
namespace {

constexpr double kTop = 100;     // the window's top on the stage
constexpr double kWindow = 400;  // its height
constexpr double kRow = 50;

class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mask = DisplayObject::make<Picture>(640, kWindow, nullptr);
    stage.root().addChild(mask);
    mask->y = kTop;
    mask->visible = false;
    content = DisplayObject::make<DisplayObject>("_content");
    stage.root().addChild(content);
    content->y = kTop;
    content->setMask(mask.get());
    scroller.setContent(content->self());
    scroller.setBounds({0, kTop, 640, kWindow});
    content->addTouchListener(TouchPhase::Down, [this](TouchEvent& e) {
      if (!mouseOver) {
        scroller.touchDown(e.stagePoint);
        mouseOver = true;
      }
    });
    content->addTouchListener(TouchPhase::Move, [this](TouchEvent& e) {
      if (mouseOver) scroller.touchMove(e.stagePoint);
    });
    stage.addTouchListener(TouchPhase::Release, [this](TouchEvent&) {
      scroller.release();
      mouseOver = false;
    });
  }
  void fill(int rows) {
    for (int i = 0; i < rows; ++i) {
      auto row = content->addChild(DisplayObject::make<Button>("row" + std::to_string(i)));
      row->frame(1)->addChild(DisplayObject::make<Picture>(640, kRow, nullptr));
      row->y = i * kRow;
      row->onTap = [this, i](Button&) {
        if (scroller.isBeingDragged()) return;  // the drag rule
        tapped.push_back(i);
      };
    }
  }
  void advance(int64_t ms) { loop.advance(clock, ms); }
  // A gesture: down at (x, fromY), moves by `step` until toY, then release at `releaseAt`.
  void drag(double fromY, double toY, std::optional<Point> releaseAt = std::nullopt) {
    stage.touchDown({100, fromY});
    double step = toY > fromY ? 5 : -5;
    for (double y = fromY + step; step > 0 ? y <= toY : y >= toY; y += step) {
      advance(8);
      stage.touchMove({100, y});
    }
    stage.touchRelease(releaseAt.value_or(Point{100, toY}));
  }

  ManualClock clock;
  EventLoop loop{clock};
  TweenEngine tweens{loop};
  ApproximateTextMetrics metrics;
  Stage stage{metrics};
  KineticScroller scroller{tweens};
  std::shared_ptr<Picture> mask;
  std::shared_ptr<DisplayObject> content;
  bool mouseOver = false;
  std::vector<int> tapped;
};

TEST_F(ScrollerTest, NineUnitsIsATapTenIsADrag) {
  fill(20);
  struct Case {
    double moved;
    bool dragged;
    std::vector<int> tapped;
  } cases[] = {{9, false, {2}}, {-9, false, {2}}, {10, true, {}}, {-10, true, {}}};
  for (auto& c : cases) {
    tapped.clear();
    scroller.scrollToPercent(0, false);
    stage.touchDown({100, kTop + 2 * kRow + 20});
    stage.touchMove({100, kTop + 2 * kRow + 20 + c.moved});
    EXPECT_DOUBLE_EQ(content->y, kTop) << c.moved;  // nothing moves inside the hold area
    stage.touchRelease({100, kTop + 2 * kRow + 20 + c.moved});
    EXPECT_EQ(scroller.isBeingDragged(), c.dragged) << c.moved;
    EXPECT_EQ(tapped, c.tapped) << c.moved;
    advance(2000);
  }
}

TEST_F(ScrollerTest, AfterADragAStillTapIsHonoured) {
  fill(20);
  drag(400, 300);
  EXPECT_TRUE(scroller.isBeingDragged());  // stays true after the release
  EXPECT_TRUE(tapped.empty());
  advance(2000);
  EXPECT_TRUE(scroller.isBeingDragged());
  stage.tapAt({100, kTop + 10});
  EXPECT_FALSE(scroller.isBeingDragged());
  EXPECT_EQ(tapped.size(), 1u);
}

TEST_F(ScrollerTest, FollowsTheFingerFromWhereItLeftTheHoldArea) {
  fill(20);
  stage.touchDown({100, 300});
  stage.touchMove({100, 290});  // leaves the hold area: no jump
  EXPECT_DOUBLE_EQ(content->y, kTop);
  stage.touchMove({100, 250});
  EXPECT_DOUBLE_EQ(content->y, kTop - 40);
  stage.touchMove({100, 270});
  EXPECT_DOUBLE_EQ(content->y, kTop - 20);
}

TEST_F(ScrollerTest, PulledPastAnEndItResistsAndSpringsBack) {
  fill(20);
  stage.touchDown({100, 200});
  stage.touchMove({100, 210});
  stage.touchMove({100, 310});  // 100 beyond the top
  EXPECT_DOUBLE_EQ(content->y, kTop + 100 * scroller.settings().resistance);
  advance(500);  // the finger rests: no fling
  stage.touchRelease({100, 310});
  advance(1000);
  EXPECT_DOUBLE_EQ(content->y, kTop);
  EXPECT_FALSE(scroller.isAnimating());
}

TEST_F(ScrollerTest, AFlingGoesOnSlowsDownAndStopsInsideTheBounds) {
  fill(20);  // 1000 tall: resting y from 100 down to -500
  drag(450, 250);
  double atRelease = content->y;
  advance(100);
  double soon = content->y;
  EXPECT_LT(soon, atRelease);  // carries on upwards
  advance(100);
  EXPECT_LT(soon - content->y, atRelease - soon);  // slowing down
  advance(3000);
  EXPECT_FALSE(scroller.isAnimating());
  EXPECT_GE(content->y, scroller.minY());
  EXPECT_LE(content->y, scroller.maxY());
  // A hard fling ends exactly at the bottom bound.
  for (int i = 0; i < 4; ++i) {
    drag(480, 120);
  }
  advance(3000);
  EXPECT_DOUBLE_EQ(content->y, kTop + kWindow - 20 * kRow);
  EXPECT_DOUBLE_EQ(scroller.positionPercent(), 100);
}

TEST_F(ScrollerTest, ATouchCatchesAFlingingList) {
  fill(20);
  drag(450, 250);
  advance(50);
  ASSERT_TRUE(scroller.isAnimating());
  stage.touchDown({100, 300});
  double caught = content->y;
  advance(500);
  EXPECT_DOUBLE_EQ(content->y, caught);
  stage.touchRelease({100, 300});
}

TEST_F(ScrollerTest, ShortContentStaysAtTheTopWhenFlung) {
  fill(3);  // 150 tall in a 400 window
  drag(250, 110);
  advance(3000);
  EXPECT_DOUBLE_EQ(content->y, kTop);
  drag(110, 250);
  advance(3000);
  EXPECT_DOUBLE_EQ(content->y, kTop);
  EXPECT_DOUBLE_EQ(scroller.positionPercent(), 0);
}

TEST_F(ScrollerTest, AReleaseOutsideStillEndsTheGesture) {
  fill(20);
  drag(400, 300, Point{700, 950});  // off the list, off the stage
  EXPECT_FALSE(mouseOver);
  EXPECT_FALSE(scroller.isTracking());
  stage.touchMove({100, 100});  // no finger down: nothing follows
  advance(3000);
  EXPECT_GE(content->y, scroller.minY());
  EXPECT_LE(content->y, scroller.maxY());
  // The next gesture starts afresh.
  stage.tapAt({100, kTop + 10});
  EXPECT_FALSE(scroller.isBeingDragged());
}

TEST_F(ScrollerTest, ScrollToTopAnimatesInThreeTenths) {
  fill(20);
  scroller.scrollToPercent(100, false);
  EXPECT_DOUBLE_EQ(content->y, kTop + kWindow - 20 * kRow);
  scroller.scrollToPercent(0);
  advance(150);
  EXPECT_LT(content->y, kTop);
  advance(150);
  EXPECT_DOUBLE_EQ(content->y, kTop);
  EXPECT_FALSE(scroller.isAnimating());
}

TEST_F(ScrollerTest, SettleBringsContentInsideAndMissingContentIsHarmless) {
  fill(20);
  content->y = 300;  // e.g. the host's first set-up
  scroller.settle();
  advance(1000);
  EXPECT_DOUBLE_EQ(content->y, kTop);
  KineticScroller empty{tweens};
  empty.touchDown({0, 0});
  empty.touchMove({0, 50});
  empty.release();
  empty.scrollToPercent(50);
  EXPECT_EQ(empty.positionPercent(), 0);
}

}  // namespace
}  // namespace tarvola
