// Screenshots of the rooms' screens with real players, rendered offscreen into the build tree's
// screenshots/ for a person to look at: the room screen of a host with five players in edit mode,
// a host's room with bots and a free place and a guest's view of one,
// the same room as a guest who is ready, the start overlay, and the venues screen with rows, with
// many rows scrolled and empty. The test checks that each frame was written and is not blank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_backend.h"
#include "tests/rooms_world.h"

namespace tarvola::testing {
namespace {

// A test's RoomsWorld is local to its body and goes before the fixture does, so backend_ outlives
// the client that holds a raw pointer to it.
class RoomsScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already set in the environment; this has to come before the
    // backend is built.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::filesystem::create_directories(dir_);
    SdlBackendOptions options;
    options.offscreen = true;
    options.width = 640;
    options.height = 960;
    options.device = {640, 960, 160};
    backend_ = std::make_unique<SdlBackend>(options);
    ASSERT_TRUE(backend_->ok()) << backend_->error();
  }
  // Options for the one client of a test that is drawn. Its screen repeats the size given to the
  // backend in SetUp, so change the two together.
  ClientOptions onScreen() {
    ClientOptions o;
    o.device.screen = {640, 960, 160};
    o.backend = backend_.get();
    return o;
  }
  void shot(TestClient& c, const std::string& name) {
    const auto file = dir_ / (name + ".png");
    std::string error;
    // A failure here returns from shot alone: the calling test goes on to its next step.
    ASSERT_TRUE(backend_->renderToPng(c.app->stage, file.string(), &error)) << error;
    // A frame of one flat colour compresses to a small PNG, so the size stands in for a look at
    // the pixels.
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
  }
  // A room of five hosted by anna; `who` is rendered.
  std::vector<TestClient*> roomOfFive(RoomsWorld& w, const std::string& who) {
    const std::vector<std::string> names{"anna", "bruno", "carla", "dario", "elena"};
    const int coins[] = {250, 84, 1320, 47, 610};
    std::vector<TestClient*> t;
    for (size_t i = 0; i < names.size(); ++i) {
      // Only the client named by who gets the shared backend. The index in t follows names, so
      // t[2] is carla.
      t.push_back(&w.giocatore(names[i], coins[i], names[i] == who ? onScreen() : ClientOptions{}));
    }
    w.crea(*t[0]);
    for (size_t i = 1; i < t.size(); ++i) w.entraDalPub(*t[i], "anna");
    w.pronto(*t[1]);
    w.pronto(*t[3]);
    // Time for the presence poll to show the players online on the lamps.
    w.world.advance(6000);
    return t;
  }

  const std::filesystem::path dir_ = TARVOLA_SCREENSHOT_DIR;
  std::unique_ptr<SdlBackend> backend_;
};

TEST_F(RoomsScreenshots, TheHostWithFivePlayersInEditMode) {
  RoomsWorld w;
  auto t = roomOfFive(w, "anna");
  w.premi(*t[0], "cmdPosta", 300);
  w.premi(*t[0], "cmdPosta", 300);
  w.pronto(*t[1]);
  w.premi(*t[0], "cmdModifica", 300);
  w.world.advance(1000);
  shot(*t[0], "5-stanza-host-modifica");
}

TEST_F(RoomsScreenshots, AGuestWhoIsReady) {
  RoomsWorld w;
  auto t = roomOfFive(w, "carla");
  // bruno and dario are ready since roomOfFive, so carla and elena complete the four guests that
  // the start below needs.
  w.pronto(*t[2]);
  w.pronto(*t[4]);
  w.world.advance(6000);
  shot(*t[2], "5-stanza-ospite-pronto");
  // Everybody ready: the host starts and the overlay shows.
  w.premi(*t[0], "cmdStartPartita", 1200);
  // The tap was 1200 ms ago, well inside the five-second countdown, so the room screen is still up
  // under the overlay.
  shot(*t[2], "5-stanza-inizio");
}

// The host's room with two people and two bots he seated: the bots' badges and remove buttons,
// the free place below them; then a guest's view of the same room.
TEST_F(RoomsScreenshots, AHostsRoomWithBotsAndAFreePlace) {
  RoomsWorld w;
  ClientOptions host = onScreen();
  host.settings.botPensaMinMs = host.settings.botPensaMaxMs = 300;
  TestClient& anna = w.giocatore("anna", 250, host);
  TestClient& bruno = w.giocatore("bruno", 84);
  w.crea(anna);
  w.entraDalPub(bruno, "anna");
  w.aggiungiBot(anna);
  w.aggiungiBot(anna);
  w.world.advance(6000);
  shot(anna, "4-stanza-host-bot");
  w.premi(anna, "cmdModifica", 300);
  shot(anna, "4-stanza-host-bot-modifica");
}

TEST_F(RoomsScreenshots, AGuestsViewOfARoomWithABot) {
  RoomsWorld w;
  ClientOptions host;
  host.settings.botPensaMinMs = host.settings.botPensaMaxMs = 300;
  TestClient& anna = w.giocatore("anna", 250, host);
  TestClient& bruno = w.giocatore("bruno", 84, onScreen());
  w.crea(anna);
  w.entraDalPub(bruno, "anna");
  w.aggiungiBot(anna);
  w.world.advance(6000);
  shot(bruno, "3-stanza-ospite-bot");
}

