// Public venues as whole tables: the list and its empty state, a long list that follows each venue
// with the other rows kept in place, the checks before joining in their order with the clean-up of
// stale entries, and rejoining with the previous points.
#include <gtest/gtest.h>

#include <map>

#include "tests/rooms_world.h"

namespace tarvola::testing {
namespace {

int righe(TestClient& c) {
  DisplayObject* content = ui::findDeep(c.app->stage.root(), "scrollerPub/_content");
  int n = 0;
  for (const auto& child : content->children()) n += child->name == "elPub" ? 1 : 0;
  return n;
}

TEST(RoomsVenues, TheListShowsTheVenuesAndOffersARoomWhenThereIsNone) {
  RoomsWorld w;
  TestClient& anna = w.giocatore("anna");
  w.premi(anna, "cmdPub", 300);
  EXPECT_EQ(righe(anna), 0);
  EXPECT_TRUE(anna.shows("lblNoLoc"));
  EXPECT_TRUE(anna.shows("cmdCreaStanza"));
  // Venues appear as they are published; an entry without players is not shown, one that cannot
  // be drawn is removed.
  w.world.database.write("pub/zeta", Json{{"pst", 5}, {"mod", 2}, {"max", 6}, {"g", 3}});
  w.world.database.write("pub/vuoto", Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 0}});
  w.world.database.write("pub/rotto", Json{{"g", 2}});
  w.world.advance(100);
  EXPECT_EQ(righe(anna), 1);
  EXPECT_FALSE(anna.shows("lblNoLoc"));
  EXPECT_FALSE(anna.shows("cmdCreaStanza"));
  EXPECT_EQ(anna.field("elPub/txtLocale")->text(), "locale di zeta");
  EXPECT_EQ(anna.field("elPub/txtG")->text(), "3");
  EXPECT_EQ(anna.field("elPub/txtMax")->text(), "/6");
  EXPECT_EQ(w.frame(anna, "elPub/cmdModalita"), 2);
  EXPECT_EQ(w.frame(anna, "elPub/cmdPosta"), 3);
  EXPECT_TRUE(w.valore("pub/rotto").is_null());
  EXPECT_FALSE(w.valore("pub/vuoto").is_null());
  // The empty state's button creates a public room hosted by the user.
  w.world.database.write("pub/zeta", nullptr);
  w.world.advance(100);
  EXPECT_TRUE(anna.shows("cmdCreaStanza"));
  w.premi(anna, "cmdCreaStanza", 1000);
  EXPECT_EQ(anna.screen(), screen::kStanza);
  EXPECT_EQ(w.record("anna")["pub"], 2);
  EXPECT_EQ(w.valore("pub/anna/g"), 1);
  EXPECT_TRUE(anna.shows("cmdStartPartita"));
}

// A venue row as the screen shows it.
struct RigaVista {
  std::string loc, locale, g, max;
  int mod = 0, pst = 0;
  friend bool operator==(const RigaVista&, const RigaVista&) = default;
};
std::ostream& operator<<(std::ostream& o, const RigaVista& r) {
  return o << r.loc << " (" << r.locale << ", " << r.g << r.max << ", mod " << r.mod << ", pst " << r.pst << ")";
}

std::vector<DisplayObject*> righeElPub(TestClient& c) {
  std::vector<DisplayObject*> out;
  for (const auto& child : ui::findDeep(c.app->stage.root(), "scrollerPub/_content")->children()) {
    if (child->name == "elPub") out.push_back(child.get());
  }
  return out;
}

std::string testoDi(DisplayObject* row, std::string_view name) {
  auto* t = dynamic_cast<TextField*>(row->getChildByName(name));
  return t ? t->text() : "?";
}

int frameDi(DisplayObject* row, std::string_view name) {
  auto* clip = dynamic_cast<Clip*>(row->getChildByName(name));
  return clip ? clip->currentFrame() : 0;
}

// The rows in the order of the list, each placed below the one before it.
std::vector<RigaVista> righeViste(TestClient& c) {
  std::vector<RigaVista> out;
  DisplayObject* content = ui::findDeep(c.app->stage.root(), "scrollerPub/_content");
  double bottom = 0;
  for (DisplayObject* row : righeElPub(c)) {
    EXPECT_EQ(row->y, out.empty() ? 5 : bottom + 25) << testoDi(row, "loc") << " out of its place";
    bottom = row->getBounds(content).bottom();
    out.push_back({testoDi(row, "loc"), testoDi(row, "txtLocale"), testoDi(row, "txtG"), testoDi(row, "txtMax"),
                   frameDi(row, "cmdModalita"), frameDi(row, "cmdPosta")});
  }
  EXPECT_EQ(content->childAt(0)->name, "sfn");
  EXPECT_EQ(content->childAt(0)->height(), std::max(1.0, bottom));
  return out;
}

