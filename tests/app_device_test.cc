// Device adaptation: the tall-screen and phone tests, the layout offsets, --device, and the
// controls of the edges moving on a tall screen.
#include <gtest/gtest.h>

#include <cmath>

#include "app/device.h"
#include "headless/test_world.h"

namespace tarvola::testing {
namespace {

// The first four tests call free functions with hand-made ScreenSize values (width, height, DPI)
// and need no App: the tall test looks at the ratio alone, the phone test at the diagonal in
// inches and the system's name. The last two pass such a device to addClient and check that the
// same numbers reach a running App, as positions on its screen and as the status bar's state.
// Layout results are in the units of the 640 x 960 stage, not in pixels.
TEST(Device, TallScreens) {
  EXPECT_FALSE(isIphoneX({1080, 1920, 400}));  // 9:16 = 0.5625
  EXPECT_TRUE(isIphoneX({1000, 2000, 400}));   // 1:2
  EXPECT_TRUE(isIphoneX({2000, 1000, 400}));   // either orientation
  EXPECT_FALSE(isIphoneX({640, 960, 160}));
  EXPECT_FALSE(isIphoneX({0, 0, 160}));
}

TEST(Device, PhonesAndTablets) {
  // Diagonals by construction: width = d * 0.6 in, height = d * 0.8 in at 1000 dpi.
  auto screenOf = [](double inches) {
    // Sides of 0.6 and 0.8 give a 3-4-5 triangle, so the diagonal is the argument itself: 7.0
    // makes 4200 x 5600 pixels, 7000 across, 7 inches at 1000 dpi.
    return ScreenSize{int(std::lround(inches * 600)), int(std::lround(inches * 800)), 1000};
  };
  EXPECT_FALSE(isPhone(screenOf(7.0), "Android"));
  EXPECT_TRUE(isPhone(screenOf(6.99), "Android"));
  EXPECT_DOUBLE_EQ(diagonalInches({4198, 5597, 1000}), 7.0);  // 6.9964 rounds to 7.00: a tablet
  EXPECT_FALSE(isPhone({4198, 5597, 1000}, "Android"));
  // These pixels measure about 4.7 inches, well under the limit, so only the system's name can
  // make the device a tablet; the next line passes the same screen as a phone.
  EXPECT_FALSE(isPhone({750, 1334, 326}, "iPad OS"));
  EXPECT_TRUE(isPhone({750, 1334, 326}, "iOS"));
}

TEST(Device, LayoutOffsets) {
  struct Case {
    ScreenSize screen;
    double offSetY, molY, offSetiPhoneX;
  };
  // For 1080 x 2340 the 2:3 stage covers 1080 x 1620 pixels, which leaves 720; times 640 / 1080
  // that is 426.67 units, and half of it, 213.33, is offSetY. The extra -40 appears only on the
  // row that is also tall by isIphoneX; 9:16 gets an offSetY but no -40.
  const Case cases[] = {
      {{640, 960, 160}, 0, 1.5, 0},  // exactly 2:3: 1.5 W is not below H
      {{1080, 2340, 420}, (2340 - 1620) * 640.0 / 1080 / 2, 640.0 / 1080, -40},
      {{1080, 1920, 400}, (1920 - 1620) * 640.0 / 1080 / 2, 640.0 / 1080, 0},
      {{1536, 2048, 264}, 0, 960.0 / 2048, 0},  // wider than 2:3
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.screen.height);
    const LayoutOffsets l = layoutOffsets(k.screen);
    EXPECT_DOUBLE_EQ(l.offSetY, k.offSetY);
    // molY of the 640-wide row is compared after the loop instead: at exactly 2:3 the scale is
    // taken from the height, as on wider screens.
    if (k.screen.width != 640) {
      EXPECT_DOUBLE_EQ(l.molY, k.molY);
    }
    EXPECT_DOUBLE_EQ(l.offSetiPhoneX, k.offSetiPhoneX);
  }
  EXPECT_DOUBLE_EQ(layoutOffsets({640, 960, 160}).molY, 1.0);  // 960 / 960
}

TEST(Device, ParsesTheDeviceFlag) {
  auto d = parseDevice("1170x2532@460:ios");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->screen.width, 1170);
  EXPECT_EQ(d->screen.height, 2532);
  EXPECT_EQ(d->screen.dpi, 460);
  EXPECT_TRUE(d->ios);
  auto tablet = parseDevice("1536x2048@264:iPad OS");
  ASSERT_TRUE(tablet);
  EXPECT_EQ(tablet->osName, "iPad OS");
  EXPECT_FALSE(isPhone(tablet->screen, tablet->osName));
  auto android = parseDevice("1080x2340@420");
  ASSERT_TRUE(android);
  EXPECT_FALSE(android->ios);
  // Each refusal says why: the value out of range with its range, or the form expected.
  struct Bad {
    const char* spec;
    const char* why;
  };
  // Each reason is matched as a substring, so a message may say more around it. The last width
  // does not fit a 32-bit int, yet the refusal has to quote it digit for digit.
  for (const Bad& bad : {Bad{"", "takes WxH@DPI"}, Bad{"1080x2340", "takes WxH@DPI"}, Bad{"x@", "takes WxH@DPI"},
                         Bad{"1080x@420", "takes WxH@DPI"}, Bad{"1080x2340@abc", "takes WxH@DPI"},
                         Bad{"1080x2340@420:", "nothing after ':'"}, Bad{"1080 x2340@420", "takes WxH@DPI"},
                         Bad{"10x1000@420", "the width 10 is out of range (100 to 10000)"},
                         Bad{"1000x10001@420", "the height 10001 is out of range (100 to 10000)"},
                         Bad{"1080x2340@49", "the DPI 49 is out of range (50 to 2000)"},
                         Bad{"99999999999x1000@420", "the width 99999999999 is out of range"}}) {
    std::string why;
    EXPECT_FALSE(parseDevice(bad.spec, &why)) << bad.spec;
    EXPECT_NE(why.find(bad.why), std::string::npos) << bad.spec << ": " << why;
  }
}

