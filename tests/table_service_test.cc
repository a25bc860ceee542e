// A whole hand of five players once against a real tarvola-db with its built-in rules, each App
// on its own connection, over real sockets on loopback and in real time: the room, the start,
// everybody passing to a liscio, every card played through the hand and the play button, each
// trick booked once by its leader, and every client settled and back in the room. Each member
// receives its own dealt hand and never another's.
#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/table_screen.h"
#include "game/rules/deal.h"
#include "server/testing/server_process.h"
#include "tests/service_players_test.h"

namespace tarvola {
namespace {

using testing::ServicePlayer;

class TableServiceTest : public testing::ServicePlayersTest {
 protected:
  // The limits are guards against a hang, generous for a loaded machine, never a measurement.
  TableServiceTest() { limite_ = std::chrono::seconds(60); }
  bool joins(ServicePlayer& p) {
    if (!p.tap("cmdPub")) return false;
    if (!pumpUntil([&] { return p.app->find("elPub") != nullptr; })) return false;
    return p.tap("elPub") && pumpUntil([&] { return p.app->Screen == screen::kStanza && p.app->rooms().inLobby(); });
  }
  static table::TableWidgets* widgets(ServicePlayer& p) {
    auto* s = dynamic_cast<TableScreen*>(p.app->currentScreen());
    return s ? &s->widgets() : nullptr;
  }
  // The player whose turn the table shows: its button `bottone` has faded in.
  ServicePlayer* diTurno(const char* bottone) {
    for (auto& p : players_) {
      DisplayObject* b = p->app->find(bottone);
      if (b && ui::isShown(b) && b->alpha > 0.9) return p.get();
    }
    return nullptr;
  }
};

TEST_F(TableServiceTest, FivePlayersPlayAWholeHandAndReturnToTheRoom) {
  const std::vector<std::string> nomi = {"anna", "bruno", "carla", "dario", "elena"};
  for (const auto& n : nomi) player(n);
  ServicePlayer& anna = *players_[0];
  ASSERT_TRUE(anna.tap("cmdCreaStanza"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::kStanza && anna.app->find("g0")->visible; }));
  for (size_t i = 1; i < players_.size(); ++i) ASSERT_TRUE(joins(*players_[i])) << nomi[i];
  ASSERT_TRUE(pumpUntil([&] { return anna.field("txtNGiocatori")->text() == "5 Giocatori"; }));
  // Every guest taps ready once, as soon as its own lobby shows the five (the host's switch to the
  // companion mode at the fifth arrival may still be on its way), and the host sees every flag.
  for (size_t i = 1; i < players_.size(); ++i) {
    ServicePlayer& g = *players_[i];
    ASSERT_TRUE(pumpUntil([&] { return g.field("txtNGiocatori")->text() == "5 Giocatori"; })) << nomi[i];
    ASSERT_TRUE(g.tap("cmdPronto")) << nomi[i];
  }
  for (size_t i = 1; i < players_.size(); ++i) {
    ASSERT_TRUE(pumpUntil([&] { return anna.app->rooms().pronto[nomi[i]] == "si"; })) << nomi[i];
  }
  // The host's start lights up once its presence poll has read every member ready and online.
  const bool acceso = pumpUntil(
      [&] { return dynamic_cast<Clip*>(anna.app->find("cmdStartPartita"))->currentFrame() == 2; },
      std::chrono::seconds(90));
  if (!acceso) {
    std::string stato;
    for (int j = 0; j < 5; ++j) {
      auto* clip = dynamic_cast<Clip*>(anna.app->find("g" + std::to_string(j) + "/stato"));
      stato += std::to_string(clip ? clip->currentFrame() : -1) + " ";
    }
    for (const auto& [n, v] : anna.app->rooms().pronto) stato += n + "=" + v + " ";
    FAIL() << "lamps and ready flags: " << stato;
  }
  ASSERT_TRUE(anna.tap("cmdStartPartita"));
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (auto& p : players_) {
          if (p->app->Screen != screen::tavoloPer(5) || !p->app->tavolo.record()) return false;
          if (p->app->tavolo.record()->stato != "call") return false;
        }
        return true;
      },
      std::chrono::seconds(60)));
  // From the deal on, every member follows the room on its own connection as well: what the service
  // sends it must hold its own hand and nobody else's, in the first value and in every change after.
  std::map<std::string, std::vector<nlohmann::json>> visti;
  std::vector<std::pair<RemoteDatabase*, SubscriptionId>> ascolti;
  for (auto& p : players_) {
    std::vector<nlohmann::json>& v = visti[p->app->utente];
    ascolti.emplace_back(p->db.get(), p->db->subscribe("stanza/anna", [&v](const Snapshot& s) { v.push_back(s.toJson()); }));
  }
  const bool cmp = anna.app->tavolo.record()->isCmp == "si";
  const auto dims = rules::dimensioniMano(5, cmp);
  ASSERT_TRUE(dims.has_value());

  // Everybody passes: a liscio, which the first bidder leads.
  for (int k = 0; k < 5; ++k) {
    ServicePlayer* p = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (p = diTurno("cmdPassa")) != nullptr; })) << "pass " << k;
    ASSERT_TRUE(p->tap("cmdPassa"));
    ASSERT_TRUE(pumpUntil([&] { return !ui::isShown(p->app->find("cmdPassa")); }));
  }
  ASSERT_TRUE(pumpUntil([&] { return anna.app->tavolo.record()->stato == "stPt"; }));

  // Every card, each by the player whose play button shows: a card of the hand that is not
  // dimmed, tapped, then the button.
  for (int k = 0; k < 5 * dims->k; ++k) {
    ServicePlayer* p = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (p = diTurno("cmdGiocaCarta")) != nullptr; })) << "card " << k;
    table::HandDisplay& h = widgets(*p)->hand;
    int scelta = -1;
    for (int i = 0; i < 12 && scelta < 0; ++i) {
      if (h.place(i).visible && !h.place(i).carta().empty() && !h.place(i).scuro()) scelta = i;
    }
    ASSERT_GE(scelta, 0);
    const std::string carta = h.place(scelta).carta();
    ASSERT_TRUE(pumpUntil([&] { return !h.siStaMovendoQualcheCarta(); }));
    ASSERT_TRUE(p->tap("carteDisplay/c" + std::to_string(scelta)));
    ASSERT_TRUE(pumpUntil([&] { return h.selCarta() == carta && !h.siStaMovendoQualcheCarta(); }))
        << "card " << k << " " << p->app->utente << " " << carta << " selected: " << h.selCarta();
    ASSERT_TRUE(p->tap("cmdGiocaCarta"));
    ASSERT_TRUE(pumpUntil([&] { return !ui::isShown(p->app->find("cmdGiocaCarta")); }));
  }

  // The hand is over on every client: settled alike, back in the room.
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (auto& p : players_) {
          if (p->app->Screen != screen::kStanza) return false;
        }
        return true;
      },
      std::chrono::seconds(60)));
  int prenotate = 0, somma = 0;
  const auto& primo = anna.app->tavolo.gioco().fineMano().risultato();
  ASSERT_TRUE(primo.has_value());
  for (auto& p : players_) {
    const auto& ris = p->app->tavolo.gioco().fineMano().risultato();
    ASSERT_TRUE(ris.has_value());
    EXPECT_EQ(ris->resoconto, primo->resoconto);
    somma += ris->resoconto.at(p->app->utente);
    prenotate += p->app->tavolo.gioco().gioco().preseScritte();
    EXPECT_TRUE(p->app->tavolo.gioco().gioco().manoFinita());
  }
  EXPECT_EQ(somma, 0);
  EXPECT_EQ(prenotate, dims->k) << "each trick booked once";

  for (auto& [db, sub] : ascolti) db->unsubscribe(sub);
  for (const auto& [nome, valori] : visti) {
    ASSERT_GT(valori.size(), 5u) << nome << " followed the hand";
    bool propria = false;
    for (const nlohmann::json& r : valori) {
      const nlohmann::json pls = r.value("pls", nlohmann::json::object());
      for (const auto& [altro, voce] : pls.items()) {
        if (altro == nome) {
          propria = propria || (voce.contains("cMan") && voce["cMan"].is_array() && !voce["cMan"].empty());
        } else {
          EXPECT_FALSE(voce.contains("cMan")) << nome << " received " << altro << "'s hand: " << voce.dump();
        }
      }
    }
    EXPECT_TRUE(propria) << nome << " never received its own hand";
  }
}

}  // namespace
}  // namespace tarvola
