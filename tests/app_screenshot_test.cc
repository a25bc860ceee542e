// Screenshots of every screen, rendered by the SDL back-end offscreen into the build tree
// (screenshots/<number>-<name>.png), on a 640 x 960 screen and on a tall phone. They are for a
// person to look at; the test checks that each frame was written, shows more than a flat colour,
// and differs from the frame before it (a screen change that draws nothing new is caught).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "headless/test_world.h"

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

// The last rendered frame, coarsely: the colours of a grid of 24 x 36 points over the screen.
std::vector<uint32_t> sampleFrame(const SdlBackend& backend, const ScreenSize& device) {
  std::vector<uint32_t> grid;
  for (int row = 0; row < 36; ++row) {
    for (int column = 0; column < 24; ++column) {
      grid.push_back(backend.pixelAt((2 * column + 1) * device.width / 48, (2 * row + 1) * device.height / 72) & 0xffffff);
    }
  }
  return grid;
}

size_t colours(const std::vector<uint32_t>& grid) { return std::set<uint32_t>(grid.begin(), grid.end()).size(); }

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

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
  std::vector<uint32_t> previous;
  auto expectNewFrame = [&] {
    const std::vector<uint32_t> frame = sampleFrame(backend, device);
    EXPECT_GE(colours(frame), 8u) << "a blank or flat frame";
    if (!previous.empty()) {
      // Two screens of one kind may differ only in their title and a picture: a few points.
      EXPECT_GE(differing(frame, previous), 4u) << "the frame is the one before it";
    }
    previous = frame;
  };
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
    expectNewFrame();
    c.app->mostraLoading(false);
  }
  // The overlays over the main menu, each a change of the frame before it.
  c.app->gotoScreen(3);
  world.advance(600);
  backend.render(c.app->stage);
  previous = sampleFrame(backend, device);
  c.app->fcmdImpostazioni();
  world.advance(600);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("impostazioni" + suffix + ".png")).string()));
  expectNewFrame();
  c.app->ui.settings.close();
  c.app->chiediChiusura();  // Escape on the main menu
  world.advance(600);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("chiusura" + suffix + ".png")).string()));
  expectNewFrame();
  c.app->chiediChiusura();
  c.app->msgBox("Il video non è pronto, riprova tra poco!");
  c.app->msgBoxTav("Striscio!");
  world.advance(600);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("messaggi" + suffix + ".png")).string()));
  expectNewFrame();
  world.advance(1200);
  c.app->mostraPremio();
  world.advance(2500);
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / ("pubblicita" + suffix + ".png")).string()));
  expectNewFrame();
}

// The start-up screen of a game whose service does not answer.
TEST(AppScreenshots, TheStartUpNamesAServiceThatCannotBeReached) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const std::filesystem::path dir = TARVOLA_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  SdlBackend backend({.offscreen = true, .width = 640, .height = 960});
  ASSERT_TRUE(backend.ok()) << backend.error();
  TestWorld world;
  ClientOptions client;
  client.backend = &backend;
  client.loggedIn = false;
  client.start = false;
  client.settings.serviceAddress = "ws://192.168.1.20:7420";
  TestClient& c = world.addClient("giulia", client);
  c.db->dropConnection();
  c.app->start();
  world.advance(App::kUnreachableAfterMs + 4500);  // the loading guard's message has gone too
  ASSERT_TRUE(backend.renderToPng(c.app->stage, (dir / "0-irraggiungibile.png").string()));
  EXPECT_GE(colours(sampleFrame(backend, {640, 960, 160})), 8u);
}

TEST(AppScreenshots, EveryScreenOnTheDesignScreen) { renderAll({640, 960, 160}, ""); }
TEST(AppScreenshots, EveryScreenOnATallPhone) { renderAll({540, 1170, 220}, "-alto"); }

}  // namespace
}  // namespace tarvola::testing
