// The progress screens in whole headless Apps (TestWorld): statistics and objectives from the
// season's counters, the rankings over 350 users, the wheel's cool-down across a restart and a
// device clock moved back, and the rewarded video's extra spin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/counters.h"
#include "game/rules/wheel.h"
#include "headless/test_world.h"
#include "ui/list_host.h"

namespace tarvola::testing {
namespace {

std::string text(const TestClient& c, std::string_view path) {
  TextField* f = c.field(path);
  return f ? f->text() : "<missing " + std::string(path) + ">";
}

// ---- statistics and objectives --------------------------------------------------------------

struct Mano {
  std::string tPt;  // "ls", "sl", "cl", "css" or a call ("ch")
  int resoconto;    // the local user's units
  std::string Ch;   // the caller
  std::string cmp;  // the partner
  int puntiB = 30;
  bool nonSiEFattoLaBase = false;
};

TEST(ProgressStatistics, TheScreensShowTheCountersOfThePlayedHands) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  world.advance(1000);
  // The hands as the hand end counts them on this client, saved with the profile.
  const std::vector<Mano> mani = {
      {"ch", 2, "anna", "bruno", 0},          // a call won with a cappotto
      {"sl", 3, "bruno", ""},                 // a defender of a lost sola gains
      {"sl", -4, "anna", ""},                 // a sola lost as its caller
      {"ls", 0, "", ""},                      // a liscio drawn
      {"cl", -1, "carla", "", 30, true},      // a colonna lost, the caller took no trick
      {"css", 1, "anna", ""},                 // a chi vuole won as its caller
  };
  rules::Statistiche attese;
  account::Profile& profile = c.app->accounts().profile;
  for (const Mano& m : mani) {
    rules::EsitoMano e;
    e.resoconto = {{"anna", m.resoconto}, {"altro", -m.resoconto}};
    e.puntiB = m.puntiB;
    e.nonSiEFattoLaBase = m.nonSiEFattoLaBase;
    rules::aggiornaStatistiche(attese, e, m.tPt, "anna", m.Ch, m.cmp);
    rules::aggiornaStatistiche(profile.stat, e, m.tPt, "anna", m.Ch, m.cmp);
  }
  profile.salvaUserInfo();
  // The counters come back from the record: the next main menu entry after a login reloads them.
  profile.azzeraContatori();
  profile.loadUserInfo();
  world.advance(1000);
  ASSERT_TRUE(c.tap("cmdStatistiche"));
  world.advance(100);
  ASSERT_EQ(c.screen(), screen::kStatistiche);
  const std::pair<const char*, int> campi[] = {
      {"txtw", attese.pVinte}, {"txtl", attese.pPerse}, {"txtp", attese.pPareggiate}, {"txttot", 6},
      {"txtlp", 1},            {"txtltot", 1},          {"txtsw", 1},                 {"txtsl", 1},
      {"txtstot", 2},          {"txtscl", 1},           {"txtscw", 0},                {"txtsctot", 1},
      {"txtcll", 1},           {"txtcltot", 1},         {"txtclctot", 0},             {"txtcsw", 1},
      {"txtcscw", 1},          {"txtcsctot", 1},        {"txtcw", 2},                 {"txtcl", 1},
      {"txtctot", 3},          {"txtnb", 1},            {"txtcapp", 1},
  };
  for (const auto& [name, value] : campi) EXPECT_EQ(text(c, name), std::to_string(value)) << name;
  EXPECT_EQ(attese.pVinte, 3);
  EXPECT_TRUE(c.tap("cmdIndietro"));
  world.advance(100);
  EXPECT_EQ(c.screen(), screen::kMainMenu);
}

TEST(ProgressObjectives, RowsShowTheLevelOfEachCounterAndStayLowAtAThreshold) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  world.advance(1000);
  struct Caso {
    const char* riga;
    int rules::Statistiche::*campo;
    int valore;
    int livello;
    const char* testo;
  };
  using S = rules::Statistiche;
  const Caso casi[] = {
      {"_tot", &S::pTot, 400, 0, "400 / 400"},     // at a threshold: the lower level
      {"_w", &S::pVinte, 501, 1, "501 / 1250"},
      {"_sw", &S::sw, 26, 2, "26 / 50"},
      {"_ploc", &S::ploc, 1001, 4, "1001 / 1000"},  // past the last: level 4, the last target
      {"_cw", &S::cw, 1000, 3, "1000 / 1000"},
      {"_ucc", &S::ucc, 0, 0, "0 / 200"},
      {"_arr", &S::arr, 401, 1, "401 / 1000"},
      {"_capp", &S::capp, 50, 1, "50 / 50"},
      {"_str", &S::str, 101, 3, "101 / 200"},
  };
  for (const Caso& k : casi) c.app->accounts().profile.stat.*k.campo = k.valore;
  ASSERT_TRUE(c.tap("cmdObiettivi"));
  world.advance(100);
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.riga);
    const std::string riga = k.riga;
    EXPECT_EQ(text(c, riga + "/txt"), k.testo);
    for (const char* nome : {"/ico", "/colore"}) {
      auto* clip = dynamic_cast<Clip*>(c.find(riga + nome));
      ASSERT_NE(clip, nullptr);
      EXPECT_EQ(clip->visible, k.livello > 0);
      if (k.livello > 0) {
        EXPECT_EQ(clip->currentFrame(), k.livello);
      }
    }
  }
}