TEST_F(RoomsScreenshots, TheVenuesWithRowsAndEmpty) {
  RoomsWorld w;
  TestClient& ugo = w.giocatore("ugo", 100, onScreen());
  w.premi(ugo, "cmdPub", 800);
  shot(ugo, "8-pub-vuoto");
  w.world.database.write("pub/anna", Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 3}});
  w.world.database.write("pub/bruno", Json{{"pst", 10}, {"mod", 2}, {"max", 6}, {"g", 5}});
  w.world.database.write("pub/carla", Json{{"pst", 50}, {"mod", 1}, {"max", 4}, {"g", 4}});
  w.world.database.write("pub/dario", Json{{"pst", 2}, {"mod", 2}, {"g", 6}});
  w.world.advance(800);
  shot(ugo, "8-pub-locali");
  // A long list, scrolled, after venues among the others came, changed and went.
  const int poste[] = {1, 2, 5, 10, 20, 50};
  for (int i = 0; i < 60; ++i) {
    w.world.database.write("pub/tavolo" + std::to_string(100 + i),
                           Json{{"pst", poste[i % 6]}, {"mod", 1 + i % 2}, {"max", 3 + i % 6}, {"g", 1 + i % 3}});
  }
  w.world.advance(300);
  ASSERT_TRUE(ugo.app->stage.wheel({320, 555}, -1750));
  w.world.database.write("pub/tavolo110", Json{{"pst", 50}, {"mod", 2}, {"max", 8}, {"g", 7}});
  w.world.database.write("pub/tavolo111b", Json{{"pst", 5}, {"mod", 1}, {"max", 4}, {"g", 2}});
  w.world.database.write("pub/tavolo113", nullptr);
  w.world.advance(300);
  shot(ugo, "8-pub-molti");
}

// The result of a six-player companion game: bruno called elena and they won, at a stake of 5.
rooms::UltimaPartita partitaConCompagno() {
  rooms::UltimaPartita r;
  r.tPt = "n";
  r.isCmp = true;
  r.Ch = "bruno";
  r.cmp = "elena";
  r.tGiocatori = {"anna", "bruno", "carla", "dario", "elena", "fabio"};
  r.sqB = {"anna", "carla", "dario", "fabio"};
  r.puntiPartita = {{"anna", 6}, {"bruno", 28}, {"carla", 9}, {"dario", 5}, {"elena", 16}, {"fabio", 3}};
  // The points add up by side: bruno 28 and elena 16 make 44, and the four in sqB make 6 + 9 + 5 +
  // 3 = 23.
  r.puntiA = 44;
  r.puntiB = 23;
  // Gains and losses cancel out: 3 + 1 against four times -1. The running totals below also sum to
  // zero.
  r.resoconto = {{"anna", -1}, {"bruno", 3}, {"carla", -1}, {"dario", -1}, {"elena", 1}, {"fabio", -1}};
  r.punteggiCumulativi = {{"anna", 2}, {"bruno", 7}, {"carla", -4}, {"dario", 0}, {"elena", 5}, {"fabio", -10}};
  r.commentoFinale = "bruno e elena hanno vinto";
  r.posta = 5;
  // The result as carla sees it, equal to her entry in resoconto; it fits only her client.
  r.resocontoLocale = -1;
  r.rispettoTotale = 1265;
  return r;
}

TEST_F(RoomsScreenshots, TheScoreboardAfterACompanionGameAndTheTotals) {
  RoomsWorld w;
  const std::vector<std::string> names{"anna", "bruno", "carla", "dario", "elena", "fabio"};
  std::vector<TestClient*> t;
  for (const auto& n : names) t.push_back(&w.giocatore(n, 200, n == "carla" ? onScreen() : ClientOptions{}));
  w.crea(*t[0]);
  for (size_t i = 1; i < t.size(); ++i) w.entraDalPub(*t[i], "anna");
  w.world.advance(6000);
  TestClient& carla = *t[2];
  // No game is played: the result is handed to carla's app alone, since without one the scoreboard
  // buttons only show a message.
  carla.app->rooms().partitaFinita(partitaConCompagno());
  w.premi(carla, "cmdUltimaPartita", 500);
  ASSERT_TRUE(carla.shows("finePartita"));
  shot(carla, "6-fine-partita-compagno");
  // The scoreboard is closed first because premi needs a control that is not covered.
  w.premi(carla, "cmdChiudiPunteggi", 300);
  w.premi(carla, "cmdTotali", 500);
  shot(carla, "6-fine-partita-totali");
}

TEST_F(RoomsScreenshots, TheHostsScoreboardAfterAnAbandon) {
  RoomsWorld w;
  TestClient& anna = w.giocatore("anna", 200, onScreen());
  std::vector<TestClient*> t{&anna, &w.giocatore("bruno", 200), &w.giocatore("carla", 200), &w.giocatore("dario", 200)};
  w.crea(anna);
  for (size_t i = 1; i < t.size(); ++i) w.entraDalPub(*t[i], "anna");
  w.world.advance(6000);
  rooms::UltimaPartita r;
  r.tPt = "abb";
  r.tGiocatori = {"anna", "bruno", "carla", "dario"};
  // Three gains of 2 balance carla's -6, and anna's 2 returns in resocontoLocale.
  r.resoconto = {{"anna", 2}, {"bruno", 2}, {"carla", -6}, {"dario", 2}};
  r.punteggiCumulativi = {{"anna", 5}, {"bruno", 1}, {"carla", -8}, {"dario", 2}};
  r.commentoFinale = "bruno ha chiuso il tavolo perchè carla è offline";
  r.posta = 10;
  r.resocontoLocale = 2;
  r.rispettoTotale = 380;
  anna.app->rooms().partitaFinita(r);
  w.premi(anna, "cmdUltimaPartita", 500);
  ASSERT_TRUE(anna.shows("finePartita"));
  shot(anna, "4-fine-partita-abbandono");
}

}  // namespace
}  // namespace tarvola::testing