TEST(RoomsVenues, ALongListFollowsEachVenueAndKeepsTheOtherRowsTheFingerAndTheScroll) {
  RoomsWorld w;
  TestClient& ugo = w.giocatore("ugo");
  w.premi(ugo, "cmdPub", 300);
  // What pub holds, as this test writes it, and the rows it must show: the venues with players in
  // the order of their keys.
  std::map<std::string, Json> pub;
  auto scrivi = [&](const std::string& loc, const Json& v) {
    w.world.database.write("pub/" + loc, v);
    if (v.is_null()) pub.erase(loc);
    else pub[loc] = v;
  };
  auto attese = [&] {
    std::vector<RigaVista> out;
    const int poste[] = {1, 2, 5, 10, 20, 50};
    for (const auto& [loc, v] : pub) {
      if (v.value("g", 0) <= 0) continue;
      const int pst = v["pst"];
      out.push_back({loc, "locale di " + loc, std::to_string(v["g"].get<int>()),
                     "/" + (v.contains("max") ? std::to_string(v["max"].get<int>()) : std::string("8")), v["mod"],
                     static_cast<int>(std::find(std::begin(poste), std::end(poste), pst) - std::begin(poste)) + 1});
    }
    return out;
  };
  auto nome = [](int i) { return "host" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
  for (int i = 0; i < 80; i += 2) scrivi(nome(i), Json{{"pst", 1}, {"mod", 1 + i % 4 / 2}, {"max", 8}, {"g", 3}});
  w.world.advance(300);
  ASSERT_EQ(righeViste(ugo), attese());
  // Scrolled well down, a finger rests on the row in the middle of the window.
  DisplayObject* content = ui::findDeep(ugo.app->stage.root(), "scrollerPub/_content");
  const double top = content->y;
  ASSERT_TRUE(ugo.app->stage.wheel({320, 555}, -1000));
  const double scroll = content->y;
  ASSERT_EQ(scroll, top - 1000);
  std::vector<DisplayObject*> righe = righeElPub(ugo);
  auto centro = [](DisplayObject* row) {
    const Rect b = row->getBounds(nullptr);
    return row->localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
  };
  const auto dito = *std::min_element(righe.begin(), righe.end(), [&](DisplayObject* a, DisplayObject* b) {
    return std::abs(centro(a).y - 555) < std::abs(centro(b).y - 555);
  });
  const auto indice = static_cast<size_t>(std::find(righe.begin(), righe.end(), dito) - righe.begin());
  ASSERT_GE(indice, 4u);
  ASSERT_LE(indice + 12, righe.size());
  const Point premuto = centro(dito);
  const std::string locDito = testoDi(dito, "loc");
  const std::string sopra = testoDi(righe[indice - 3], "loc");
  const std::string sotto = testoDi(righe[indice + 10], "loc");
  ugo.app->stage.touchDown(premuto);
  ASSERT_TRUE(static_cast<Button*>(dito)->pressed());

  struct Passo {
    const char* what;
    std::string loc;
    Json value;
  };
  const Passo passi[] = {
      {"a venue below gets players", sotto, Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 5}}},
      {"a venue comes first", "aaa", Json{{"pst", 2}, {"mod", 2}, {"max", 5}, {"g", 1}}},
      {"the touched venue changes every value", locDito, Json{{"pst", 50}, {"mod", 2}, {"max", 4}, {"g", 4}}},
      {"a venue comes right after the touched one", locDito + "b", Json{{"pst", 10}, {"mod", 1}, {"g", 2}}},
      {"a venue above loses its players", sopra, Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 0}}},
      {"a venue below cannot be drawn", sotto, Json{{"g", 2}}},
      {"the last venue goes", nome(78), nullptr},
      {"a venue comes last", "zzz", Json{{"pst", 20}, {"mod", 1}, {"max", 6}, {"g", 6}}},
      {"the venue above has players again", sopra, Json{{"pst", 5}, {"mod", 2}, {"max", 7}, {"g", 2}}},
      {"the first venue goes", "aaa", nullptr},
  };
  for (const Passo& p : passi) {
    SCOPED_TRACE(p.what);
    scrivi(p.loc, p.value);
    w.world.advance(100);
    if (p.value.is_object() && !p.value.contains("mod")) {
      // Removed by the list that met it.
      EXPECT_TRUE(w.valore("pub/" + p.loc).is_null());
      pub.erase(p.loc);
    }
    EXPECT_EQ(righeViste(ugo), attese());
    EXPECT_FALSE(ugo.shows("lblNoLoc"));
    // The other rows were not made again: the finger is still on its row, the list where it was.
    EXPECT_TRUE(static_cast<Button*>(dito)->pressed());
    EXPECT_EQ(content->y, scroll);
  }
  // The rows came and went above the finger as many times each: its row is under it again, and
  // lifting it joins that venue. Its host is gone, so the venue goes too.
  ASSERT_EQ(centro(dito).y, premuto.y);
  ugo.app->stage.touchRelease(premuto);
  w.world.advance(1000);
  EXPECT_EQ(ugo.msgBoxText(), "IL PROPRIETARIO DEL LOCALE È OFFLINE");
  EXPECT_TRUE(w.valore("pub/" + locDito).is_null());
  pub.erase(locDito);
  EXPECT_EQ(righeViste(ugo), attese());
  EXPECT_EQ(content->y, scroll);
}