// ---- rankings -------------------------------------------------------------------------------

std::vector<DisplayObject*> rows(const TestClient& c) {
  std::vector<DisplayObject*> out;
  auto* list = dynamic_cast<ui::ListHost*>(c.find("scrollerClassifica"));
  if (!list) return out;
  for (const DisplayPtr& child : list->content().children()) {
    if (child->name == "elClass") out.push_back(child.get());
  }
  return out;
}
std::string rowText(DisplayObject* row, std::string_view name) {
  auto* f = dynamic_cast<TextField*>(row->getChildByName(name));
  return f ? f->text() : "<missing>";
}
bool medal(DisplayObject* row, std::string_view name) { return row->getChildByName(name)->visible; }

// 350 users u000 .. u349 with respect 3490, 3480, ..., 0; u100 and u101 tie.
void seedRanking(TestWorld& world) {
  for (int i = 0; i < 350; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "u%03d", i);
    world.database.write(std::string("classifica/") + name + "/v", -((349 - i) * 10));
  }
  // A tie: u101 has the respect of u100; equal `v` come in key order.
  world.database.write("classifica/u101/v", -((349 - 100) * 10));
}

TEST(ProgressRankings, TheFirst300WithMedalsTheOwnPlaceAndOutsideThem) {
  TestWorld world;
  seedRanking(world);
  world.database.write("classifica/anna/v", -2495);  // between u085 (2640) .. : place by order
  TestClient& anna = world.addClient("anna");
  TestClient& zeno = world.addClient("zeno");  // never finished a hand: no entry
  world.advance(1000);
  anna.app->accounts().profile.stat.risp = 7;  // the respect in memory differs from the published one
  zeno.app->accounts().profile.stat.risp = 12;
  ASSERT_TRUE(anna.tap("cmdClassifica"));
  ASSERT_TRUE(zeno.tap("cmdClassifica"));
  // Before the entries arrive the own row is provisional.
  EXPECT_EQ(rowText(anna.find("elTuoPunteggio"), "txtPos"), ">300");
  EXPECT_EQ(rowText(anna.find("elTuoPunteggio"), "txtPt"), "7");
  world.advance(100);

  const std::vector<DisplayObject*> r = rows(anna);
  ASSERT_EQ(r.size(), 300u);
  // Highest respect first; the first three carry medals instead of a number.
  EXPECT_EQ(rowText(r[0], "txtUtente"), "U000");
  EXPECT_EQ(rowText(r[0], "txtPt"), "3490");
  EXPECT_TRUE(medal(r[0], "_primo"));
  EXPECT_FALSE(medal(r[0], "_secondo"));
  EXPECT_TRUE(medal(r[1], "_secondo"));
  EXPECT_TRUE(medal(r[2], "_terzo"));
  EXPECT_EQ(rowText(r[2], "txtPos"), "");
  EXPECT_FALSE(medal(r[3], "_terzo"));
  EXPECT_EQ(rowText(r[3], "txtPos"), "4");
  // anna (2495) comes after u085 (2640)? 3490 - 10 x i > 2495 for i <= 99: places 1..100, then anna.
  EXPECT_EQ(rowText(r[100], "txtUtente"), "ANNA");
  EXPECT_EQ(rowText(r[100], "txtPos"), "101");
  // The tie: u100 and u101 both 2490, in key order, then u102.
  EXPECT_EQ(rowText(r[101], "txtUtente"), "U100");
  EXPECT_EQ(rowText(r[102], "txtUtente"), "U101");
  EXPECT_EQ(rowText(r[102], "txtPt"), "2490");
  EXPECT_EQ(rowText(r[103], "txtUtente"), "U102");
  EXPECT_EQ(rowText(r[299], "txtPos"), "300");
  for (size_t i = 1; i < r.size(); ++i) EXPECT_GT(r[i]->y, r[i - 1]->y);
  // The own row: the place and the published respect.
  DisplayObject* mine = anna.find("elTuoPunteggio");
  EXPECT_EQ(rowText(mine, "txtPos"), "101");
  EXPECT_EQ(rowText(mine, "txtUtente"), "ANNA");
  EXPECT_EQ(rowText(mine, "txtPt"), "2495");
  // Outside the first 300: ">300" and the respect in memory.
  EXPECT_EQ(rowText(zeno.find("elTuoPunteggio"), "txtPos"), ">300");
  EXPECT_EQ(rowText(zeno.find("elTuoPunteggio"), "txtPt"), "12");
  EXPECT_EQ(rowText(zeno.find("elTuoPunteggio"), "txtUtente"), "ZENO");

  // While the screen shows, an entry that enters the first 300 is appended with the next place.
  world.database.write("classifica/zeno/v", -5000);
  world.advance(100);
  ASSERT_EQ(rows(zeno).size(), 301u);
  EXPECT_EQ(rowText(rows(zeno).back(), "txtUtente"), "ZENO");
  EXPECT_EQ(rowText(zeno.find("elTuoPunteggio"), "txtPos"), "301");
  EXPECT_EQ(rowText(zeno.find("elTuoPunteggio"), "txtPt"), "5000");

  // Back drops the query: nothing more arrives, on entering again the list is sorted afresh.
  ASSERT_TRUE(anna.tap("cmdIndietro"));
  world.advance(100);
  EXPECT_EQ(anna.screen(), screen::kMainMenu);
  EXPECT_FALSE(anna.app->progress().classificaAttiva());
  // The Back key leaves too, and drops it as well.
  EXPECT_TRUE(zeno.back());
  world.advance(100);
  EXPECT_FALSE(zeno.app->progress().classificaAttiva());
  ASSERT_TRUE(anna.tap("cmdClassifica"));
  world.advance(100);
  EXPECT_EQ(rowText(rows(anna)[0], "txtUtente"), "ZENO");
  EXPECT_EQ(rows(anna).size(), 300u);
  // Entered again while it shows: the new screen's query lives on after the old screen is gone.
  anna.app->gotoScreen(screen::kClassifica);
  world.advance(100);
  EXPECT_TRUE(anna.app->progress().classificaAttiva());
  EXPECT_EQ(rows(anna).size(), 300u);
  world.database.write("classifica/yuri/v", -6000);
  world.advance(100);
  EXPECT_EQ(rows(anna).size(), 301u);
}

