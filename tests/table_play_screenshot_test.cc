// Screenshots of the play at a five-player table, rendered by the SDL back-end offscreen into
// screenshots/ of the build tree: a trick on the table (tavolo-5-presa-a-terra.png) and the same
// trick being gathered towards its winner (tavolo-5-raccolta.png). The table is a real one: five
// Apps in TestWorld, the first drawn by SDL, every card played through the hand and the play
// button. They are for a person to look at; the test checks that each frame was written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_backend.h"
#include "tests/table_world.h"

namespace tarvola::testing {
namespace {

void shot(SdlBackend& backend, TestClient& c, const std::string& name) {
  const std::filesystem::path dir = TARVOLA_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  const auto file = dir / (name + ".png");
  std::string error;
  ASSERT_TRUE(backend.renderToPng(c.app->stage, file.string(), &error)) << error;
  EXPECT_GT(std::filesystem::file_size(file), 10000u);
}

TEST(TablePlayScreenshots, ATrickAtFivePlayersIsGatheredTowardsItsWinner) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const ScreenSize device{640, 960, 160};
  SdlBackendOptions options;
  options.offscreen = true;
  options.width = device.width;
  options.height = device.height;
  options.device = device;
  SdlBackend backend(options);
  ClientOptions disegnato;
  disegnato.device.screen = device;
  disegnato.backend = &backend;

  // The room of five, the first player's App drawn by SDL; a liscio of the monte game.
  RoomsWorld w;
  std::vector<TestClient*> t{&w.giocatore("giulia", 100, disegnato)};
  for (const char* n : {"marco", "chiara", "luca", "sara"}) t.push_back(&w.giocatore(n));
  w.crea(*t[0]);
  for (size_t i = 1; i < t.size(); ++i) w.entraDalPub(*t[i], "giulia");
  if (w.frame(*t[0], "cmdModalita") != 1) w.premi(*t[0], "cmdModalita", 500);
  for (size_t i = 1; i < t.size(); ++i) {
    if (w.frame(*t[i], "cmdPronto") == 1) w.pronto(*t[i]);
  }
  w.world.advance(6000);
  w.premi(*t[0], "cmdStartPartita", 5500);
  finisciAnimazione(w, 5, false);
  liscio(w, t);
  w.world.advance(8000);  // the liscio's messages have gone
  ASSERT_EQ(w.record("giulia")["stato"], "stPt");

  // A first trick played out, then the second: four cards down, giulia's among them.
  for (int k = 0; k < 5; ++k) ASSERT_FALSE(giocaCarta(w, t).empty());
  w.world.advance(3000);
  for (int k = 0; k < 4; ++k) ASSERT_FALSE(giocaCarta(w, t).empty());
  w.world.advance(2600);
  shot(backend, *t[0], "tavolo-5-presa-a-terra");
  // The last card: the trick is complete and flies towards its winner.
  ASSERT_FALSE(giocaCarta(w, t, "", true).empty());
  w.world.advance(1500 + 250 - 300);
  EXPECT_TRUE(partita(*t[0]).animazionePresaInCorso());
  shot(backend, *t[0], "tavolo-5-raccolta");
}

}  // namespace
}  // namespace tarvola::testing