TEST(RoomsVenues, TheChecksBeforeJoiningInTheirOrder) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& ugo = w.giocatore("ugo", 3);
  auto prova = [&](const std::string& atteso) {
    w.entraDalPub(ugo, "anna");
    EXPECT_EQ(ugo.msgBoxText(), atteso);
    EXPECT_EQ(ugo.screen(), screen::kPub);
    EXPECT_FALSE(w.record("anna")["pls"].contains("ugo"));
    w.world.advance(4500);
    w.premi(ugo, "cmdIndietro", 300);
  };
  // Full: kept in the list.
  w.premi(anna, "cmdMax", 300);
  for (int i = 0; i < 4; ++i) w.premi(anna, "cmdMax", 300);
  ASSERT_EQ(w.record("anna")["max"], 3);
  prova("IL LOCALE È PIENO");
  EXPECT_FALSE(w.valore("pub/anna").is_null());
  // Coins: stake 2 times the two other players already there.
  w.premi(anna, "cmdMax", 300);
  w.premi(anna, "cmdPosta", 300);
  prova("PER ACCEDERE A QUESTO LOCALE BISOGNA AVERE UN MINIMO DI 4 MONETE");
  // Not public any more (the entry lingered): removed.
  w.world.database.write("users/ugo/mnt", 100);
  w.world.database.write("stanza/anna/pub", 1);
  prova("IL LOCALE NON È PIÙ PUBBLICO");
  EXPECT_TRUE(w.valore("pub/anna").is_null());
  // Playing.
  w.world.database.write("stanza/anna/pub", 2);
  w.world.database.write("pub/anna", Json{{"pst", 2}, {"mod", 1}, {"max", 4}, {"g", 3}});
  w.world.database.write("stanza/anna/stato", "stPt");
  prova("I GIOCATORI DEL LOCALE STANNO GIOCANDO, IMPOSSIBILE ACCEDERE");
  EXPECT_FALSE(w.valore("pub/anna").is_null());
  // Closed (the record is gone, the entry lingers): removed.
  w.world.database.write("stanza/anna", nullptr);
  w.world.advance(500);
  w.world.database.write("pub/anna", Json{{"pst", 2}, {"mod", 1}, {"max", 4}, {"g", 3}});
  prova("IL LOCALE È CHIUSO");
  EXPECT_TRUE(w.valore("pub/anna").is_null());
}

TEST(RoomsVenues, AVenueWhoseHostIsOfflineIsRemovedByWhoeverTapsIt) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno"});
  TestClient& ugo = w.giocatore("ugo");
  // anna's heartbeat stopped more than 30 s ago.
  w.world.database.write("users/anna/oL/t", w.world.clock.nowMs() / 1000 - 31);
  w.entraDalPub(ugo, "anna");
  EXPECT_EQ(ugo.msgBoxText(), "IL PROPRIETARIO DEL LOCALE È OFFLINE");
  EXPECT_TRUE(w.valore("pub/anna").is_null());
  EXPECT_EQ(righe(ugo), 0);
  EXPECT_FALSE(ugo.app->ui.loading.visible());
}

TEST(RoomsVenues, APlayerWhoComesBackGetsThePointsOfTheVenueBack) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  // bruno's points after the games played here (as the host writes them after a game).
  w.world.database.write("stanza/anna/ptCum/bruno/ptg", 7);
  w.esci(*t[1]);
  ASSERT_FALSE(w.record("anna")["pls"].contains("bruno"));
  w.entraDalPub(*t[1], "anna");
  EXPECT_EQ(t[1]->screen(), screen::kStanza);
  EXPECT_EQ(w.record("anna")["ptCum"]["bruno"]["ptg"], 7);
  EXPECT_EQ(w.record("anna")["pls"]["bruno"]["pnt"], "no");
  EXPECT_EQ(w.riga(*t[0], "bruno"), 1);  // the entries in the database's order
}

}  // namespace
}  // namespace tarvola::testing
