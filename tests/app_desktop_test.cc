// The game as a desktop program: a service that cannot be reached is named on the start-up
// screen, Escape on the main menu asks before closing, a static screen draws nothing, and the
// mouse wheel scrolls every list and the rules text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/data_folder_claim.h"
#include "app/host_addresses.h"
#include "app/screen_view.h"
#include "platform/display/redraw_gate.h"
#include "headless/test_world.h"
#include "ui/list_host.h"

namespace tarvola::testing {
namespace {

TEST(AppDesktop, AServiceThatCannotBeReachedIsNamedAndStillTried) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  options.start = false;
  options.settings.serviceAddress = "ws://127.0.0.1:1";
  TestClient& c = world.addClient("anna", options);
  c.db->dropConnection();
  c.app->start();
  world.advance(App::kUnreachableAfterMs - 1);
  EXPECT_FALSE(c.shows("irraggiungibile"));
  world.advance(1);
  ASSERT_TRUE(c.shows("irraggiungibile"));
  const std::string text = c.field("irraggiungibile/txt")->text();
  EXPECT_EQ(c.field("irraggiungibile/lblTitolo")->text(), "SERVIZIO NON RAGGIUNGIBILE");
  EXPECT_NE(text.find("Impossibile raggiungere ws://127.0.0.1:1"), std::string::npos) << text;
  EXPECT_NE(text.find("Nuovo tentativo in corso"), std::string::npos) << text;
  // The sign-in goes on being retried: once the service answers, the login screen follows.
  world.advance(30000);
  EXPECT_EQ(c.screen(), screen::kAvvio);
  c.db->restoreConnection();
  world.advance(2000);
  EXPECT_EQ(c.screen(), screen::kLogin);
  EXPECT_FALSE(c.shows("irraggiungibile"));
}

TEST(AppDesktop, AServiceThatAnswersInTimeShowsNoWarning) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  options.start = false;
  TestClient& c = world.addClient("anna", options);
  c.app->start();
  world.advance(App::kUnreachableAfterMs * 2);
  EXPECT_EQ(c.screen(), screen::kLogin);
  EXPECT_FALSE(c.shows("irraggiungibile"));
}

TEST(AppDesktop, EscapeOnTheMainMenuAsksBeforeClosing) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ASSERT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_TRUE(c.back());  // consumed: the game does not close at once
  EXPECT_TRUE(c.shows("confermaChiusura"));
  EXPECT_TRUE(c.back());  // a second Escape keeps the game
  EXPECT_FALSE(c.shows("confermaChiusura"));
  EXPECT_TRUE(c.back());
  ASSERT_TRUE(c.tap("cmdResta"));
  EXPECT_FALSE(c.shows("confermaChiusura"));
  EXPECT_FALSE(c.app->quitAsked);
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_TRUE(c.back());
  ASSERT_TRUE(c.tap("cmdChiudiGioco"));
  EXPECT_TRUE(c.app->quitAsked);
  // Elsewhere the key keeps its way back.
  TestClient& b = world.addClient("bruno");
  ASSERT_TRUE(b.tap("cmdRegole"));
  EXPECT_TRUE(b.back());
  EXPECT_EQ(b.screen(), screen::kMainMenu);
  EXPECT_FALSE(b.shows("confermaChiusura"));
}

// Frames the gate lets through while the clock runs ms in 16 ms steps (one turn per display frame).
int framesOver(TestWorld& world, TestClient& c, RedrawGate& gate, int64_t ms) {
  int frames = 0;
  for (int64_t t = 0; t < ms; t += 16) {
    world.advance(16);
    if (gate.needsFrame(c.app->stage)) {
      gate.drawn(c.app->stage);
      ++frames;
    }
  }
  return frames;
}

// The main menu and the coins screen are never still (the menu's stars and sheen, the wheel's
// countdown run while they show); the other screens are.
TEST(AppDesktop, AStaticScreenIsNotRedrawn) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  RedrawGate gate;
  for (int n : {screen::kRegole, screen::kStatistiche, screen::kObiettivi, screen::kClassifica, screen::kPub}) {
    SCOPED_TRACE(n);
    c.app->gotoScreen(n);
    EXPECT_GT(framesOver(world, c, gate, 100), 0) << "a new screen is drawn";
    framesOver(world, c, gate, 3000);  // its entrance and its first reads are over
    EXPECT_EQ(framesOver(world, c, gate, 10000), 0) << "still, for 10 s";
  }
  // The gate sees what changes a frame: a dialog, a pressed button, a tween, an uncovered window.
  c.app->fcmdImpostazioni();
  EXPECT_TRUE(gate.needsFrame(c.app->stage));
  framesOver(world, c, gate, 100);
  const Point chiudi = c.find("_impostazioniTavolo/cmdChiudi")->localToGlobal({10, 10});
  c.app->stage.touchDown(chiudi);
  EXPECT_TRUE(gate.needsFrame(c.app->stage)) << "the button's pressed look";
  framesOver(world, c, gate, 100);
  c.app->stage.touchRelease(chiudi);
  EXPECT_TRUE(gate.needsFrame(c.app->stage)) << "the dialog closed";
  framesOver(world, c, gate, 1000);
  c.app->tweens.to(&c.app->screenLayer(), 0.5, TweenProps{.alpha = 0.5});
  EXPECT_GE(framesOver(world, c, gate, 500), 25) << "a running tween is drawn on every frame";
  framesOver(world, c, gate, 1000);
  gate.invalidate();
  EXPECT_TRUE(gate.needsFrame(c.app->stage)) << "an uncovered window is drawn again";
}

