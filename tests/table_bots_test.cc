// Bots at whole tables in TestWorld: every seat played by a bot through its own App's real
// controls, on one manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "headless/bot_client.h"
#include "tests/table_world.h"

namespace tarvola::testing {
namespace {

struct Tavolo {
  int n;
  bool cmp;
};

std::vector<std::unique_ptr<TestBot>> siedi(const std::vector<TestClient*>& t, uint32_t seed) {
  std::vector<std::unique_ptr<TestBot>> bots;
  for (size_t i = 0; i < t.size(); ++i) {
    bots.push_back(std::make_unique<TestBot>(*t[i], bot::BotSettings{.seed = seed + static_cast<uint32_t>(i), .pensaMs = 0}));
  }
  return bots;
}

// Bots bid every hand they are dealt until one reaches the play: the record's sides and caller are
// those of the hand type the bidding chose.
TEST(TableBots, BotsBidTheirWayToThePlayAtEveryTable) {
  const Tavolo tavoli[] = {{3, false}, {4, false}, {5, false}, {5, true}, {6, false}, {6, true},
                           {7, false}, {7, true},  {8, true}};
  for (const Tavolo& tv : tavoli) {
    SCOPED_TRACE(std::to_string(tv.n) + (tv.cmp ? " companion" : " monte"));
    RoomsWorld w;
    auto t = avvia(w, tv.n, tv.cmp);
    auto bots = siedi(t, 100 + tv.n);
    Json r;
    for (int passi = 0; passi < 600; ++passi) {
      w.world.advance(250);
      r = w.record("anna");
      if (r.value("stato", "") == "stPt" && r.value("dM", "") != "") break;
    }
    ASSERT_EQ(r.value("stato", ""), "stPt") << r.dump();
    const std::string tPt = r.value("tPt", "");
    ASSERT_TRUE((std::set<std::string>{"n", "ls", "sl", "cl", "css"}).count(tPt)) << tPt;
    const std::string ch = r.value("Ch", "");
    if (tPt == "ls") {
      EXPECT_EQ(ch, "");
    } else {
      EXPECT_NE(ch, "");
    }
    if (tPt == "n" && !tv.cmp) {
      EXPECT_EQ(r["sqA"], Json::array({ch}));
      EXPECT_EQ(r["sqB"].size(), static_cast<size_t>(tv.n - 1));
    }
    if (tPt == "n" && tv.cmp) {
      EXPECT_NE(r.value("cmpC", ""), "");
    }
    int tocchi = 0;
    for (auto& b : bots) tocchi += b->player.tocchi();
    EXPECT_GT(tocchi, 0);
  }
}

}  // namespace
}  // namespace tarvola::testing
