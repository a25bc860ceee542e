// Whole hands played by bots at every table: each seat's bot plays its own App through the real
// controls (the bidding's buttons and choosers, then a card of the hand and the play button), on
// one manual clock, for every player count in both modes and whatever the bidding makes of the
// hand (a call, a sola, a colonna, a chi vuole, a liscio). At the end every card dealt was taken
// once, every trick was booked once, and every client settled the same result and went back to
// the room. Each member's own connection received its own hand and never another's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "game/rules/deal.h"
#include "headless/bot_client.h"
#include "tests/table_world.h"

namespace tarvola::testing {
namespace {

struct Tavolo {
  int n;
  bool cmp;
};

TEST(TablePlayBots, BotsPlayAWholeHandToTheRoomAtEveryTable) {
  const Tavolo tavoli[] = {{3, false}, {4, false}, {5, false}, {5, true}, {6, false}, {6, true},
                           {7, false}, {7, true},  {8, true}};
  for (const Tavolo& tv : tavoli) {
    SCOPED_TRACE(std::to_string(tv.n) + (tv.cmp ? " companion" : " monte"));
    RoomsWorld w;
    auto t = avvia(w, tv.n, tv.cmp);
    // Each member follows the room on its own connection, under the built-in access rules: it must
    // receive its own hand and never another's.
    std::map<std::string, std::vector<Json>> visti;
    std::vector<std::pair<MemoryConnection*, SubscriptionId>> ascolti;
    for (TestClient* c : t) {
      std::vector<Json>& v = visti[c->name];
      ascolti.emplace_back(c->db.get(), c->db->subscribe("stanza/anna", [&v](const Snapshot& s) { v.push_back(s.toJson()); }));
    }
    std::vector<std::unique_ptr<TestBot>> bots;
    for (size_t i = 0; i < t.size(); ++i) {
      bots.push_back(std::make_unique<TestBot>(
          *t[i], bot::BotSettings{.seed = 700 + static_cast<uint32_t>(tv.n * 10 + i), .pensaMs = 0}));
    }
    std::string tPt;
    bool allaStanza = false;
    for (int passi = 0; passi < 2400 && !allaStanza; ++passi) {
      w.world.advance(250);
      const Json r = w.record("anna");
      if (r.value("stato", "") == "stPt") tPt = r.value("tPt", "");
      allaStanza = true;
      for (TestClient* c : t) allaStanza = allaStanza && c->screen() == screen::kStanza;
    }
    ASSERT_TRUE(allaStanza) << w.record("anna").dump();
    SCOPED_TRACE("hand type " + tPt);
    const Json r = w.record("anna");
    EXPECT_EQ(r["stato"], "chEnd");
    const auto dims = rules::dimensioniMano(tv.n, tv.cmp);
    ASSERT_TRUE(dims.has_value());
    int prese = 0, prenotate = 0, somma = 0;
    std::set<std::string> viste;
    for (TestClient* c : t) {
      for (const auto& x : r["pls"][c->name]["cPrs"]) {
        const std::string carta = x.get<std::string>();
        if (carta.empty()) continue;
        ++prese;
        EXPECT_TRUE(viste.insert(carta).second) << carta << " taken twice";
      }
      prenotate += partita(*c).preseScritte();
      const auto& ris = gioco(*c).fineMano().risultato();
      ASSERT_TRUE(ris.has_value()) << c->name;
      EXPECT_EQ(ris->resoconto, gioco(*t[0]).fineMano().risultato()->resoconto) << c->name;
      somma += ris->resoconto.at(c->name);
    }
    EXPECT_EQ(prese, tv.n * dims->k + dims->m) << "every card dealt, the monte with the last trick";
    EXPECT_EQ(prenotate, dims->k) << "each trick booked once";
    EXPECT_EQ(somma, 0);
    for (auto& [db, sub] : ascolti) db->unsubscribe(sub);
    for (const auto& [nome, valori] : visti) {
      bool propria = false;
      for (const Json& rec : valori) {
        const Json pls = rec.value("pls", Json::object());
        for (const auto& [altro, voce] : pls.items()) {
          if (altro == nome) {
            propria = propria || (voce.contains("cMan") && voce["cMan"].is_array() && !voce["cMan"].empty());
          } else {
            EXPECT_FALSE(voce.contains("cMan")) << nome << " received " << altro << "'s hand";
          }
        }
      }
      EXPECT_TRUE(propria) << nome << " never received its own hand";
    }
  }
}

}  // namespace
}  // namespace tarvola::testing
