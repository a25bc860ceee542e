// The inbox in whole Apps: invitations into a room accepted, refused, silenced and answered as
// busy; stale invitations across the 32-bit wrap of the time field; asking a friend to be let in;
// "Yes" to a room that has gone or cannot be joined; messages that are not messages.
#include <gtest/gtest.h>

#include "social/inbox_format.h"
#include "tests/social_world.h"
#include "ui/text_utils.h"

namespace tarvola::testing {
namespace {

using social::tempo32;

TEST(InboxFreshness, TenSecondsByTheTwoClocksAcrossTheWrap) {
  const int64_t wrap = (int64_t{1} << 31) * 1000;  // a device time whose low 32 bits wrap to negative
  struct Case {
    int64_t ora;
    int64_t inviato;
    bool fresco;
  } cases[] = {
      {1767225600000, 1767225600000, true},
      {1767225600000, 1767225590000, true},       // exactly 10 s
      {1767225600000, 1767225589999, false},      // 10.001 s
      {1767225600000, 1767225605000, true},       // the sender's clock is ahead
      {wrap + 2147483648 + 3000, wrap + 2147483648 - 4000, true},    // low bits cross INT32_MAX
      {wrap + 2147483648 + 3000, wrap + 2147483648 - 9000, false},
      {int64_t{1} << 32, (int64_t{1} << 32) - 2000, true},            // low bits cross zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(social::fresco(c.ora, tempo32(c.inviato)), c.fresco) << c.ora << " " << c.inviato;
  }
  EXPECT_EQ(tempo32(int64_t{1} << 31), INT32_MIN);
  EXPECT_EQ(social::leggiTempo("-2147483648"), INT32_MIN);
  EXPECT_FALSE(social::leggiTempo("2147483648"));
  EXPECT_FALSE(social::leggiTempo("12a"));
}

class SocialInbox : public ::testing::Test {
 protected:
  // anna hosts a room; bruno is her friend, on the main menu.
  void SetUp() override {
    anna = &w.giocatore("anna");
    bruno = &w.giocatore("bruno");
    w.amici(*anna, *bruno);
    w.crea(*anna);
  }
  std::string box(TestClient& c) const { return c.msgBoxText(); }

