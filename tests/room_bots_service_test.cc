// The host's bots once against a real tarvola-db with its built-in rules, over real sockets on
// loopback and in real time: the host seats two bots through the free place's button; each bot's
// own App connects with a device credential of its own, registers on its screens (the record marked
// as a bot's), joins and readies; with a guest the four play a hand to the end; a bot's ranking entry is
// refused by the service; a removed bot leaves, and the rest close with the host's app.
#include <chrono>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app/app_bot_host.h"
#include "tests/service_players_test.h"

namespace tarvola {
namespace {

using testing::ServicePlayer;

class RoomBotsServiceTest : public testing::ServicePlayersTest {
 protected:
  // Guards against a hang, generous for a loaded machine, never a measurement.
  RoomBotsServiceTest() { limite_ = std::chrono::seconds(60); }

  // A value as the service holds it, read on p's connection.
  Json leggi(ServicePlayer& p, const std::string& path) {
    std::optional<Json> v;
    p.db->get(path, [&v](const Snapshot& s) { v = s.exists() ? s.toJson() : Json(nullptr); });
    EXPECT_TRUE(pumpUntil([&] { return v.has_value(); })) << path;
    return v.value_or(Json(nullptr));
  }
  std::string pronto(ServicePlayer& p, const std::string& nome) {
    auto& flags = p.app->rooms().pronto;
    auto it = flags.find(nome);
    return it == flags.end() ? "" : it->second;
  }
};

TEST_F(RoomBotsServiceTest, TheHostsBotsRegisterJoinAndPlayAHandOnTheService) {
  AppSettings settings;
  settings.botPensaMinMs = 50;
  settings.botPensaMaxMs = 100;
  ServicePlayer& anna = player("anna", settings);
  ServicePlayer& bruno = player("bruno");
  ASSERT_TRUE(anna.tap("cmdCreaStanza"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::kStanza && anna.app->find("g0")->visible; }));
  ASSERT_TRUE(bruno.tap("cmdPub"));
  ASSERT_TRUE(pumpUntil([&] { return bruno.app->find("elPub") != nullptr; }));
  ASSERT_TRUE(bruno.tap("elPub"));
  ASSERT_TRUE(pumpUntil([&] { return bruno.app->Screen == screen::kStanza && bruno.app->rooms().inLobby(); }));
  room_bots::RoomBots& bots = anna.app->roomBots();
  for (size_t k = 1; k <= 2; ++k) {
    ASSERT_TRUE(pumpUntil([&] { return ui::isShown(anna.app->find("postoLibero")); })) << "free place " << k;
    ASSERT_TRUE(anna.tap("postoLibero/cmdAggiungiBot"));
    ASSERT_TRUE(pumpUntil([&] { return bots.nomi().size() == k && pronto(anna, bots.nomi().back()) == "si"; }))
        << "bot " << k << " in the room, ready";
  }
  const std::vector<std::string> nomi = bots.nomi();
  ASSERT_EQ(nomi, (std::vector<std::string>{"annabot1", "annabot2"}));
  for (const std::string& b : nomi) EXPECT_EQ(leggi(anna, "users/" + b + "/bot"), "si") << b;
  ASSERT_TRUE(pumpUntil([&] { return bruno.field("txtNGiocatori")->text() == "4 Giocatori"; }));
  ASSERT_TRUE(bruno.tap("cmdPronto"));
  ASSERT_TRUE(pumpUntil([&] { return pronto(anna, "bruno") == "si"; }));

  // The start lights up once the host's presence poll reads the bots online and ready.
  ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<Clip*>(anna.app->find("cmdStartPartita"))->currentFrame() == 2; },
                        std::chrono::seconds(90)));
  ASSERT_TRUE(anna.tap("cmdStartPartita"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::tavoloPer(4) && bruno.app->Screen == screen::tavoloPer(4); }));
  // The people's own hands are played by bot players standing in for their fingers.
  AppBotHost ditaAnna(*anna.app), ditaBruno(*bruno.app);
  bot::BotPlayer persona(ditaAnna, {.seed = 5, .pensaMs = 0}), persona2(ditaBruno, {.seed = 6, .pensaMs = 0});
  persona.avvia();
  persona2.avvia();
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::kStanza && anna.app->tavolo.gioco().fineMano().risultato(); },
                        std::chrono::seconds(150)));
  persona.ferma();
  persona2.ferma();
  const auto& ris = anna.app->tavolo.gioco().fineMano().risultato();
  int somma = 0;
  for (const auto& [nome, unita] : ris->resoconto) somma += unita;
  EXPECT_EQ(somma, 0);
  EXPECT_EQ(ris->resoconto.size(), 4u);
  // The host is ranked; the bots are not, and the service refuses a bot's own entry.
  EXPECT_NE(leggi(anna, "classifica/anna/v"), nullptr);
  EXPECT_NE(leggi(anna, "classifica/bruno/v"), nullptr);
  for (const std::string& b : nomi) EXPECT_EQ(leggi(anna, "classifica/" + b), nullptr) << b;

  // Removed: the bot leaves the room and its app closes.
  // The scoreboard (and an advert, after a game) cover the room until closed.
  ASSERT_TRUE(pumpUntil([&] {
    if (ui::isShown(anna.app->find("_advert"))) anna.tap("_advert/cmdChiudiAdvert");
    if (ui::isShown(anna.app->find("cmdChiudiPunteggi"))) anna.tap("cmdChiudiPunteggi");
    return anna.tap("g1/cmdTogliBot");
  }));
  ASSERT_TRUE(pumpUntil([&] { return bots.posti() == 1 && anna.app->rooms().giocatoriStanza.size() == 3; }));
  EXPECT_EQ(leggi(anna, "users/annabot1/oL/t"), 506);
  // The host's app closes: the other bot goes with it.
  anna.app->stage.closing();
  EXPECT_EQ(bots.posti(), 0);
  EXPECT_TRUE(pumpUntil([&] { return leggi(anna, "users/annabot2/oL/t") == 506; }));
}

}  // namespace
}  // namespace tarvola