TEST(ProgressRankings, AnEmptyRankingAndEntriesWithoutAScore) {
  TestWorld world;
  TestClient& anna = world.addClient("anna");
  world.advance(1000);
  anna.app->accounts().profile.stat.risp = -3;
  ASSERT_TRUE(anna.tap("cmdClassifica"));
  world.advance(100);
  EXPECT_TRUE(rows(anna).empty());
  EXPECT_EQ(rowText(anna.find("elTuoPunteggio"), "txtPos"), ">300");
  EXPECT_EQ(rowText(anna.find("elTuoPunteggio"), "txtPt"), "-3");
  // Another client's entry that holds no number (absent `v` sorts first) takes no place.
  world.database.write("classifica/rotto/x", "testo");
  world.database.write("classifica/bruno/v", -40);
  world.advance(100);
  ASSERT_EQ(rows(anna).size(), 1u);
  EXPECT_EQ(rowText(rows(anna)[0], "txtUtente"), "BRUNO");
  EXPECT_TRUE(medal(rows(anna)[0], "_primo"));
}

// ---- coins and the daily wheel ---------------------------------------------------------------

constexpr const char* kWeb = "http://web.test";
constexpr const char* kTempo = "http://web.test/tempo.php";
constexpr int64_t kSeiOreMs = 21600000;

ClientOptions withWebServer(ClientOptions o = {}) {
  o.settings.webServer = kWeb;
  return o;
}

