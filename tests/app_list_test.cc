// List hosts: the drag rule (a tap that ends a drag is not a tap), the gesture's end anywhere,
// the variants' settings and the offsets of their set-up.
#include <gtest/gtest.h>

#include "app/screen_view.h"
#include "headless/test_world.h"
#include "ui/list_host.h"

namespace tarvola::testing {
namespace {

// Opens the rankings, swaps its rows for twenty of its own, each 80 units high, and records the
// index of each tap that tapEndsDrag does not claim. The tests on this fixture send gestures
// through the stage, as a finger would, and then read the recorded taps, the host's flags or the
// content's position. The two variant tests after it use no fixture: one reads the settings table,
// the other builds hosts by hand and runs setUp on a tall screen.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.app->gotoScreen(screen::kClassifica);
    host = dynamic_cast<ui::ListHost*>(c.find("scrollerClassifica"));
    ASSERT_NE(host, nullptr);
    // Rows loaded by the screen itself would push the test's rows down and break the positions the
    // tests aim at.
    host->clearRows();
    for (int i = 0; i < 20; ++i) {
      auto row = std::make_shared<Button>("riga" + std::to_string(i));
      row->frame(1)->addChild(std::make_shared<Picture>(600, 80, [](cairo_t*, double, double) {}));
      row->onTap = [this, i](Button& b) {
        // The button's tap also fires when the release ends a drag over it, so a row's handler has
        // to ask first; without this line the 10-unit drag would count.
        if (ui::tapEndsDrag(b)) return;
        taps.push_back(i);
      };
      host->addRow(row);
    }
  }
  // Must stay above c: members are initialised in declaration order, and c's initialiser calls
  // into world.
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ui::ListHost* host = nullptr;
  std::vector<int> taps;
};

TEST_F(ListTest, NineUnitsIsATapTenIsADrag) {
  // Row 1 spans 80..160 below the window's top (y 150 on a 640 x 960 screen).
  const Point onRow1{300, 150 + 80 + 40};
  // The point is y 270, the middle of row 1 (230 to 310 on the stage), so a shift of 9 or 10 units
  // still ends on the same row and only the distance decides.
  c.drag(onRow1, 9);
  world.advance(1000);
  EXPECT_EQ(taps, std::vector<int>{1});
  c.drag(onRow1, 10);
  world.advance(1000);
  EXPECT_EQ(taps, std::vector<int>{1});
  // The flag outlives the release and the second that follows; it takes a new gesture to have taps
  // counted again.
  EXPECT_TRUE(host->isBeingDragged());
  // The next still tap is honoured again.
  host->scroller().scrollToPercent(0, false);
  c.app->stage.tapAt(onRow1);
  EXPECT_EQ(taps, (std::vector<int>{1, 1}));
}

TEST_F(ListTest, AReleaseOutsideTheListEndsTheGesture) {
  c.app->stage.touchDown({300, 300});
  EXPECT_TRUE(host->mouseOver());
  c.app->stage.touchMove({300, 200});
  // y 20 lies above the window, which starts at 150, so the host has to hear releases beyond its
  // own area; otherwise it would go on tracking a finger that has left.
  c.app->stage.touchRelease({300, 20});  // over the title bar
  EXPECT_FALSE(host->mouseOver());
  EXPECT_FALSE(host->scroller().isTracking());
}

TEST_F(ListTest, AShortListFlungDownStaysAtTheTop) {
  host->clearRows();
  auto row = std::make_shared<Button>("sola");
  row->frame(1)->addChild(std::make_shared<Picture>(600, 80, [](cairo_t*, double, double) {}));
  host->addRow(row);
  const double top = host->content().y;
  // One 80-unit row is shorter than the window, so there is no range to scroll; whatever the fling
  // does, the content must have settled at its old y after three seconds.
  c.drag({300, 190}, 300, 3);
  world.advance(3000);
  EXPECT_DOUBLE_EQ(host->content().y, top);
}

TEST(ListHostVariants, SettingsByVariant) {
  struct Case {
    int variant;
    double margin;
    bool top;
  };
  const Case cases[] = {{1, 200, false}, {2, 170, false}, {3, 0, false}, {4, 0, true},
                        {5, 200, true},  {6, 200, true},  {7, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.variant);
    const ui::ListHostVariant v = ui::listHostVariant(k.variant);
    EXPECT_EQ(v.bottomMargin, k.margin);
    EXPECT_EQ(v.movesToTop, k.top);
    // These two flags have no column in the table because a single variant sets each: 6 the
    // friends form, 7 the mask.
    EXPECT_EQ(v.friendsForm, k.variant == 6);
    EXPECT_EQ(v.assignsMask, k.variant == 7);
  }
}

TEST(ListHostVariants, SetUpGrowsTheMaskAndMovesTopHostsOnATallScreen) {
  TestWorld world;
  ClientOptions options;
  options.device.screen = {1080, 2340, 420};  // tall: offSetiPhoneX -40
  TestClient& c = world.addClient("anna", options);
  const LayoutOffsets l = c.app->layout;
  // With zero offsets the checks below would hold even if setUp did nothing.
  ASSERT_GT(l.offSetY, 0);
  ASSERT_EQ(l.offSetiPhoneX, -40);
  TweenEngine& tweens = c.app->tweens;
  for (int variant : {3, 5, 6}) {
    SCOPED_TRACE(variant);
    auto host = std::make_shared<ui::ListHost>(tweens, "lista", variant, Rect{0, 200, 640, 600});
    c.app->screenLayer().addChild(host);
    host->setUp(c.app->stage, l);
    auto* mask = static_cast<Picture*>(&host->maskWindow());
    // The mask grows at both ends: 600 + 2 * 213.33 = 1026.67. The scroller gets that height less
    // the variant's margin, so 826.67 for variants 5 and 6.
    EXPECT_DOUBLE_EQ(mask->boxHeight(), 600 + 2 * l.offSetY);
    const double shift = ui::listHostVariant(variant).movesToTop ? -(l.offSetY + l.offSetiPhoneX) : 0;
    EXPECT_DOUBLE_EQ(host->y, shift);
    EXPECT_DOUBLE_EQ(host->scroller().bounds().height,
                     600 + 2 * l.offSetY - ui::listHostVariant(variant).bottomMargin);
    if (variant == 6) {
      // The host itself has moved up by 173.33, so the button's own y grows by the same amount:
      // 816 + 173.33 inside the host is again 816 on the layer.
      EXPECT_DOUBLE_EQ(host->getChildByName("cmdRichieste")->y, 200 + 600 + 16 + l.offSetY + l.offSetiPhoneX);
      static_cast<Button*>(host->getChildByName("cmdChiudi"))->tap();
      EXPECT_FALSE(host->visible);
    }
    host->removeFromParent();
  }
}

}  // namespace
}  // namespace tarvola::testing
