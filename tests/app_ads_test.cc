// The advert slots with the house provider: loading, retries after errors, the rewarded video's
// reward and dismissal, and the message when it is not ready.
#include <gtest/gtest.h>

#include "headless/test_world.h"

namespace tarvola::testing {
namespace {

// A load takes 1200 ms on the manual clock. Showing the interstitial uses it up, so the second
// `mostraInter` has nothing to show.
TEST(AppAdverts, SlotsLoadAtStartUpWithThePlatformsUnits) {
  TestWorld world;
  ClientOptions options;
  options.settings.adUnitInterAndroid = "unita/inter/android";
  options.settings.adUnitPremioAndroid = "unita/premio/android";
  TestClient& c = world.addClient("anna", options);
  EXPECT_TRUE(c.ads.initialised());
  EXPECT_EQ(c.app->interstitial()->unitId(), "unita/inter/android");
  EXPECT_EQ(c.app->rewardedVideoAd()->unitId(), "unita/premio/android");
  world.advance(1200);
  EXPECT_TRUE(c.app->interstitial()->isLoaded());
  EXPECT_TRUE(c.app->rewardedVideoAd()->isLoaded());
  EXPECT_NE(c.app->ui.consoleView.text().find("premio caricato"), std::string::npos);
  c.app->mostraInter();
  EXPECT_TRUE(c.ads.isShowing());
  EXPECT_TRUE(c.shows("_advert"));
  ASSERT_TRUE(c.tap("cmdChiudiAdvert"));
  EXPECT_FALSE(c.ads.isShowing());
  c.app->mostraInter();  // nothing reloads the interstitial but the table's set-up
  EXPECT_FALSE(c.ads.isShowing());
}

TEST(AppAdverts, FailedLoadsRetryEveryTwoSeconds) {
  TestWorld world;
  ClientOptions options;
  // The app is held back so that the failures are in place before its start-up loads begin.
  options.start = false;
  TestClient& c = world.addClient("anna", options);
  c.ads.failNextLoads(3);
  c.app->start();
  EXPECT_EQ(c.ads.loadsStarted(), 2);
  world.advance(1200);  // both fail
  world.advance(2000);
  EXPECT_EQ(c.ads.loadsStarted(), 4);
  // Two of the three failures went to the first pair of loads. One load of the second pair takes
  // the third, so its slot needs the rest of that load, the 2000 ms wait and one more load: 1200 +
  // 2000 + 1200.
  world.advance(1200 + 2000 + 1200);
  EXPECT_TRUE(c.app->interstitial()->isLoaded());
  EXPECT_TRUE(c.app->rewardedVideoAd()->isLoaded());
}

TEST(AppAdverts, RewardedVideoGrantsItsRewardOnlyWhenWatched) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  world.advance(1200);
  c.app->mostraPremio();
  world.advance(3000);
  c.ads.closeShowing();  // closed early
  // Advancing by zero runs the work queued by the dismissal without letting the next load finish.
  world.advance(0);
  EXPECT_FALSE(c.app->progress().giraConVideo);
  EXPECT_FALSE(c.app->rewardedVideoAd()->isLoaded());
  world.advance(1200);  // the dismissal started the next load
  EXPECT_TRUE(c.app->rewardedVideoAd()->isLoaded());
  c.app->mostraPremio();
  world.advance(5000);
  EXPECT_TRUE(c.app->progress().giraConVideo);
  c.ads.closeShowing();
  world.advance(0);
  // Two loads at start-up plus one after each of the two dismissals make 4.
  EXPECT_EQ(c.ads.loadsStarted(), 4);
}

TEST(AppAdverts, AVideoThatIsNotReadySaysSoAndLoadsAgain) {
  TestWorld world;
  ClientOptions options;
  options.start = false;
  TestClient& c = world.addClient("anna", options);
  c.ads.failNextLoads(2);
  c.app->start();
  // Waits for sign-in for at most 1200 ms, less than the 2000 ms retry delay, so the video can't
  // have loaded when it is asked for.
  for (int i = 0; i < 12 && !c.app->signedIn; ++i) world.advance(100);
  c.app->mostraPremio();
  EXPECT_EQ(c.msgBoxText(), "IL VIDEO NON È PRONTO, RIPROVA TRA POCO!");
}

}  // namespace
}  // namespace tarvola::testing