// The web server's clock follows the manual clock's start, whatever the device clock says.
void answerTime(TestClient& c, int64_t serverSeconds) { c.http.answer(kTempo, 200, std::to_string(serverSeconds)); }

// A draw of 1..5 (here 4): sector 4, 100 coins.
void drawHundred(TestClient& c) {
  c.app->services.random = [] { return 0.03; };
}

struct Wheel {
  bool gira, video, countdown, giraMsg;
};
Wheel wheel(const TestClient& c) {
  return {c.shows("cmdGira"), c.shows("cmdGiraVideo"), c.shows("txtCountDown"), c.shows("giraMsg")};
}
std::string countdown(const TestClient& c) {
  return text(c, "txtCountDown/tH") + " " + text(c, "txtCountDown/tM") + " " + text(c, "txtCountDown/tS");
}

TEST(ProgressWheel, AFreeSpinCreditsItsPrizeAndCoolsDownForSixHours) {
  TestWorld world;
  TestClient& c = world.addClient("anna", withWebServer());
  world.advance(1000);
  const int64_t server = world.clock.nowMs() / 1000;
  answerTime(c, server);
  drawHundred(c);
  ASSERT_TRUE(c.tap("cmdMonete"));
  world.advance(100);
  // First visit on this device: free, no countdown.
  Wheel w = wheel(c);
  EXPECT_TRUE(w.gira && w.giraMsg && !w.countdown);
  const int before = c.app->accounts().profile.monete;
  const int64_t spunAt = world.clock.nowMs();
  ASSERT_TRUE(c.tap("cmdGira"));
  // During the spin no button can be tapped.
  EXPECT_FALSE(c.shows("cmdIndietro") || c.shows("cmdGira") || c.shows("cmdGiraVideo"));
  EXPECT_EQ(c.store.flushed().value("timeProssimaGirata", int64_t{0}), spunAt + kSeiOreMs);
  world.advance(3000);
  EXPECT_EQ(c.app->accounts().profile.monete, before);
  world.advance(3000);
  EXPECT_EQ(c.app->progress().numSettore, 4);
  EXPECT_EQ(c.app->accounts().profile.monete, before + 100);
  w = wheel(c);
  EXPECT_TRUE(!w.gira && w.video && w.countdown && !w.giraMsg);
  EXPECT_TRUE(c.shows("cmdIndietro"));
  world.advance(100);
  EXPECT_TRUE(c.shows("ruota/luce4"));
  // The credit and the spin's time by the web server's clock, in the one profile save.
  EXPECT_EQ(world.database.peek("users/anna/mnt").asInt(), before + 100);
  EXPECT_EQ(world.database.peek("users/anna/ultimaGirata").asInt(), server);
  EXPECT_EQ(countdown(c), "5 59 53");
}

TEST(ProgressWheel, TheCountdownAcrossARestart) {
  TestWorld world;
  TestClient& first = world.addClient("anna", withWebServer());
  world.advance(1000);
  // A free spin at 10:00 stores 16:00.
  world.clock.setNowMs(1767261600000);  // 2026-01-01T10:00:00Z
  answerTime(first, 1767261600);
  ASSERT_TRUE(first.tap("cmdMonete"));
  world.advance(100);
  ASSERT_TRUE(first.tap("cmdGira"));
  world.advance(6100);
  const int64_t sedici = first.store.flushed().value("timeProssimaGirata", int64_t{0});
  EXPECT_EQ(sedici, 1767261600100 + kSeiOreMs);

  // The app restarts at 12:30:05 on the same device, with the store it flushed.
  ClientOptions again = withWebServer();
  again.signInDevice = first.db->identity().device;
  for (const auto& [key, value] : first.store.flushed().items()) again.store[key] = value;
  TestClient& second = world.addClient("anna", again);
  world.advance(1000);
  world.clock.setNowMs(1767270605000);  // 12:30:05
  answerTime(second, 1767270605);
  ASSERT_TRUE(second.tap("cmdMonete"));
  Wheel w = wheel(second);
  EXPECT_TRUE(!w.gira && w.video && w.countdown && !w.giraMsg);
  world.advance(20);  // the first tick
  EXPECT_EQ(countdown(second), "3 29 55");
  world.advance(1000);
  EXPECT_EQ(countdown(second), "3 29 54");
  // At 16:00:01 the countdown has ended: free again, after the first tick.
  world.advance(sedici - world.clock.nowMs() + 1000);
  w = wheel(second);
  EXPECT_TRUE(w.gira && !w.countdown && w.giraMsg);
}