std::vector<ui::ListHost*> listHostsIn(DisplayObject& o) {
  std::vector<ui::ListHost*> out;
  if (auto* host = dynamic_cast<ui::ListHost*>(&o)) out.push_back(host);
  for (int i = 0; DisplayObject* child = o.childAt(i); ++i) {
    for (ui::ListHost* h : listHostsIn(*child)) out.push_back(h);
  }
  return out;
}

TEST(AppDesktop, TheWheelScrollsEveryListAndTheRulesText) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  std::vector<std::string> checked;
  for (int n : {screen::kRegole, screen::kStatistiche, screen::kObiettivi, screen::kClassifica, screen::kPub,
                screen::kAmici, screen::kStanza}) {
    if (n == screen::kStanza) {
      c.app->fcmdCreaStanza();
    } else {
      c.app->gotoScreen(n);
    }
    world.advance(1000);
    for (ui::ListHost* host : listHostsIn(c.app->screenLayer())) {
      if (!host->effectivelyVisible()) continue;
      SCOPED_TRACE(host->name);
      if (n != screen::kRegole) {
        host->clearRows();
        for (int i = 0; i < 30; ++i) {
          auto row = std::make_shared<Button>("riga" + std::to_string(i));
          row->frame(1)->addChild(std::make_shared<Picture>(600, 90, [](cairo_t*, double, double) {}));
          host->addRow(row);
        }
      }
      const Rect window = host->maskWindow().globalMatrix().mapRect(host->maskWindow().getBounds(nullptr));
      const Point over{window.x + window.width / 2, window.y + window.height / 2};
      Clip& content = host->content();
      const double top = content.y;
      EXPECT_TRUE(c.app->stage.wheel(over, -120));  // two notches down
      EXPECT_DOUBLE_EQ(content.y, top - 120);
      c.app->stage.wheel(over, 1e6);
      EXPECT_DOUBLE_EQ(content.y, top) << "never beyond the top";
      c.app->stage.wheel(over, -1e6);
      EXPECT_DOUBLE_EQ(content.y, host->scroller().minY()) << "nor beyond the bottom";
      EXPECT_FALSE(c.app->stage.wheel(over, -60)) << "nothing left to scroll";
      // A touchpad sends small fractions of a notch; each one moves the list.
      c.app->stage.wheel(over, 7.5);
      EXPECT_DOUBLE_EQ(content.y, host->scroller().minY() + 7.5);
      checked.push_back(host->name);
    }
  }
  // The rules text, the rankings, the venues, the friends and the room's players: every list shown.
  EXPECT_EQ(checked, (std::vector<std::string>{"scrollerReg", "scrollerClassifica", "scrollerPub", "scrollerAmici",
                                               "scrollerStanza"}));
  // Away from every list the wheel does nothing.
  c.app->gotoScreen(screen::kRegole);
  EXPECT_FALSE(c.app->stage.wheel({320, 40}, -120));
}

TEST(AppDesktop, TheAddressesOthersTypeAreTheMachinesOwnButLoopback) {
  const std::vector<InterfaceAddress> machine = {
      {"127.0.0.1", false, true, false},   {"192.168.1.20", false, false, false}, {"10.0.0.5", false, false, false},
      {"169.254.3.4", false, false, true}, {"::1", true, true, false},             {"fe80::1", true, false, true},
      {"fd00::5", true, false, false},     {"192.168.1.20", false, false, false}};
  struct Case {
    const char* listen;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"0.0.0.0", {"ws://192.168.1.20:7420", "ws://10.0.0.5:7420"}},  // loopback, link-local, IPv6 and twins left out
      {"::", {"ws://192.168.1.20:7420", "ws://10.0.0.5:7420", "ws://[fd00::5]:7420"}},
      {"127.0.0.1", {}},  // this machine only
      {"::1", {}},
      {"10.0.0.5", {"ws://10.0.0.5:7420"}},
      {"fd00::5", {"ws://[fd00::5]:7420"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.listen);
    EXPECT_EQ(joinAddresses(k.listen, 7420, machine), k.expected);
  }
}

TEST(AppDesktop, ASecondCopyOnADataFolderJoinsTheFirstFromAFolderOfItsOwn) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("tarvola_claim_" + std::to_string(::getpid()));
  fs::remove_all(data);
  DataFolderClaim first = claimDataFolder(data);
  ASSERT_TRUE(first.lock) << first.refusal;
  EXPECT_EQ(first.folder, data);
  EXPECT_EQ(first.firstCopyService, "");
  // Before the first copy has noted its service there is nothing to join: said, not guessed.
  DataFolderClaim early = claimDataFolder(data);
  EXPECT_FALSE(early.lock);
  EXPECT_NE(early.refusal.find("another copy of the game (pid " + std::to_string(::getpid()) + ") plays on"),
            std::string::npos)
      << early.refusal;
  ASSERT_TRUE(first.lock->writeNote(dataFolderNote(::getpid(), "ws://127.0.0.1:7420")));
  DataFolderClaim second = claimDataFolder(data);
  ASSERT_TRUE(second.lock) << second.refusal;
  EXPECT_EQ(second.folder, data / "copies" / "2");
  EXPECT_EQ(second.firstCopyService, "ws://127.0.0.1:7420");
  DataFolderClaim third = claimDataFolder(data);
  ASSERT_TRUE(third.lock);
  EXPECT_EQ(third.folder, data / "copies" / "3");
  // A copy that ends frees its folder for the next one.
  second.lock.reset();
  EXPECT_EQ(claimDataFolder(data).folder, data / "copies" / "2");
  first.lock.reset();
  EXPECT_EQ(claimDataFolder(data).folder, data);
  fs::remove_all(data);
}

}  // namespace
}  // namespace tarvola::testing
