// The rooms' main path once against a real tarvola-db with its built-in rules, over real sockets
// on loopback and in real time: three players register on the screens, the first creates a
// public room, the others walk in from the venues screen, get ready, and the host's start moves
// all three to the table for three; there the bidding runs through the real buttons to the first
// play: a pass, a call, the caller's monte exchange.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/server_process.h"
#include "tests/service_players_test.h"

namespace tarvola {
namespace {

using testing::ServicePlayer;

class RoomsServiceTest : public testing::ServicePlayersTest {
 protected:
  bool joins(ServicePlayer& p) {
    if (!p.tap("cmdPub")) return false;
    if (!pumpUntil([&] { return p.app->find("elPub") != nullptr; })) return false;
    return p.tap("elPub") && pumpUntil([&] { return p.app->Screen == screen::kStanza && p.app->rooms().inLobby(); });
  }
  static int lamp(ServicePlayer& p, int row) {
    auto* clip = dynamic_cast<Clip*>(p.app->find("g" + std::to_string(row) + "/stato"));
    return clip ? clip->currentFrame() : -1;
  }
};

TEST_F(RoomsServiceTest, CreateJoinReadyAndStartAtTheTable) {
  ServicePlayer& anna = player("anna");
  ServicePlayer& bruno = player("bruno");
  ServicePlayer& carla = player("carla");
  ASSERT_TRUE(anna.tap("cmdCreaStanza"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::kStanza && anna.app->find("g0")->visible; }));
  ASSERT_TRUE(joins(bruno));
  ASSERT_TRUE(joins(carla));
  ASSERT_TRUE(pumpUntil([&] {
    return anna.field("txtNGiocatori")->text() == "3 Giocatori" && bruno.field("txtNGiocatori")->text() == "3 Giocatori";
  }));
  EXPECT_EQ(bruno.field("g1/txtMonete")->text(), "100");
  for (ServicePlayer* g : {&bruno, &carla}) ASSERT_TRUE(g->tap("cmdPronto"));
  // The ready lamps on every client once the presence poll has read everybody online.
  ASSERT_TRUE(pumpUntil([&] {
    for (ServicePlayer* p : {&anna, &bruno, &carla}) {
      for (int j = 0; j < 3; ++j) {
        if (lamp(*p, j) != 3) return false;
      }
    }
    return true;
  }));
  ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<Clip*>(anna.app->find("cmdStartPartita"))->currentFrame() == 2; }));
  ASSERT_TRUE(anna.tap("cmdStartPartita"));
  ASSERT_TRUE(pumpUntil([&] { return carla.app->find("starting")->visible; }));
  // The countdown, then everybody at the table for three with the start record.
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (ServicePlayer* p : {&anna, &bruno, &carla}) {
          if (p->app->Screen != screen::tavoloPer(3) || !p->app->tavolo.record()) return false;
          if (p->app->tavolo.record()->stato != "call") return false;
        }
        return true;
      },
      std::chrono::seconds(15)));
  const int id = anna.app->tavolo.partenza()->idPartita;
  for (ServicePlayer* p : {&anna, &bruno, &carla}) {
    EXPECT_EQ(p->app->tavolo.record()->stato, "call");  // the host dealt right after its "start"
    EXPECT_EQ(p->app->tavolo.partenza()->idPartita, id);
    EXPECT_EQ(p->app->tavolo.record()->ord, (std::vector<std::string>{"anna", "bruno", "carla"}));
  }

  // The bidding. Each client reads only its own hand from the record; the turn's buttons take
  // taps once the deal animation has faded them in.
  auto attivo = [](ServicePlayer& p, const char* bottone) {
    DisplayObject* b = p.app->find(bottone);
    return b && b->effectivelyVisible() && b->alpha > 0.2;
  };
  for (ServicePlayer* p : {&anna, &bruno, &carla}) {
    EXPECT_EQ(p->app->tavolo.record()->dM, "anna");
    EXPECT_EQ(p->app->tavolo.gioco().cMan().size(), 12u) << p->app->utente;
    for (const auto& [nome, voce] : p->app->tavolo.record()->pls) {
      if (nome == p->app->utente) continue;
      EXPECT_TRUE(voce.cMan.empty()) << p->app->utente << " reads " << nome << "'s hand";
    }
  }
  ASSERT_TRUE(pumpUntil([&] { return attivo(anna, "cmdPassa"); }));
  ASSERT_TRUE(anna.tap("cmdPassa"));
  ASSERT_TRUE(pumpUntil([&] { return attivo(bruno, "cmdChiama"); }));
  ASSERT_TRUE(bruno.tap("cmdChiama"));
  ASSERT_TRUE(pumpUntil([&] { return bruno.app->find("scegliMonte")->visible && carla.app->tavolo.gioco().statoLinea() == "bruno ha chiamato!"; }));
  // The table messages go, then one monte card for one card of the hand.
  pumpFor(std::chrono::milliseconds(6000));
  const std::vector<std::string> monte = bruno.app->tavolo.gioco().monte();
  const std::string messa = bruno.app->tavolo.gioco().cMan().front();
  ASSERT_TRUE(bruno.tap("scegliMonte/pannello/c2"));
  pumpFor(std::chrono::milliseconds(400));
  ASSERT_TRUE(bruno.tap("carteDisplay/c0"));
  pumpFor(std::chrono::milliseconds(400));
  ASSERT_TRUE(bruno.tap("scegliMonte/pannello/cmdConfermaMonte"));
  ASSERT_TRUE(pumpUntil([&] {
    for (ServicePlayer* p : {&anna, &bruno, &carla}) {
      if (p->app->tavolo.record()->stato != "stPt") return false;
    }
    return true;
  }));
  for (ServicePlayer* p : {&anna, &bruno, &carla}) {
    const game::RecordStanza& r = *p->app->tavolo.record();
    EXPECT_EQ(r.Ch, "bruno");
    EXPECT_EQ(r.tPt, "n");
    EXPECT_EQ(r.dM, "anna");
    EXPECT_EQ(r.sqA, (std::vector<std::string>{"bruno"}));
    EXPECT_EQ(r.sqB, (std::vector<std::string>{"anna", "carla"}));
    EXPECT_EQ(r.monte, (std::vector<std::string>{monte[0], monte[1], monte[3], messa}));
  }
  const std::vector<std::string> mano = bruno.app->tavolo.gioco().cMan();
  EXPECT_EQ(mano.size(), 12u);
  EXPECT_NE(std::find(mano.begin(), mano.end(), monte[2]), mano.end());
  EXPECT_EQ(std::find(mano.begin(), mano.end(), messa), mano.end());
}

}  // namespace
}  // namespace tarvola