TEST(ProgressWheel, AnEditedStoreOrAClockMovedBackDoesNotSpinAgain) {
  TestWorld world;
  TestClient& c = world.addClient("anna", withWebServer());
  world.advance(1000);
  const int64_t server = world.clock.nowMs() / 1000;
  answerTime(c, server);
  ASSERT_TRUE(c.tap("cmdMonete"));
  world.advance(100);
  ASSERT_TRUE(c.tap("cmdGira"));
  world.advance(6100);
  const int coins = c.app->accounts().profile.monete;
  const int64_t spinUptime = world.clock.uptimeMs() - 6100;
  ASSERT_TRUE(c.tap("cmdIndietro"));
  world.advance(3600000);  // an hour later

  struct Trucco {
    const char* nome;
    std::function<void()> fai;
  };
  const int64_t adesso = world.clock.nowMs();
  const Trucco trucchi[] = {
      // The device clock 7 h back: the stored time looks more than 6 h away, which the screen
      // alone would take for a free wheel.
      {"clock moved back", [&] { world.clock.setNowMs(adesso - 7 * 3600000LL); }},
      // The store's key removed, as a player editing the file would.
      {"store edited", [&] {
         world.clock.setNowMs(adesso);
         c.store.remove("timeProssimaGirata");
       }},
  };
  for (const Trucco& t : trucchi) {
    SCOPED_TRACE(t.nome);
    t.fai();
    // The web server's clock went on with the uptime, whatever the device clock says.
    answerTime(c, server + (world.clock.uptimeMs() - spinUptime) / 1000);
    ASSERT_TRUE(c.tap("cmdMonete"));
    world.advance(100);
    // The record's last spin by the web server's clock locks the wheel again and puts the
    // time really left into the store.
    Wheel w = wheel(c);
    EXPECT_TRUE(!w.gira && w.countdown);
    EXPECT_EQ(countdown(c).substr(0, 5), "4 59 ");
    EXPECT_NEAR(double(c.store.flushed().value("timeProssimaGirata", int64_t{0}) - world.clock.nowMs()),
                double(5 * 3600000), 30000);
    // A spin asked for directly is refused too.
    c.app->progress().fcmdGira();
    EXPECT_FALSE(c.app->progress().inGiro());
    world.advance(7000);
    EXPECT_EQ(c.app->accounts().profile.monete, coins);
    ASSERT_TRUE(c.tap("cmdIndietro"));
    world.advance(100);
  }
}

TEST(ProgressWheel, AFreeSpinWaitsForTheWebServersClock) {
  TestWorld world;
  TestClient& c = world.addClient("anna", withWebServer());
  world.advance(1000);
  c.http.fail(kTempo, "connection refused");
  ASSERT_TRUE(c.tap("cmdMonete"));
  world.advance(100);
  ASSERT_TRUE(c.tap("cmdGira"));
  EXPECT_EQ(c.msgBoxText(), "VERIFICA DELL'ORA IN CORSO, RIPROVA TRA POCO!");
  EXPECT_FALSE(c.app->progress().inGiro());
  EXPECT_FALSE(c.store.has("timeProssimaGirata"));
  // Each tap asks again; once the answer is in, the spin that waited for it goes.
  answerTime(c, world.clock.nowMs() / 1000);
  world.advance(4100);
  ASSERT_TRUE(c.tap("cmdGira"));
  EXPECT_FALSE(c.app->progress().inGiro());
  world.advance(0);
  EXPECT_TRUE(c.app->progress().inGiro());
  EXPECT_TRUE(c.store.has("timeProssimaGirata"));
}

