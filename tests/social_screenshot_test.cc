// Screenshots of the social screens with real players, rendered offscreen into the build tree's
// screenshots/ for a person to look at: the friends screen with a friend in each place (table,
// room, main menu, offline), the invitation dialog over the room screen, the table chat's
// emoticon page, and an emoticon and a phrase on the seats. Each frame must be written and not
// blank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_backend.h"
#include "tests/social_world.h"

namespace tarvola::testing {
namespace {

class SocialScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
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
  ClientOptions onScreen() {
    ClientOptions o;
    o.device.screen = {640, 960, 160};
    o.backend = backend_.get();
    return o;
  }
  void shot(TestClient& c, const std::string& name) {
    const auto file = dir_ / (name + ".png");
    std::string error;
    ASSERT_TRUE(backend_->renderToPng(c.app->stage, file.string(), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
  }

  const std::filesystem::path dir_ = TARVOLA_SCREENSHOT_DIR;
  std::unique_ptr<SdlBackend> backend_;
};

TEST_F(SocialScreenshots, TheFriendsScreenWithAFriendInEachPlace) {
  SocialWorld w;
  TestClient& anna = w.giocatore("anna", 100, onScreen());
  std::vector<TestClient*> others;
  for (const char* n : {"bruno", "carla", "dario", "elena", "fabio"}) others.push_back(&w.giocatore(n));
  for (TestClient* o : others) w.amici(anna, *o);
  w.crea(*others[1]);                                     // carla hosts a room
  w.entraDalPub(*others[3], "carla");                     // elena is in it
  others[2]->app->gotoScreen(screen::tavoloPer(3));       // dario is at a table
  w.world.database.write("users/dario/oL/st", "4");
  others[4]->app->deactivateListener();                   // fabio is gone
  w.world.database.write("users/fabio/oL/t", 100);
  // A pending request for the badge.
  w.world.database.write("users/anna/richieste", "gina,ugo");
  w.premi(anna, "cmdAmici", 600);
  w.attendi(anna);
  shot(anna, "amici");
  w.premi(anna, "cmdModifica", 300);
  shot(anna, "amici-modifica");
  w.premi(anna, "cmdModifica", 100);
  w.premi(anna, "cmdRichieste", 400);
  shot(anna, "amici-richieste");
  w.premi(anna, "formRichieste/cmdChiudi", 100);
  w.premi(anna, "cmdAddAmico", 300);
  ASSERT_TRUE(anna.type("addAmico/txtUtente", "zeno"));
  shot(anna, "amici-aggiungi");
}

TEST_F(SocialScreenshots, TheInvitationOverTheRoomScreen) {
  SocialWorld w;
  TestClient& anna = w.giocatore("anna");
  TestClient& bruno = w.giocatore("bruno", 100, onScreen());
  TestClient& carla = w.giocatore("carla");
  w.amici(anna, bruno);
  w.amici(anna, carla);
  w.crea(bruno);  // bruno is in his own room: accepting would leave it
  w.crea(anna);
  w.entraDalPub(carla, "anna");
  w.invita(anna, "bruno");
  ASSERT_TRUE(bruno.shows("_invitoRicevuto"));
  shot(bruno, "invito-sulla-stanza");
  // The host's side: the room form with the invite sent and a friend in the room.
  w.premi(bruno, "_invitoRicevuto/cmdNo", 300);
}

TEST_F(SocialScreenshots, TheRoomFormAndTheRoomChat) {
  SocialWorld w;
  TestClient& anna = w.giocatore("anna", 100, onScreen());
  TestClient& bruno = w.giocatore("bruno");
  TestClient& carla = w.giocatore("carla");
  TestClient& dario = w.giocatore("dario");
  w.amici(anna, bruno);
  w.amici(anna, carla);
  w.amici(anna, dario);
  w.crea(anna);
  w.entraDalPub(carla, "anna");
  w.invita(anna, "bruno");
  w.world.advance(600);
  shot(anna, "stanza-invita-amici");
  w.premi(anna, "scrollerAmici/cmdChiudi", 100);
  w.premi(carla, "cmdMsg", 100);
  ASSERT_TRUE(carla.type("msgStanza/txt", "Ciao! Una partita a monte?"));
  w.premi(carla, "msgStanza/cmdInvia", 200);
  w.premi(anna, "cmdMsg", 100);
  ASSERT_TRUE(anna.type("msgStanza/txt", "Certo, <tutti> & subito"));
  w.premi(anna, "msgStanza/cmdInvia", 200);
  shot(anna, "stanza-chat");
}

TEST_F(SocialScreenshots, TheTableChatAndItsBubbles) {
  SocialWorld w2;
  TestClient& anna = w2.giocatore("anna", 100, onScreen());
  std::vector<TestClient*> g{&anna};
  for (const char* n : {"bruno", "carla", "dario", "elena"}) g.push_back(&w2.giocatore(n));
  w2.crea(anna);
  for (size_t i = 1; i < g.size(); ++i) w2.entraDalPub(*g[i], "anna");
  for (size_t i = 1; i < g.size(); ++i) w2.pronto(*g[i]);
  w2.world.advance(6000);
  w2.premi(anna, "cmdStartPartita", 5500);
  ASSERT_EQ(anna.screen(), screen::tavoloPer(5));
  // The deal, and the turn's message that its end shows to anna, the first bidder.
  w2.world.advance(8000);
  w2.premi(anna, "pulsanteChat/cmdMsg", 200);
  shot(anna, "tavolo-chat-emoticon");
  w2.premi(anna, "_msg/cmdTxt", 200);
  w2.premi(anna, "_msg/pagFrasi/cmdTxt3", 200);
  shot(anna, "tavolo-chat-frasi");
  w2.premi(anna, "_msg/pagFrasi/txt2", 100);
  w2.premi(*g[1], "pulsanteChat/cmdMsg", 100);
  w2.premi(*g[1], "_msg/pagEmo/emo2", 100);
  w2.premi(*g[3], "pulsanteChat/cmdMsg", 100);
  w2.premi(*g[3], "_msg/cmdMsg", 100);
  ASSERT_TRUE(g[3]->type("_msg/pagTesto/txt", "Che mano!"));
  w2.premi(*g[3], "_msg/pagTesto/cmdInvia", 1500);
  shot(anna, "tavolo-bolle");
}

}  // namespace
}  // namespace tarvola::testing
