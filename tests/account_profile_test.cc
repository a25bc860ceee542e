// The profile load chain, the season roll-over, the penalty, the respect line, the coin
// subscription, the save and the server-time check.
#include <gtest/gtest.h>

#include "game/rules/counters.h"
#include "tests/account_fakes.h"

namespace tarvola::account::testing {
namespace {

// The fixture's `entra` is how most load tests begin: it puts the user record, season and minimum
// version in the database before the client enters screen 3, because that entry starts the load
// which reads all three. The defaults, season 2026a and version 25, let the load run to its end,
// so a test passes a value just where it matters.
class ProfileTest : public AccountWorld {
 protected:
  // A user "anna" stored on the device, entering the main menu for the first time.
  Client& entra(const Json& record, const Json& stagione = "2026a", const Json& versione = 25) {
    database.write("users/anna", record);
    database.write("stagione/v", stagione);
    database.write("versione/v", versione);
    Client& c = loggedInClient("anna");
    c.host.gotoScreen(3);
    settle();
    return c;
  }
  // Gives each key of `chiaviStatistiche` the same value, so a counter that is dropped or misread
  // shows up as a wrong number. Tests that care about respect overwrite `risp` afterwards.
  static Json stat34(int value) {
    Json s;
    for (const auto& k : rules::chiaviStatistiche()) s[k.chiave] = value;
    return s;
  }
};

TEST_F(ProfileTest, SameSeasonKeepsTheCounters) {
  Json stat = stat34(3);
  stat["risp"] = 120;
  Client& c = entra({{"mnt", 250}, {"amici", "zeno,bruno"}, {"stagione", "2026a"}, {"stat", stat}});
  const Profile& p = c.accounts.profile;
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(p.monete, 250);
  EXPECT_EQ(c.host.fieldText("txtMonete"), "250");
  EXPECT_EQ(p.stat.pVinte, 3);
  // No stored counter holds 9: `stat34` set them to 3 and `risp` is 120. The total is therefore
  // computed while loading, and 9 is what three counters of 3 add up to.
  EXPECT_EQ(p.stat.pTot, 9);
  EXPECT_EQ(p.stat.cscp, 3);
  EXPECT_EQ(c.host.fieldText("txtPunteggio"), "Rispetto: 120 / 200");
  EXPECT_EQ(c.host.fieldText("txtReputazione"), "Pro");
  EXPECT_FALSE(c.host.spinners["connInCorso"]);
  EXPECT_TRUE(database.peek("users/anna/stat").exists());
  // With the stored season equal to the current one, the counters must stay under `stat`; an
  // archive node here would mean the roll-over ran without a season change.
  EXPECT_FALSE(database.peek("users/anna/stat2026a").exists());
  EXPECT_EQ(database.peek("users/anna/oL/t").asInt(), clock.nowMs() / 1000);
}

TEST_F(ProfileTest, ANewSeasonArchivesEveryCounterAndStartsFromZero) {
  Json stat = stat34(2);
  stat["risp"] = 700;
  // The record carries 2025b while the database says 2026a, and that difference triggers the
  // roll-over. The archive is named after the season being entered, `stat2026a`, not after the one
  // that ended. Coins are not seasonal, so the 90 must survive.
  Client& c = entra({{"mnt", 90}, {"amici", ""}, {"stagione", "2025b"}, {"stat", stat}}, "2026a");
  const Snapshot user = database.peek("users/anna");
  EXPECT_FALSE(user.child("stat").exists());
  ASSERT_EQ(user.child("stat2026a").numChildren(), 34u);
  EXPECT_EQ(user.child("stat2026a/risp").asInt(), 700);
  EXPECT_EQ(user.child("stat2026a/cscp").asInt(), 2);
  EXPECT_EQ(user.child("stagione").str(), "2026a");
  EXPECT_EQ(user.child("mnt").asInt(), 90);
  EXPECT_EQ(c.accounts.profile.stat.risp, 0);
  EXPECT_EQ(c.accounts.profile.stat.pTot, 0);
  EXPECT_EQ(c.host.fieldText("txtPunteggio"), "Rispetto: 0 / 50");
  EXPECT_EQ(c.host.fieldText("txtReputazione"), "Novello");
}

TEST_F(ProfileTest, ANeverSavedUserIsNotRolledOverAndTheFirstSaveWritesAll34) {
  Json stat;
  for (const char* k : {"w", "l", "p", "risp"}) stat[k] = 1;
  // The record has no `stagione` and four counters. A missing season must not be taken for an old
  // one, or these counters would be archived; a missing counter such as `clw` reads as 0. The save
  // then writes the season and the full set, 4 known values and 30 zeros.
  Client& c = entra({{"mnt", 100}, {"amici", ""}, {"stat", stat}});
  EXPECT_FALSE(database.peek("users/anna/stagione").exists());
  EXPECT_EQ(c.accounts.profile.stat.clw, 0);
  c.accounts.profile.salvaUserInfo();
  settle();
  EXPECT_EQ(database.peek("users/anna/stagione").str(), "2026a");
  EXPECT_EQ(database.peek("users/anna/stat").numChildren(), 34u);
  EXPECT_EQ(database.peek("users/anna/stat/w").asInt(), 1);
}

// A save asked for while the load has not yet read the record (a slow service) writes nothing:
// the values it holds are not the user's yet.
TEST_F(ProfileTest, ASaveBeforeTheLoadHasReadTheRecordChangesNothing) {
  const Json record = {{"mnt", 300}, {"stagione", "2026a"}, {"stat", stat34(4)}};
  Client& c = entra(record);
  ASSERT_TRUE(c.accounts.profile.loaded());
  // No `settle` may come between this call and the save: it would deliver the read, `loaded()`
  // would be true again and the save would be legitimate. The 0 put in `monete` is the marker: had
  // the save gone through, the database would show 0 instead of 300.
  c.accounts.profile.loadUserInfo();  // a new load, its read not answered yet
  ASSERT_FALSE(c.accounts.profile.loaded());
  c.accounts.profile.monete = 0;
  c.accounts.profile.salvaUserInfo();
  settle();
  EXPECT_EQ(database.peek("users/anna/mnt").asInt(), 300);
  EXPECT_EQ(database.peek("users/anna/stat/w").asInt(), 4);
  EXPECT_EQ(c.accounts.profile.monete, 300) << "the load went on and read the record";
}

TEST_F(ProfileTest, ThePenaltyIsChargedOnceAndSaved) {
  Json stat = stat34(0);
  stat["risp"] = 20;
  database.write("users/anna", {{"mnt", 100}, {"stagione", "2026a"}, {"stat", stat}});
  Client& c = client();
  // The pending penalty must be in the device store before the main menu is entered, as the load
  // is what charges it. Hence the client is fetched first, and the assertion below checks that
  // `entra` works on that same one. Charging 6 takes coins from 100 to 94 and respect from 20 to
  // 14.
  c.host.store_.set("penalita", 6);
  Client& same = entra(database.peek("users/anna").toJson());
  ASSERT_EQ(&same, &c);
  EXPECT_EQ(c.host.messages,
            std::vector<std::string>{"Hai abbandonato un tavolo in gioco, pertanto hai perso 6 punti di rispetto e 6 monete"});
  EXPECT_EQ(c.accounts.profile.monete, 94);
  EXPECT_EQ(c.accounts.profile.stat.risp, 14);
  EXPECT_EQ(database.peek("users/anna/mnt").asInt(), 94);
  EXPECT_EQ(database.peek("users/anna/stat/risp").asInt(), 14);
  // The default of -1 tells a penalty reset to 0 from a key that is absent. The flushed copy is
  // checked because a reset that never reached storage would let a restart charge the player
  // again.
  EXPECT_EQ(c.host.store_.flushed().value("penalita", -1), 0);
}

// The upper bound of a band belongs to it: 50 is still Novello and 51 opens the next band, whose
// ceiling is 200. Below zero and above 12000 the line drops the ceiling. `setPunteggio` works from
// `stat.risp` alone, so no load is needed.
TEST_F(ProfileTest, RespectBounds) {
  struct Case {
    int risp;
    const char* riga;
    const char* titolo;
  } cases[] = {
      {-5, "Rispetto: -5", "Novello"},        {50, "Rispetto: 50 / 50", "Novello"},
      {51, "Rispetto: 51 / 200", "Pro"},      {12000, "Rispetto: 12000 / 12000", "Prodigio"},
      {12001, "Rispetto: 12001", "Prescelto"},
  };
  Client& c = client();
  for (const Case& k : cases) {
    c.accounts.profile.stat.risp = k.risp;
    c.accounts.profile.setPunteggio();
    EXPECT_EQ(c.host.fieldText("txtPunteggio"), k.riga);
    EXPECT_EQ(c.host.fieldText("txtReputazione"), k.titolo);
  }
}

TEST_F(ProfileTest, FriendsAreSortedWithoutDuplicates) {
  EXPECT_EQ(dividiAmici("zeno,bruno,zeno"), (std::vector<std::string>{"bruno", "zeno"}));
  EXPECT_EQ(dividiAmici(""), std::vector<std::string>{""});
  Client& c = entra({{"mnt", 1}, {"amici", "carla,anna2,carla"}, {"stagione", "2026a"}});
  EXPECT_EQ(c.host.amici_, (std::vector<std::string>{"anna2", "carla"}));
}

TEST_F(ProfileTest, VersionGate) {
  Client& ok = entra({{"mnt", 5}, {"stagione", "2026a"}}, "2026a", 25);
  EXPECT_TRUE(ok.accounts.profile.loaded());
  EXPECT_FALSE(ok.host.isVisible("isManutenzione"));

  ok.accounts.profile.stop();
  database.write("versione/v", "26");  // a string is read as its integer
  settle();
  EXPECT_TRUE(ok.host.isVisible("isManutenzione"));
  EXPECT_EQ(ok.host.lastMessage(), "è necessario aggiornare l'app!");
  ok.host.messages.clear();
  ok.host.appAppenaAperta = true;
  // This entry starts a fresh load that the version stops before the profile is read, which is why
  // `loaded()` falls from true to false.
  ok.host.gotoScreen(3);
  settle();
  EXPECT_FALSE(ok.accounts.profile.loaded());
  EXPECT_TRUE(ok.host.spinners["connInCorso"]);  // the spinner stays
  EXPECT_EQ(ok.host.messages.front(), "è necessario aggiornare l'app!");
}

TEST_F(ProfileTest, AMissingRecordReturnsToTheLoginScreenWithTheStoreCleared) {
  database.write("versione/v", 25);
  // Only a stub: the presence status of the main menu and a sender's inbox message.
  database.write("users/fantasma", {{"oL", {{"st", "2"}}}, {"msg", "inv,bruno"}});
  Client& c = client();
  c.host.store_.set("utente", "fantasma");
  c.host.gotoScreen(3);
  settle();
  EXPECT_EQ(c.host.lastMessage(), "utente non trovato");
  EXPECT_EQ(c.host.screen(), 1);
  EXPECT_EQ(c.host.store_.flushed(), Json::object());
  EXPECT_FALSE(c.host.spinners["connInCorso"]);
  EXPECT_FALSE(database.peek("users/fantasma/mnt").exists());
}

TEST_F(ProfileTest, CoinsFollowTheDatabaseAndReachTheRoom) {
  Client& c = entra({{"mnt", 100}, {"stagione", "2026a"}});
  Client& other = loggedInClient("anna", 1);  // another device of the same user
  other.db->set("users/anna/mnt", 130);
  settle();
  EXPECT_EQ(c.accounts.profile.monete, 130);
  EXPECT_EQ(c.host.fieldText("txtMonete"), "130");
  database.write("stanza/bruno/pls", {{"bruno", {{"mnt", 50}}}, {"anna", {{"mnt", 130}}}});  // anna is in bruno's room
  // The room and screen are set directly, without `gotoScreen`, so no screen-entry work runs and
  // the coin subscription made by the load stays in place. The next change must reach the room's
  // copy, 130 to 140, while the text field keeps 130.
  c.host.stanza_ = "bruno";
  c.host.screen_ = 5;
  other.db->set("users/anna/mnt", 140);
  settle();
  EXPECT_EQ(c.host.fieldText("txtMonete"), "130");  // not redrawn off the main menu
  EXPECT_EQ(database.peek("stanza/bruno/pls/anna/mnt").asInt(), 140);
}

TEST_F(ProfileTest, TheLoadArmsTheDisconnectCode) {
  Client& c = entra({{"mnt", 100}, {"stagione", "2026a"}});
  // The client can't write once its connection is gone, so the 500 has to come from a write
  // registered with the database during the load.
  c.db->dropConnection();
  settle();
  EXPECT_EQ(database.peek("users/anna/oL/t").asInt(), 500);
}

// The warning shows from a difference of 10 seconds in either direction and hides at 9. A reply
// that took 6000 ms or more is ignored, since its delay would distort the comparison; 5999 ms
// still counts.
TEST_F(ProfileTest, ServerTimeCheck) {
  Client& c = entra({{"mnt", 100}, {"stagione", "2026a"}});
  ASSERT_EQ(c.http.requests.size(), 1u);
  EXPECT_EQ(c.http.requests.front().url, "http://127.0.0.1:7420/tempo.php");
  const int64_t now = clock.nowMs() / 1000;
  struct Case {
    int64_t offset;
    int64_t delayMs;
    bool ok;
    int state;  // -1 unchanged, 0 hidden, 1 shown
  } cases[] = {
      {9, 0, true, 0}, {-10, 0, true, 1}, {-9, 0, true, 0}, {10, 0, true, 1},
      {100, 6000, true, -1}, {100, 5999, true, 1}, {0, 0, false, -1},
  };
  bool first = true;
  for (const Case& k : cases) {
    c.host.visible["orErrato"] = true;
    const bool before = true;
    // The first case answers the request that the main menu entry already made; later cases issue
    // their own.
    if (!first) c.accounts.richiestaOraServer();
    first = false;
    advance(k.delayMs);
    // The server's time is built after the delay, so the offset is measured against the device
    // clock at the moment the reply arrives.
    c.http.replyText(k.ok, std::to_string(clock.nowMs() / 1000 + k.offset) + "\n");
    const bool shown = c.host.isVisible("orErrato");
    EXPECT_EQ(shown, k.state == -1 ? before : k.state == 1) << k.offset << " after " << k.delayMs;
  }
  (void)now;
  c.accounts.richiestaOraServer();
  c.http.replyText(true, "non un numero");  // a garbled reply changes nothing
  EXPECT_TRUE(c.host.isVisible("orErrato"));
}

}  // namespace
}  // namespace tarvola::account::testing