TEST(ProgressWheel, ARewardedVideoWatchedToTheEndSpinsAndOneClosedEarlyDoesNot) {
  TestWorld world;
  TestClient& c = world.addClient("anna", withWebServer());
  world.advance(1200);  // the video has loaded
  answerTime(c, world.clock.nowMs() / 1000);
  drawHundred(c);
  ASSERT_TRUE(c.tap("cmdMonete"));
  world.advance(100);
  const int coins = c.app->accounts().profile.monete;

  // Closed early: no reward, no spin; the next video loads.
  ASSERT_TRUE(c.tap("cmdGiraVideo"));
  world.advance(3000);
  c.ads.closeShowing();
  world.advance(0);
  EXPECT_FALSE(c.app->progress().giraConVideo);
  EXPECT_FALSE(c.app->progress().inGiro());
  world.advance(7000);
  EXPECT_EQ(c.app->accounts().profile.monete, coins);
  EXPECT_TRUE(c.app->rewardedVideoAd()->isLoaded());

  // Watched to the end: the reward, then the spin on dismissal; the cool-down stays as it was
  // (none here) and the wheel stays free.
  ASSERT_TRUE(c.tap("cmdGiraVideo"));
  world.advance(5000);
  EXPECT_TRUE(c.app->progress().giraConVideo);
  c.ads.closeShowing();
  world.advance(0);
  EXPECT_TRUE(c.app->progress().inGiro());
  world.advance(6000);
  EXPECT_EQ(c.app->accounts().profile.monete, coins + 100);
  EXPECT_FALSE(c.app->progress().giraConVideo);
  EXPECT_FALSE(c.store.has("timeProssimaGirata"));
  EXPECT_TRUE(c.shows("cmdGira"));
  world.advance(100);
  EXPECT_FALSE(world.database.peek("users/anna/ultimaGirata").exists());

  // The flag is reset: a later video closed early gives nothing.
  world.advance(1200);
  ASSERT_TRUE(c.tap("cmdGiraVideo"));
  world.advance(1000);
  c.ads.closeShowing();
  world.advance(7000);
  EXPECT_EQ(c.app->accounts().profile.monete, coins + 100);

  // A video spin during the cool-down credits its prize and leaves the stored time unchanged.
  ASSERT_TRUE(c.tap("cmdGira"));
  world.advance(6100);
  const int64_t stored = c.store.flushed().value("timeProssimaGirata", int64_t{0});
  world.advance(1200);
  ASSERT_TRUE(c.tap("cmdGiraVideo"));
  world.advance(5000);
  c.ads.closeShowing();
  world.advance(6100);
  EXPECT_EQ(c.app->accounts().profile.monete, coins + 300);
  EXPECT_EQ(c.store.flushed().value("timeProssimaGirata", int64_t{0}), stored);
  Wheel w = wheel(c);
  EXPECT_TRUE(!w.gira && w.countdown);
}

TEST(ProgressWheel, ThePrizeIsCreditedWhenTheScreenIsLeftDuringTheSpin) {
  TestWorld world;
  TestClient& c = world.addClient("anna", withWebServer());
  world.advance(1000);
  answerTime(c, world.clock.nowMs() / 1000);
  drawHundred(c);
  ASSERT_TRUE(c.tap("cmdMonete"));
  world.advance(100);
  const int coins = c.app->accounts().profile.monete;
  ASSERT_TRUE(c.tap("cmdGira"));
  world.advance(1000);
  EXPECT_TRUE(c.back());
  world.advance(5100);
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_EQ(c.app->accounts().profile.monete, coins + 100);
  EXPECT_EQ(world.database.peek("users/anna/mnt").asInt(), coins + 100);
}

TEST(ProgressWheel, TheCountdownSplitsTheTimeLeft) {
  struct Caso {
    int64_t ms;
    int h, m, s;
  };
  const Caso casi[] = {{12595000, 3, 29, 55}, {21600000, 6, 0, 0}, {59999, 0, 0, 59}, {3600000, 1, 0, 0}, {1000, 0, 0, 1}};
  for (const Caso& k : casi) {
    const progress::Countdown c = progress::scomponi(k.ms);
    EXPECT_EQ(c.nH, k.h) << k.ms;
    EXPECT_EQ(c.nM, k.m) << k.ms;
    EXPECT_EQ(c.nS, k.s) << k.ms;
  }
}

// ---- status bar -----------------------------------------------------------------------------

TEST(ProgressStatusBar, DarkOnTheMenuAndLightAtTheTable) {
  TestWorld world;
  ClientOptions ios;
  ios.device.ios = true;
  TestClient& c = world.addClient("anna", ios);
  world.advance(1000);
  ASSERT_TRUE(c.app->IOS);
  EXPECT_TRUE(c.app->displayControl.statusBarDark);
  c.app->gotoScreen(screen::tavoloPer(4));
  EXPECT_FALSE(c.app->displayControl.statusBarDark);
  c.app->gotoScreen(screen::kMainMenu);
  EXPECT_TRUE(c.app->displayControl.statusBarDark);
}

}  // namespace
}  // namespace tarvola::testing
