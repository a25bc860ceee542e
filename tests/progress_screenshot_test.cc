// Screenshots of the progress screens with content, rendered by the SDL back-end offscreen into
// the build tree (screenshots/progress-<name>.png): the statistics after a season of hands, the
// objectives at mixed levels, the rankings with medals and the own row, the wheel mid-spin and the
// countdown. They are for a person to look at; the test checks that each file was written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_backend.h"
#include "headless/test_world.h"

namespace tarvola::testing {
namespace {

void renderProgress(const ScreenSize& device, const std::string& suffix) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
  client.settings.webServer = "http://web.test";
  TestClient& c = world.addClient("giulia", client);
  world.advance(1000);
  auto shot = [&](const std::string& name) {
    const auto file = dir / ("progress-" + name + suffix + ".png");
    std::string error;
    ASSERT_TRUE(backend.renderToPng(c.app->stage, file.string(), &error)) << error;
    EXPECT_TRUE(std::filesystem::file_size(file) > 0);
  };

  rules::Statistiche& s = c.app->accounts().profile.stat;
  s = {};
  s.pVinte = 412, s.pPerse = 377, s.pPareggiate = 23, s.pTot = 812;
  s.lw = 61, s.ll = 70, s.lp = 9, s.sw = 38, s.sl = 12, s.sp = 1, s.scw = 9, s.scl = 7, s.scp = 0;
  s.clw = 14, s.cll = 19, s.clp = 2, s.clcw = 4, s.clcl = 8, s.clcp = 1;
  s.csw = 22, s.csl = 17, s.csp = 3, s.cscw = 6, s.cscl = 5, s.cscp = 0;
  s.cw = 133, s.cl = 102, s.cp = 6, s.nb = 17, s.capp = 31, s.str = 12, s.arr = 1650, s.ucc = 640, s.ploc = 96;
  s.risp = 1840;
  c.app->accounts().profile.monete = 1250;
  c.app->gotoScreen(screen::kStatistiche);
  world.advance(600);
  shot("statistiche");
  c.app->gotoScreen(screen::kObiettivi);
  world.advance(600);
  shot("obiettivi");

  const char* names[] = {"marco", "lucia", "beppe", "tonino", "carla", "rosa", "gianni", "pino", "franca",
                         "ugo",   "nina",  "sandro", "elena", "dario"};
  int risp = 4820;
  for (const char* n : names) {
    world.database.write(std::string("classifica/") + n + "/v", -risp);
    risp -= 173;
  }
  world.database.write("classifica/giulia/v", -1840);
  c.app->gotoScreen(screen::kClassifica);
  world.advance(600);
  shot("classifica");

  c.http.answer("http://web.test/tempo.php", 200, std::to_string(world.clock.nowMs() / 1000));
  c.app->services.random = [] { return 0.3; };
  c.app->gotoScreen(screen::kMonete);
  world.advance(600);
  shot("ruota");
  c.app->progress().fcmdGira();
  world.advance(1800);
  shot("ruota-giro");
  world.advance(4400);
  world.advance(1500);
  shot("ruota-vinta");
  // Entering again later: the countdown.
  c.app->gotoScreen(screen::kMainMenu);
  world.advance(2 * 3600000 + 17 * 60000 + 42000);
  c.http.answer("http://web.test/tempo.php", 200, std::to_string(world.clock.nowMs() / 1000));
  c.app->gotoScreen(screen::kMonete);
  world.advance(600);
  shot("ruota-attesa");
}

TEST(ProgressScreenshots, OnTheDesignScreen) { renderProgress({640, 960, 160}, ""); }
TEST(ProgressScreenshots, OnATallPhone) { renderProgress({540, 1170, 220}, "-alto"); }

}  // namespace
}  // namespace tarvola::testing
