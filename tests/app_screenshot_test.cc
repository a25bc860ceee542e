// Screenshots of every screen, rendered by the SDL back-end offscreen into the build tree
// (screenshots/<number>-<name>.png), on a 640 x 960 screen and on a tall phone. They are for a
// person to look at; the test checks that each frame was written and is not blank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_backend.h"
#include "tests/test_world.h"

namespace tarvola::testing {
namespace {

struct Shot {
  int screen;
  const char* name;
};
const Shot kShots[] = {{0, "avvio"}, {1, "login"}, {2, "registrazione"}, {3, "menu"},
                       {4, "amici"}, {5, "stanza"}, {6, "statistiche"}, {7, "classifica"},
                       {8, "pub"}, {9, "obiettivi"}, {11, "monete"}, {12, "regole"},
                       {14, "vuota"}, {15, "tavolo3"}, {17, "tavolo5"}, {20, "tavolo8"}};

void renderAll(const ScreenSize& device, const std::string& suffix) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // no display needed; an explicit choice stays
  const std::filesystem::path dir = TARVOLA_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  SdlBackendOptions options;
  options.offscreen = true;
  options.width = device.width;
  options.height = device.height;
  options.device = device;
  SdlBackend backend(options);
  ASSERT_TRUE(backend.ok()) << backend.error();
  TestWorld world;
  ClientOptions client;
  client.device.screen = device;
  client.backend = &backend;
  TestClient& c = world.addClient("giulia", client);
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    // The login screen skips to the main menu while the store holds a user name: show it as a
    // signed-out player sees it.
    const bool signedOut = shot.screen == 1;
    if (signedOut) c.store.remove("utente");
    if (shot.screen == 5) c.app->fcmdCreaStanza();
    else c.app->gotoScreen(shot.screen);
    if (signedOut) c.store.set("utente", "giulia");
    if (shot.screen == 0) c.app->mostraLoading();
    world.advance(1500);
    const auto file = dir / (std::to_string(shot.screen) + "-" + shot.name + suffix + ".png");
    std::string error;
    ASSERT_TRUE(backend.renderToPng(c.app->stage, file.string(), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
    c.app->mostraLoading(false);
  }
  // The overlays over the main menu.
  c.app->gotoScreen(3);
  c.app->fcmdImpostazioni();
  world.advance(600);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("impostazioni" + suffix + ".png")).string()));
  c.app->ui.settings.close();
  c.app->msgBox("Il video non è pronto, riprova tra poco!");
  c.app->msgBoxTav("Striscio!");
  world.advance(600);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("messaggi" + suffix + ".png")).string()));
  world.advance(1200);
  c.app->mostraPremio();
  world.advance(2500);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("pubblicita" + suffix + ".png")).string()));
}

TEST(AppScreenshots, EveryScreenOnTheDesignScreen) { renderAll({640, 960, 160}, ""); }
TEST(AppScreenshots, EveryScreenOnATallPhone) { renderAll({540, 1170, 220}, "-alto"); }

}  // namespace
}  // namespace tarvola::testing