  SocialWorld w;
  TestClient* anna = nullptr;
  TestClient* bruno = nullptr;
};

TEST_F(SocialInbox, AnInvitationAcceptedJoinsTheRoom) {
  w.invita(*anna, "bruno");
  EXPECT_EQ(w.frame(*anna, "amico_bruno/invitaAmico"), 2);
  ASSERT_TRUE(bruno->shows("_invitoRicevuto"));
  EXPECT_EQ(w.testo(*bruno, "_invitoRicevuto/txtUtenteInvitante"), "ANNA");
  EXPECT_FALSE(bruno->shows("_invitoRicevuto/lblAttenzione"));  // not in a room: nothing to leave
  EXPECT_EQ(w.lista("users/bruno/msg"), "");                    // the slot is cleared
  w.premi(*bruno, "_invitoRicevuto/cmdSi", 1500);
  EXPECT_FALSE(bruno->shows("_invitoRicevuto"));
  EXPECT_EQ(bruno->screen(), screen::kStanza);
  EXPECT_EQ(bruno->app->stanza, "anna");
  EXPECT_EQ(w.valore("stanza/anna/pls/bruno/pnt"), "no");
  EXPECT_EQ(w.valore("stanza/anna/ptCum/bruno/ptg"), "0");
  EXPECT_EQ(w.frame(*anna, "amico_bruno/invitaAmico"), 3);  // in the room
  EXPECT_NE(w.console(*anna).find("accettato"), std::string::npos);
}

TEST_F(SocialInbox, AnInvitationFromTheTableAfterAGameEntersReadyWithThePoints) {
  anna->app->punteggiCumulativi = {{"bruno", 7}, {"anna", -7}};
  w.invita(*anna, "bruno");
  w.premi(*bruno, "_invitoRicevuto/cmdSi", 1500);
  EXPECT_EQ(w.valore("stanza/anna/pls/bruno/pnt"), "si");
  EXPECT_EQ(w.valore("stanza/anna/pls/bruno/ptg"), 7);
  EXPECT_EQ(w.valore("stanza/anna/ptCum/bruno/ptg"), 7);
}

TEST_F(SocialInbox, AcceptingFromOwnRoomClosesItFirst) {
  w.crea(*bruno);
  w.invita(*anna, "bruno");
  ASSERT_TRUE(bruno->shows("_invitoRicevuto"));
  EXPECT_TRUE(bruno->shows("_invitoRicevuto/lblAttenzione"));
  w.premi(*bruno, "_invitoRicevuto/cmdSi", 1500);
  EXPECT_EQ(bruno->app->stanza, "anna");
  EXPECT_TRUE(w.valore("stanza/bruno").is_null());  // closed, then removed by the main menu
  EXPECT_EQ(w.valore("stanza/anna/pls/bruno/del"), "no");
}

TEST_F(SocialInbox, RefusedSilencedForTenMinutesAndTheButtonTimesOut) {
  w.invita(*anna, "bruno");
  w.premi(*bruno, "_invitoRicevuto/cmdSilenzia", 0);
  EXPECT_EQ(w.frame(*bruno, "_invitoRicevuto/cmdSilenzia"), 2);
  w.premi(*bruno, "_invitoRicevuto/cmdNo", 300);
  EXPECT_EQ(w.frame(*anna, "amico_bruno/invitaAmico"), 4);  // refused
  EXPECT_EQ(bruno->app->social().utentiIgnorati, std::vector<std::string>{"anna"});
  EXPECT_EQ(w.frame(*bruno, "_invitoRicevuto/cmdSilenzia"), 1);
  // Ignored: the next invitation shows nothing.
  w.invita(*anna, "bruno");
  EXPECT_FALSE(bruno->shows("_invitoRicevuto"));
  EXPECT_EQ(w.frame(*anna, "amico_bruno/invitaAmico"), 2);
  w.world.advance(12000);
  EXPECT_EQ(w.frame(*anna, "amico_bruno/invitaAmico"), 1);  // no answer: the button is back
  w.world.advance(600000);
  EXPECT_TRUE(bruno->app->social().utentiIgnorati.empty());
  w.invita(*anna, "bruno");
  ASSERT_TRUE(bruno->shows("_invitoRicevuto"));
  // The dialog hides itself 10 s after the latest invitation (300 ms have passed since).
  w.world.advance(9600);
  EXPECT_TRUE(bruno->shows("_invitoRicevuto"));
  w.world.advance(200);
  EXPECT_FALSE(bruno->shows("_invitoRicevuto"));
}

TEST_F(SocialInbox, AtATableTheInviteeIsBusy) {
  bruno->app->gotoScreen(screen::tavoloPer(3));
  w.invita(*anna, "bruno");
  EXPECT_FALSE(bruno->shows("_invitoRicevuto"));
  EXPECT_EQ(w.notifica(*bruno), ui::toUpper("anna ti sta invitando a giocare"));
  EXPECT_EQ(box(*anna), ui::toUpper("bruno sta giocando!"));
}

TEST_F(SocialInbox, StaleInvitationsAreDroppedFreshOnesShownAcrossTheWrap) {
  // The device clock just past the point where the low 32 bits turn negative.
  const int64_t now = (int64_t{1} << 31) * 1001 + 2000;
  w.world.clock.setNowMs(now);
  struct Case {
    int64_t eta;  // how long ago the invitation was sent
    bool mostra;
  } cases[] = {{11000, false}, {4000, true}, {-3000, true}};
  for (const Case& c : cases) {
    w.world.database.write("users/bruno/msg",
                           "inv,anna," + std::to_string(tempo32(w.world.clock.nowMs() - c.eta)) + ",anna,no,0");
    w.world.advance(100);
    EXPECT_EQ(bruno->shows("_invitoRicevuto"), c.mostra) << c.eta;
    EXPECT_EQ(w.lista("users/bruno/msg"), "");
    if (c.mostra) w.premi(*bruno, "_invitoRicevuto/cmdNo", 100);
  }
}

// A message is another player's text: a value that is not a message is cleared and dropped, and
// the inbox goes on with the next one.
TEST_F(SocialInbox, BadMessagesAreClearedAndTheNextOneStillArrives) {
  const Json bad[] = {12345,
                      Json{{"inv", "anna"}},
                      "inv,<b>anna</b>,0,anna,no,0",
                      "inv,anna,adesso,anna,no,0",
                      "inv,anna,0,../../man,no,0",
                      std::string(5000, 'x'),
                      "sconosciuto,anna",
                      "okChiedi,anna,5",  // nobody asked anna: not a way into her room
                      ",,,,"};
  for (const Json& v : bad) {
    w.world.database.write("users/bruno/msg", v);
    w.world.advance(100);
    EXPECT_EQ(w.lista("users/bruno/msg"), "") << v.dump().substr(0, 40);
    EXPECT_FALSE(bruno->shows("_invitoRicevuto"));
    EXPECT_EQ(bruno->screen(), screen::kMainMenu);
  }
  w.world.database.write("users/bruno/msg", "occupato,carla");
  w.world.advance(100);
  EXPECT_EQ(box(*bruno), ui::toUpper("carla sta giocando!"));
}

TEST_F(SocialInbox, AskingToPlayLetsTheAskerIn) {
  TestClient& carla = w.giocatore("carla");
  w.amici(*anna, carla);
  w.premi(carla, "cmdAmici", 500);
  EXPECT_EQ(carla.app->social().lampada("anna"), 3);  // anna is in a room
  ASSERT_TRUE(carla.shows("amico_anna/cmdChiedi"));
  EXPECT_FALSE(carla.shows("amico_anna/invitaAmico"));
  w.premi(carla, "amico_anna/cmdChiedi", 300);
  EXPECT_EQ(w.frame(carla, "amico_anna/cmdChiedi"), 2);
  ASSERT_TRUE(anna->shows("_chiediRicevuto"));
  EXPECT_EQ(w.testo(*anna, "_chiediRicevuto/txtUtenteInvitante"), "CARLA");
  EXPECT_EQ(anna->app->social().moneteRichiedente, 100);
  w.premi(*anna, "_chiediRicevuto/cmdSi", 1500);
  EXPECT_EQ(carla.screen(), screen::kStanza);
  EXPECT_EQ(carla.app->stanza, "anna");
  EXPECT_EQ(w.valore("stanza/anna/ptCum/carla/ptg"), 0);
  // The button is back after 30 s.
  w.world.advance(30000);
  EXPECT_FALSE(anna->shows("_chiediRicevuto"));
}

TEST_F(SocialInbox, AnAskRefusedOrIntoAFullRoomIsTold) {
  TestClient& carla = w.giocatore("carla");
  w.amici(*anna, carla);
  w.premi(carla, "cmdAmici", 500);
  w.premi(carla, "amico_anna/cmdChiedi", 300);
  w.premi(*anna, "_chiediRicevuto/cmdNo", 300);
  EXPECT_EQ(box(carla), ui::toUpper("anna ha rifiutato la tua richiesta!"));
  // A room at its maximum answers full.
  anna->app->rooms().lastMax = 1;
  w.world.advance(30000);
  w.premi(carla, "amico_anna/cmdChiedi", 300);
  w.premi(*anna, "_chiediRicevuto/cmdSi", 300);
  EXPECT_EQ(box(*anna), ui::toUpper("Il locale è pieno, impossibile accettare"));
  EXPECT_EQ(box(carla), ui::toUpper("Il tavolo con anna è pieno!"));
  EXPECT_EQ(carla.screen(), screen::kAmici);
}

// "Yes" into a room that cannot be joined closes the dialog and says why; the invitee stays.
TEST(SocialInboxYes, ARoomGoneStartedOrFullIsNotJoined) {
  struct Case {
    const char* come;
    std::string messaggio;
  } cases[] = {{"gone", "Il locale non esiste più, impossibile accedere"},
               {"started", "La partita è iniziata, impossibile accedere"},
               {"starting", "La partita è iniziata, impossibile accedere"},
               {"full", "Il locale è pieno, impossibile accedere"}};
  for (const Case& c : cases) {
    SocialWorld w;
    TestClient& anna = w.giocatore("anna");
    TestClient& bruno = w.giocatore("bruno");
    w.amici(anna, bruno);
    w.crea(anna);
    w.invita(anna, "bruno");
    ASSERT_TRUE(bruno.shows("_invitoRicevuto")) << c.come;
    const std::string come = c.come;
    if (come == "gone") {
      w.premi(anna, "scrollerAmici/cmdChiudi", 100);
      w.esci(anna);
    }
    if (come == "started") w.world.database.write("stanza/anna/init", "s");
    if (come == "starting") w.world.database.write("stanza/anna/init", "w");
    if (come == "full") w.world.database.write("stanza/anna/max", 1);
    w.world.advance(100);
    w.premi(bruno, "_invitoRicevuto/cmdSi", 1500);
    EXPECT_FALSE(bruno.shows("_invitoRicevuto")) << come;
    EXPECT_EQ(bruno.msgBoxText(), ui::toUpper(c.messaggio)) << come;
    EXPECT_EQ(bruno.screen(), screen::kMainMenu) << come;
    EXPECT_TRUE(w.valore("stanza/anna/pls/bruno").is_null()) << come;
  }
}

}  // namespace
}  // namespace tarvola::testing