// Compares a tall client with one on the default device, so that the checks hold the shifts and
// not the absolute positions of the art.
TEST(Device, EdgeControlsMoveOnATallPhone) {
  TestWorld world;
  ClientOptions tall;
  tall.device.screen = {1080, 2340, 420};
  TestClient& t = world.addClient("anna", tall);
  TestClient& s = world.addClient("bruno");
  const LayoutOffsets l = t.app->layout;
  EXPECT_TRUE(t.app->isIphoneX());
  EXPECT_TRUE(t.app->isPhone());
  // The user's plate belongs to the top edge, the developer buttons to the bottom.
  EXPECT_DOUBLE_EQ(t.find("testata")->y - s.find("testata")->y, -(l.offSetY + l.offSetiPhoneX));
  // The plate above rises by 213.33 - 40 = 173.33 units, stopping 40 short of the edge, while the
  // bottom buttons go down by the full 213.33.
  EXPECT_DOUBLE_EQ(t.find("cmdLogout")->y - s.find("cmdLogout")->y, l.offSetY);
  EXPECT_DOUBLE_EQ(t.find("sfondo")->y, -l.offSetY);
  // The notification slides to 115 - offSetY.
  t.app->notifica("ciao");
  world.advance(600);
  // That is 115 - 213.33 = -98.33: the stage's origin stays at the top of the 2:3 area, so the
  // strip above it has negative y.
  EXPECT_DOUBLE_EQ(t.find("_notifica")->y, 115 - l.offSetY);
  world.advance(4500);
  EXPECT_FALSE(t.shows("_notifica"));
}

TEST(Device, IosStatusBarShowsOnlyOnTallPhones) {
  TestWorld world;
  ClientOptions phone;
  phone.device = *parseDevice("1170x2532@460:ios");
  ClientOptions tablet;
  tablet.device = *parseDevice("1536x2048@264:iPad OS");
  // The first device is narrower than 1:2 and the second is 3:4, so the pair differs in shape as
  // well as in system name.
  EXPECT_FALSE(world.addClient("anna", phone).app->displayControl.statusBarHidden);
  EXPECT_TRUE(world.addClient("bruno", tablet).app->displayControl.statusBarHidden);
}

}  // namespace
}  // namespace tarvola::testing
