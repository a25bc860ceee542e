// Bots a room's host seats, in whole tables in TestWorld: the host taps the free place's button,
// each bot's own headless App registers (or signs in again), joins the room as a guest and readies
// itself; a table of people and bots plays a hand to the end; removing a bot frees its place; a
// bot's account never enters the ranking nor takes an invitation; a second run of the host's app
// seats the same accounts.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "headless/bot_client.h"
#include "tests/table_world.h"

namespace tarvola::testing {
namespace {

// The pause of every seated bot: short, so the tests stay quick, but never zero.
ClientOptions conBot() {
  ClientOptions o;
  o.settings.botPensaMinMs = 300;
  o.settings.botPensaMaxMs = 600;
  return o;
}

int membri(RoomsWorld& w, const std::string& host) {
  const Json pls = w.record(host)["pls"];
  return pls.is_object() ? static_cast<int>(pls.size()) : 0;
}

// Bots and people at one table: the people's own bot players stand in for their fingers.
TEST(RoomBots, TheHostSeatsBotsThatJoinReadyAndPlayAHandWithPeople) {
  RoomsWorld w;
  TestClient& anna = w.giocatore("anna", 100, conBot());
  TestClient& bruno = w.giocatore("bruno");
  w.crea(anna);
  w.entraDalPub(bruno, "anna");
  w.world.advance(1500);
  // Only the host is offered the free place.
  EXPECT_TRUE(anna.shows("postoLibero"));
  EXPECT_FALSE(bruno.shows("postoLibero"));

  const std::string b1 = w.aggiungiBot(anna);
  const std::string b2 = w.aggiungiBot(anna);
  ASSERT_EQ(b1, "annabot1");
  ASSERT_EQ(b2, "annabot2");
  // Their accounts are bots', registered through their own screens.
  for (const std::string& b : {b1, b2}) {
    EXPECT_EQ(w.valore("users/" + b + "/bot"), "si") << b;
    EXPECT_EQ(w.valore("users/" + b + "/mnt"), 100) << b;
  }
  EXPECT_EQ(w.valore("users/anna/bot"), nullptr);
  // Every member's lobby marks the bots' rows; only the host may remove them, and nobody is offered
  // a friend request to one.
  w.world.advance(1000);
  for (TestClient* c : {&anna, &bruno}) {
    for (const std::string& b : {b1, b2}) {
      const int j = w.riga(*c, b);
      ASSERT_GE(j, 0) << c->name << " " << b;
      const std::string g = "g" + std::to_string(j);
      EXPECT_TRUE(c->shows(g + "/bot")) << c->name << " " << b;
      EXPECT_FALSE(c->shows(g + "/cmdAggiungi")) << c->name << " " << b;
      EXPECT_EQ(c->shows(g + "/cmdTogliBot"), c == &anna) << c->name << " " << b;
      EXPECT_EQ(w.lampada(*c, j), 3) << c->name << " sees " << b << " ready";
    }
    EXPECT_FALSE(c->shows("g0/bot"));
  }
  // The table: the people ready and start as always; then every seat plays its hand.
  w.pronto(bruno);
  w.world.advance(2000);
  w.premi(anna, "cmdStartPartita", 5500);
  ASSERT_EQ(anna.screen(), screen::tavoloPer(4));
  std::vector<std::unique_ptr<TestBot>> persone;
  persone.push_back(std::make_unique<TestBot>(anna, bot::BotSettings{.seed = 11, .pensaMs = 0}));
  persone.push_back(std::make_unique<TestBot>(bruno, bot::BotSettings{.seed = 12, .pensaMs = 0}));
  bool finita = false;
  for (int passi = 0; passi < 4000 && !finita; ++passi) {
    w.world.advance(250);
    finita = anna.screen() == screen::kStanza && bruno.screen() == screen::kStanza &&
             w.record("anna").value("stato", "") == "chEnd";
  }
  ASSERT_TRUE(finita) << w.record("anna").dump();
  const Json r = w.record("anna");
  ASSERT_EQ(r["ord"].size(), 4u);
  int somma = 0;
  for (const auto& [nome, ptg] : r["ptCum"].items()) somma += ptg["ptg"].is_number() ? ptg["ptg"].get<int>() : 0;
  EXPECT_EQ(somma, 0) << r.dump();
  // The people's respect is ranked; the bots' never is.
  EXPECT_NE(w.valore("classifica/anna/v"), nullptr);
  EXPECT_NE(w.valore("classifica/bruno/v"), nullptr);
  EXPECT_EQ(w.valore("classifica/" + b1), nullptr);
  EXPECT_EQ(w.valore("classifica/" + b2), nullptr);
  // Back in the room the bots ready again for the next game, as a guest does from the scoreboard.
  for (int passi = 0; passi < 40; ++passi) w.world.advance(250);
  const Json pls = w.record("anna")["pls"];
  EXPECT_EQ(pls[b1]["pnt"], "si");
  EXPECT_EQ(pls[b2]["pnt"], "si");
  persone.clear();
  // Removed after the game, with the last game's scoreboard still open on its screen, the bot
  // closes it and leaves.
  if (anna.shows("cmdChiudiPunteggi")) w.premi(anna, "cmdChiudiPunteggi", 600);
  w.premi(anna, "g" + std::to_string(w.riga(anna, b1)) + "/cmdTogliBot", 3000);
  EXPECT_EQ(membri(w, "anna"), 3) << w.record("anna").dump();
  EXPECT_EQ(anna.app->roomBots().nomi(), std::vector<std::string>{b2});
}

// Removing a bot, inviting, the host leaving, and the next run of the host's app.
TEST(RoomBots, ARemovedBotFreesItsPlaceTakesNoInvitationAndTheNextRunSeatsItAgain) {
  RoomsWorld w;
  TestClient* anna = &w.giocatore("anna", 100, conBot());
  TestClient& bruno = w.giocatore("bruno");
  w.crea(*anna);
  const std::string b = w.aggiungiBot(*anna);
  ASSERT_EQ(b, "annabot1");
  ASSERT_EQ(membri(w, "anna"), 2);
  EXPECT_EQ(w.riga(*anna, b), 1);
  EXPECT_EQ(w.nomeRiga(*anna, 2), "");

  // Removed: the bot leaves as a guest does, its place is free again and its app is closed.
  w.premi(*anna, "g1/cmdTogliBot", 2500);
  EXPECT_EQ(membri(w, "anna"), 1) << w.record("anna").dump();
  EXPECT_EQ(anna->app->roomBots().posti(), 0);
  EXPECT_EQ(w.riga(*anna, b), -1);
  EXPECT_TRUE(anna->shows("postoLibero"));
  EXPECT_EQ(w.valore("users/" + b + "/oL/t"), 506);

  // A friend list is anybody's to write: with the bot in anna's, her invite list offers it nothing,
  // and the service refuses a message or a friend request written to it.
  w.world.database.write("users/anna/amici", b + ",bruno");
  anna->app->social().caricaAmici();
  w.premi(*anna, "cmdAggiungiAmicoInPartita", 300);
  EXPECT_TRUE(anna->shows("amico_bruno/invitaAmico"));
  EXPECT_TRUE(anna->find("amico_" + b) != nullptr);
  EXPECT_FALSE(anna->shows("amico_" + b + "/invitaAmico"));
  EXPECT_FALSE(anna->tap("amico_" + b + "/invitaAmico"));
  w.premi(*anna, "scrollerAmici/cmdChiudi", 200);
  struct Scrittura {
    const char* path;
    Json value;
    bool allowed;
  } scritture[] = {
      {"users/annabot1/msg", "inv,bruno,1,bruno,no,0", false},
      {"users/annabot1/richieste", "bruno", false},
      {"users/annabot1/bot", "no", false},
      {"classifica/annabot1/v", -50, false},
      {"users/anna/richieste", "bruno", true},
  };
  for (const Scrittura& c : scritture) {
    const Json prima = w.valore(c.path);
    bruno.db->set(c.path, c.value);
    w.world.advance(0);
    EXPECT_EQ(w.valore(c.path), c.allowed ? c.value : prima) << c.path;
  }

  // The host leaves the room: the bot he seated again leaves with him.
  w.aggiungiBot(*anna);
  ASSERT_EQ(membri(w, "anna"), 2);
  w.esci(*anna);
  w.world.advance(2000);
  EXPECT_EQ(anna->app->roomBots().posti(), 0);
  EXPECT_EQ(w.valore("stanza/anna/pls/" + b), nullptr);
  EXPECT_EQ(w.valore("users/" + b + "/oL/t"), 506);

  // The next run of anna's app (her store, her device's credentials) seats the same account, signed
  // in again without a password; no other bot account is made.
  w.crea(*anna);
  w.aggiungiBot(*anna);
  ClientOptions seconda = conBot();
  seconda.store = {{room_bots::RoomBots::kChiaveStore, *anna->store.get(room_bots::RoomBots::kChiaveStore)}};
  seconda.signInDevice = anna->db->identity().device;
  anna->app->stage.closing();
  w.world.advance(0);
  EXPECT_EQ(w.valore("users/" + b + "/oL/t"), 506) << "the bot closes with the app that seated it";
  w.world.remove(*anna);
  anna = &w.world.addClient("anna", seconda);
  w.world.advance(18000);
  w.crea(*anna);
  EXPECT_EQ(w.aggiungiBot(*anna), b);
  EXPECT_EQ(w.valore("users/annabot1a"), nullptr);
  EXPECT_EQ(w.valore("users/annabot2"), nullptr);
}

// A bot's registration that finds its name taken by a person moves on to the next name, and the
// person's record stays his own.
TEST(RoomBots, ABotWhoseNameIsTakenRegistersTheNextOne) {
  RoomsWorld w;
  w.giocatore("annabot1");
  TestClient& anna = w.giocatore("anna", 100, conBot());
  w.crea(anna);
  EXPECT_EQ(w.aggiungiBot(anna), "annabot1a");
  EXPECT_EQ(w.valore("users/annabot1a/bot"), "si");
  EXPECT_EQ(w.valore("users/annabot1/bot"), nullptr);
  EXPECT_EQ(w.valore("users/annabot1/mail"), "annabot1@posta.it");
}

}  // namespace
}  // namespace tarvola::testing
