// Screenshots of the table in the middle of the bidding for 3, 5 and 8 players, and of the monte
// and companion choosers, rendered by the SDL back-end offscreen into screenshots/ of the build
// tree (tavolo-<n>-asta.png, tavolo-scegli-monte.png, tavolo-scegli-compagno.png). They are for a
// person to look at; the test checks that each frame was written and is not blank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/screens/table_screen.h"
#include "game/rules/cards.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/table_world.h"

namespace tarvola::testing {
namespace {

const std::vector<std::string> kNomi = {"giulia", "marco", "chiara", "luca", "sara", "paolo", "elisa", "nico"};

struct Table {
  explicit Table(int n, ScreenSize device = {640, 960, 160}) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SdlBackendOptions options;
    options.offscreen = true;
    options.width = device.width;
    options.height = device.height;
    options.device = device;
    backend = std::make_unique<SdlBackend>(options);
    ClientOptions client;
    client.device.screen = device;
    client.backend = backend.get();
    c = &world.addClient("giulia", client);
    c->app->rooms().giocatoriStanza.assign(kNomi.begin(), kNomi.begin() + n);
    c->app->gotoScreen(12 + n);
    screen = dynamic_cast<TableScreen*>(c->app->currentScreen());
  }
  table::TableWidgets& w() { return screen->widgets(); }
  void shot(const std::string& name) {
    const std::filesystem::path dir = TARVOLA_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + ".png");
    std::string error;
    ASSERT_TRUE(backend->renderToPng(c->app->stage, file.string(), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
  }

  std::unique_ptr<SdlBackend> backend;
  TestWorld world;
  TestClient* c = nullptr;
  TableScreen* screen = nullptr;
};

// A hand in the middle of the bidding: the hand shown, the trump out, two players passed, the
// turn ring running on the player who is thinking.
void midBidding(Table& t, const std::vector<std::string>& hand, const std::string& trump, bool monte,
                int passed, int thinking) {
  table::TableWidgets& w = t.w();
  const char suit = trump[1];
  w.hand.showCarte(rules::ordinacMan(hand, suit));
  w.trionfo.visible = true;
  w.trionfo.setForma(monte ? 1 : 2);
  w.trionfo.setTrionfo(trump, monte ? "" : w.seat(w.players() - 1).nome());
  if (monte) w.trionfo.mostraTrionfo();
  w.semeTavolo.visible = true;
  w.semeTavolo.setSemeTavolo(suit);
  for (int k = 1; k <= passed; ++k) w.seat(k).setPassato(true);
  w.seat(thinking).iniziaTimer();
  t.c->app->find("lblStato")->visible = false;
  t.world.advance(18000);
}

TEST(TableScreenshots, ThreePlayersMidBidding) {
  Table t(3);
  ASSERT_NE(t.screen, nullptr);
  midBidding(t, {"9s", "6s", "2s", "8d", "4d", "0d", "9c", "7c", "3c", "5b", "1b", "0b"}, "7s", true, 1, 2);
  t.w().seat(2).msgIn("tChiamo io!");
  t.world.advance(1600);
  t.shot("tavolo-3-asta");
}

TEST(TableScreenshots, FivePlayersMidBidding) {
  Table t(5);
  ASSERT_NE(t.screen, nullptr);
  midBidding(t, {"9c", "7c", "2c", "8b", "5b", "6d", "3d", "1s"}, "4c", false, 2, 3);
  t.w().seat(1).conn().gotoAndStop(2);
  t.shot("tavolo-5-asta");
}

TEST(TableScreenshots, EightPlayersMidBidding) {
  Table t(8);
  ASSERT_NE(t.screen, nullptr);
  midBidding(t, {"9d", "5d", "8s", "3c", "0b"}, "2d", false, 3, 4);
  t.w().seat(6).conn().gotoAndStop(4);
  t.shot("tavolo-8-asta");
  // On a tall phone the rows move by the device offset.
  Table tall(8, {540, 1170, 220});
  midBidding(tall, {"9d", "5d", "8s", "3c", "0b"}, "2d", false, 3, 4);
  tall.shot("tavolo-8-asta-alto");
}

TEST(TableScreenshots, MonteChooser) {
  Table t(3);
  midBidding(t, {"9s", "6s", "2s", "8d", "4d", "0d", "9c", "7c", "3c", "5b", "1b", "0b"}, "7s", true, 0, 0);
  t.w().seat(0).setEvidenziato(true);
  t.w().scegliMonte.show({"8s", "1d", "9b", "6c"}, [](const std::vector<std::string>&) {});
  t.w().scegliMonte.fselCarta(t.w().scegliMonte.card(0));
  t.world.advance(600);
  t.shot("tavolo-scegli-monte");
}

TEST(TableScreenshots, CompanionChooser) {
  Table t(5);
  midBidding(t, {"9c", "7c", "2c", "9b", "5b", "6d", "3d", "1s"}, "4c", false, 0, 0);
  t.w().seat(0).setEvidenziato(true);
  t.w().scegliCompagno.show(t.w().hand.mano(), [](const std::string&) {});
  t.w().scegliCompagno.fselCarta(t.w().scegliCompagno.card(3));
  t.world.advance(600);
  t.shot("tavolo-scegli-compagno");
}

// The table as a player sees it in a real game: n Apps seated through the rooms' buttons, the
// bidding driven through their buttons; the client of seat `indice` draws through SDL. The deal
// animation has ended, unless `distribuito` is false; then the time runs `attesa` ms past the
// host's start.
struct TavoloVero {
  TavoloVero(int n, bool cmp, int indice = 0, bool distribuito = true, int64_t attesa = 5500) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SdlBackendOptions options;
    options.offscreen = true;
    options.width = 640;
    options.height = 960;
    options.device = {640, 960, 160};
    backend = std::make_unique<SdlBackend>(options);
    ClientOptions client;
    client.device.screen = {640, 960, 160};
    client.backend = backend.get();
    t = avvia(w, n, cmp, client, indice, attesa);
    io = t[indice];
    if (distribuito) finisciAnimazione(w, n, cmp);
  }
  void shot(const std::string& name) {
    const std::filesystem::path dir = TARVOLA_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + ".png");
    std::string error;
    ASSERT_TRUE(backend->renderToPng(io->app->stage, file.string(), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
  }
  void passa() { tocca(w, t, "cmdPassa"); }

  std::unique_ptr<SdlBackend> backend;
  RoomsWorld w;
  std::vector<TestClient*> t;
  TestClient* io = nullptr;
};

TEST(TableScreenshots, ARealBiddingAtThreeFiveAndEightPlayers) {
  struct Caso {
    int n;
    bool cmp;
  };
  for (const Caso& k : {Caso{3, false}, Caso{5, false}, Caso{8, true}}) {
    SCOPED_TRACE(k.n);
    // Two players passed; it is the third's turn, on whose screen we look.
    TavoloVero v(k.n, k.cmp, 2);
    v.passa();
    v.passa();
    v.w.world.advance(4000);
    ASSERT_TRUE(v.io->shows("cmdChiama"));
    v.shot("tavolo-" + std::to_string(k.n) + "-asta-gioco");
  }
}

TEST(TableScreenshots, TheFirstBidderDuringTheDealAndOnceItsTurnIsTold) {
  TavoloVero v(5, false, 0, false);
  ASSERT_EQ(v.w.record("anna")["dM"], "anna");
  v.w.world.advance(1200);
  ASSERT_TRUE(gioco(*v.io).animazioneInCorso());
  EXPECT_EQ(gioco(*v.io).statoLinea(), "");
  v.shot("tavolo-5-distribuzione");
  while (gioco(*v.io).animazioneInCorso()) v.w.world.advance(100);
  v.w.world.advance(1500);  // the message and the buttons fade in
  EXPECT_EQ(gioco(*v.io).statoLinea(), game::testi::kTuoTurno);
  v.shot("tavolo-5-tuo-turno");
}

// The deal as a player sees it, at 5 players (monte game) and 8 (companion game): the deck in the
// middle and the first backs leaving it, half the cards dealt, and the last packet landing.
TEST(TableScreenshots, TheDealAtItsStartHalfWayAndItsEnd) {
  struct Caso {
    int n;
    bool cmp;
  };
  for (const Caso& k : {Caso{5, false}, Caso{8, true}}) {
    SCOPED_TRACE(k.n);
    TavoloVero v(k.n, k.cmp, 2, false, 4000);
    auto inizia = [&] { return v.io->screen() == screen::tavoloPer(k.n) && widgets(*v.io).distribuzione.inCorso(); };
    for (int i = 0; i < 300 && !inizia(); ++i) v.w.world.advance(10);
    ASSERT_TRUE(inizia());
    table::DealAnimation& anim = widgets(*v.io).distribuzione;
    const std::string nome = "tavolo-" + std::to_string(k.n) + "-distribuzione-";
    const int64_t durata = anim.piano().durataMs;
    const table::VoloCarta ultima = anim.piano().voli.back();
    v.w.world.advance(650);
    v.shot(nome + "inizio");
    v.w.world.advance(durata / 2 - 650);
    v.shot(nome + "meta");
    // The last card half way to its seat.
    v.w.world.advance(ultima.partenzaMs + ultima.durataMs / 2 - durata / 2);
    EXPECT_TRUE(anim.dorso(ultima.carta - 1).visible);
    v.shot(nome + "fine");
  }
}

TEST(TableScreenshots, TheCallersMonteAndCompanionChoosersInARealGame) {
  {
    TavoloVero v(5, false);
    v.w.premi(*v.io, "cmdChiama", 8000);
    v.w.premi(*v.io, "scegliMonte/pannello/c1", 400);
    v.w.premi(*v.io, "carteDisplay/c2", 400);
    v.shot("tavolo-scegli-monte-gioco");
  }
  {
    TavoloVero v(5, true);
    v.w.premi(*v.io, "cmdChiama", 8000);
    v.w.premi(*v.io, "scegliCompagno/pannello/c1", 600);
    v.shot("tavolo-scegli-compagno-gioco");
  }
}

}  // namespace
}  // namespace tarvola::testing
