// Friends in whole Apps: a request sent from the add-friend form and accepted or refused from
// the requests form, the form's checks, removing a friend from either side, two clients changing
// one list at the same moment, and the lamps for each place a friend can be.
#include <gtest/gtest.h>

#include "social/lists.h"
#include "tests/social_world.h"
#include "ui/text_utils.h"

namespace tarvola::testing {
namespace {

TEST(FriendLists, SplitNormaliseAndChange) {
  EXPECT_EQ(social::normalizza("carla,anna,bruno,anna"), (std::vector<std::string>{"anna", "bruno", "carla"}));
  EXPECT_EQ(social::normalizza(""), std::vector<std::string>{""});
  struct Case {
    const char* lista;
    const char* nome;
    const char* senza;
    const char* con;
  } cases[] = {
      {"", "anna", "", "anna"},
      {"anna", "anna", "", "anna,anna"},
      {"bruno,anna,carla", "anna", "bruno,carla", "bruno,anna,carla,anna"},
      {"anna,anna", "anna", "", "anna,anna,anna"},
      {"bruno,,carla", "anna", "bruno,carla", "bruno,,carla,anna"},  // an empty name is dropped
      {"annabella", "anna", "annabella", "annabella,anna"},           // whole names only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(social::senza(c.lista, c.nome), c.senza) << c.lista;
    EXPECT_EQ(social::con(c.lista, c.nome), c.con) << c.lista;
    EXPECT_EQ(social::contiene(c.lista, c.nome), std::string(c.lista).find(c.nome) != std::string::npos &&
                                                     std::string(c.lista) != "annabella")
        << c.lista;
  }
}

class SocialFriends : public ::testing::Test {
 protected:
  void SetUp() override {
    anna = &w.giocatore("anna");
    bruno = &w.giocatore("bruno");
  }
  // c asks for name's friendship from the friends screen's add-friend form.
  void chiedi(TestClient& c, const std::string& name) {
    if (c.screen() != screen::kAmici) w.tocca(c, "cmdAmici", 300);
    w.tocca(c, "cmdAddAmico", 100);
    ASSERT_TRUE(c.shows("addAmico"));
    ASSERT_TRUE(c.type("addAmico/txtUtente", name));
    w.tocca(c, "addAmico/cmdSendInvito", 300);
  }
  std::string box(TestClient& c) const { return c.msgBoxText(); }

  SocialWorld w;
  TestClient* anna = nullptr;
  TestClient* bruno = nullptr;
};

TEST_F(SocialFriends, ARequestSentAndAcceptedMakesBothFriends) {
  chiedi(*anna, "bruno");
  EXPECT_EQ(box(*anna), ui::toUpper("L'invito è stato inviato con successo!"));
  EXPECT_FALSE(anna->shows("addAmico"));
  EXPECT_EQ(w.lista("users/bruno/richieste"), "anna");
  EXPECT_EQ(box(*bruno), ui::toUpper("anna ti ha inviato una richiesta d'amicizia!"));
  // bruno's badge and requests form.
  w.tocca(*bruno, "cmdAmici", 300);
  EXPECT_TRUE(bruno->shows("cmdRichieste/txtRichieste"));
  EXPECT_EQ(w.testo(*bruno, "cmdRichieste/txtRichieste"), "1");
  w.tocca(*bruno, "cmdRichieste", 300);
  ASSERT_TRUE(bruno->shows("formRichieste"));
  w.tocca(*bruno, "richiesta_anna/cmdAccetta", 1200);
  EXPECT_EQ(w.testo(*bruno, "richiesta_anna/txtUtente"), "anna accettato!");
  EXPECT_FALSE(bruno->shows("richiesta_anna/cmdAccetta"));
  EXPECT_EQ(w.lista("users/bruno/richieste"), "");
  EXPECT_EQ(w.lista("users/bruno/amici"), "anna");
  EXPECT_EQ(w.lista("users/anna/amici"), "bruno");
  EXPECT_EQ(box(*anna), ui::toUpper("bruno ha accettato la tua richiesta d'amicizia!"));
  EXPECT_EQ(bruno->app->social().nomiRighe(), std::vector<std::string>{"anna"});
  // anna's list is read again 1000 ms after the notice, on the friends screen she is on.
  w.world.advance(1200);
  EXPECT_EQ(anna->app->social().nomiRighe(), std::vector<std::string>{"bruno"});
  // Closing the requests form reads the requests again: none left, no badge.
  w.tocca(*bruno, "formRichieste/cmdChiudi", 200);
  EXPECT_FALSE(bruno->shows("cmdRichieste/txtRichieste"));
  w.tocca(*bruno, "cmdRichieste", 100);
  EXPECT_EQ(box(*bruno), ui::toUpper("Non hai richieste di amicizia"));
}

TEST_F(SocialFriends, TheFormChecksTheNameAndARequestGoesOnce) {
  struct Case {
    std::string nome;
    std::string messaggio;
  } cases[] = {
      {"", "Inserisci un nome utente valido"},
      {"anna", "Inserisci un nome utente valido"},  // oneself
      {"nessuno", "utente non trovato"},
      {"bruno", "L'invito è stato inviato con successo!"},
      {"bruno", "Questa richiesta d'amicizia è stata già inviata!"},
  };
  for (const Case& c : cases) {
    chiedi(*anna, c.nome);
    EXPECT_EQ(box(*anna), ui::toUpper(c.messaggio)) << c.nome;
    // A request sent closes the form; a refused one leaves it open.
    if (anna->find("addAmico")->visible) w.tocca(*anna, "addAmico/cmdChiudi", 100);
  }
  EXPECT_EQ(w.lista("users/bruno/richieste"), "anna");
  EXPECT_EQ(w.lista("users/nessuno/richieste"), "<absent>");  // no stub for a name nobody has
  // bruno has a request from anna: asking her back is answered from his list.
  w.tocca(*bruno, "cmdAmici", 300);
  chiedi(*bruno, "anna");
  EXPECT_EQ(box(*bruno), ui::toUpper("Hai già una richiesta di amicizia dall'utente anna"));
  // A friend already.
  w.amici(*anna, *bruno);
  chiedi(*anna, "bruno");
  EXPECT_EQ(box(*anna), ui::toUpper("bruno è già un tuo amico"));
}

TEST_F(SocialFriends, ARefusedRequestLeavesTheList) {
  TestClient& carla = w.giocatore("carla");
  chiedi(*anna, "bruno");
  chiedi(carla, "bruno");
  EXPECT_EQ(w.lista("users/bruno/richieste"), "anna,carla");
  w.tocca(*bruno, "cmdAmici", 300);
  EXPECT_EQ(w.testo(*bruno, "cmdRichieste/txtRichieste"), "2");
  w.tocca(*bruno, "cmdRichieste", 300);
  w.tocca(*bruno, "richiesta_anna/cmdRifiuta", 1200);
  EXPECT_EQ(w.testo(*bruno, "richiesta_anna/txtUtente"), "anna rifiutato!");
  EXPECT_EQ(w.lista("users/bruno/richieste"), "carla");
  EXPECT_EQ(w.lista("users/bruno/amici"), "");
  EXPECT_EQ(w.lista("users/anna/amici"), "");
}

TEST_F(SocialFriends, ARemovedFriendLeavesBothListsFromEitherSide) {
  for (bool daAnna : {true, false}) {
    w.amici(*anna, *bruno);
    TestClient& chi = daAnna ? *anna : *bruno;
    TestClient& altro = daAnna ? *bruno : *anna;
    w.tocca(chi, "cmdAmici", 300);
    ASSERT_EQ(chi.app->social().nomiRighe(), std::vector<std::string>{altro.name});
    w.tocca(chi, "cmdModifica", 100);
    w.tocca(chi, "amico_" + altro.name + "/cmdElimina", 300);
    EXPECT_EQ(w.lista("users/anna/amici"), "");
    EXPECT_EQ(w.lista("users/bruno/amici"), "");
    EXPECT_EQ(w.testo(chi, "amico_" + altro.name + "/txtUtente"), ui::toUpper(altro.name) + " eliminato!");
    EXPECT_EQ(box(altro), ui::toUpper(chi.name + " ti ha cancellato dagli amici!"));
    EXPECT_EQ(altro.app->social().amici, std::vector<std::string>{""});
    w.tocca(chi, "cmdIndietro", 300);
    w.world.advance(4000);
  }
}

// Two clients change one stored list at the same moment: the conditional update lets one in and
// the other finds the new list and applies its change to it, so both are kept.
TEST_F(SocialFriends, TwoRacingChangesOfOneListAreBothKept) {
  TestClient& carla = w.giocatore("carla");
  for (TestClient* c : {anna, bruno}) {
    w.tocca(*c, "cmdAmici", 300);
    w.tocca(*c, "cmdAddAmico", 100);
    ASSERT_TRUE(c->type("addAmico/txtUtente", "carla"));
  }
  ASSERT_TRUE(anna->tap("addAmico/cmdSendInvito"));
  ASSERT_TRUE(bruno->tap("addAmico/cmdSendInvito"));
  w.world.advance(500);
  EXPECT_EQ(social::normalizza(w.lista("users/carla/richieste")), (std::vector<std::string>{"anna", "bruno"}));
  // carla accepts both, one after the other.
  w.tocca(carla, "cmdAmici", 300);
  w.tocca(carla, "cmdRichieste", 300);
  w.tocca(carla, "richiesta_anna/cmdAccetta", 1500);
  w.tocca(carla, "richiesta_bruno/cmdAccetta", 1500);
  EXPECT_EQ(w.lista("users/carla/amici"), "anna,bruno");
  EXPECT_EQ(w.lista("users/carla/richieste"), "");
  // anna and bruno remove carla at the same moment: carla's list loses both names.
  w.world.advance(3000);
  for (TestClient* c : {anna, bruno}) {
    w.tocca(*c, "cmdIndietro", 300);
    w.tocca(*c, "cmdAmici", 300);
    w.tocca(*c, "cmdModifica", 0);
  }
  ASSERT_TRUE(anna->tap("amico_carla/cmdElimina"));
  ASSERT_TRUE(bruno->tap("amico_carla/cmdElimina"));
  w.world.advance(500);
  EXPECT_EQ(w.lista("users/carla/amici"), "");
}

TEST_F(SocialFriends, LampsShowWhereEachFriendIsAndTheOrderFollowsThem) {
  TestClient& carla = w.giocatore("carla");
  TestClient& dario = w.giocatore("dario");
  w.amici(*anna, *bruno);
  w.amici(*anna, carla);
  w.amici(*anna, dario);
  w.crea(carla);
  dario.app->gotoScreen(screen::tavoloPer(3));
  w.world.database.write("users/dario/oL/st", "4");  // the table's presence status
  w.tocca(*anna, "cmdAmici", 300);
  EXPECT_EQ(anna->app->social().lampada("bruno"), 2);  // main menu
  EXPECT_EQ(anna->app->social().lampada("carla"), 3);  // a room
  EXPECT_EQ(anna->app->social().lampada("dario"), 4);  // a table
  EXPECT_EQ(anna->app->social().nomiRighe(), (std::vector<std::string>{"dario", "carla", "bruno"}));
  EXPECT_FALSE(anna->shows("amico_bruno/cmdChiedi"));
  EXPECT_TRUE(anna->shows("amico_carla/cmdChiedi"));
  EXPECT_TRUE(anna->shows("amico_dario/cmdChiedi"));
  // Rows in display order are stacked down the list.
  EXPECT_LT(anna->find("amico_dario")->y, anna->find("amico_carla")->y);
  EXPECT_LT(anna->find("amico_carla")->y, anna->find("amico_bruno")->y);
  // Asking a friend at a table tells that the friend was notified.
  w.tocca(*anna, "amico_dario/cmdChiedi", 300);
  EXPECT_EQ(box(*anna), ui::toUpper("dario è in gioco ed ha ricevuto una notifica!"));
  EXPECT_EQ(w.notifica(dario), ui::toUpper("anna vuole giocare con te!"));
  // bruno's heartbeat stops: after 30 s he is offline, and last.
  bruno->app->deactivateListener();
  w.world.database.write("users/bruno/oL/t", 100);
  w.world.advance(100);
  EXPECT_EQ(anna->app->social().lampada("bruno"), 1);
  // Edit mode hides every ask button.
  w.tocca(*anna, "cmdModifica", 100);
  EXPECT_FALSE(anna->shows("amico_carla/cmdChiedi"));
  EXPECT_TRUE(anna->shows("amico_carla/cmdElimina"));
  w.tocca(*anna, "cmdModifica", 100);
  EXPECT_TRUE(anna->shows("amico_carla/cmdChiedi"));
}

TEST_F(SocialFriends, TheRoomFormInvitesAndMarksTheFriendsInTheRoom) {
  TestClient& carla = w.giocatore("carla");
  w.amici(*anna, *bruno);
  w.amici(*anna, carla);
  w.crea(*anna);
  w.tocca(*anna, "cmdAggiungiAmicoInPartita", 300);
  ASSERT_TRUE(anna->shows("scrollerAmici"));
  EXPECT_TRUE(anna->shows("amico_bruno/invitaAmico"));
  EXPECT_FALSE(anna->shows("amico_bruno/cmdChiedi"));
  w.entraDalPub(carla, "anna");
  EXPECT_EQ(w.frame(*anna, "amico_carla/invitaAmico"), 3);
  EXPECT_EQ(anna->app->social().lampada("carla"), 3);
  // A player row's add button asks for friendship through the form.
  TestClient& dario = w.giocatore("dario");
  w.entraDalPub(dario, "anna");
  w.tocca(*anna, "scrollerAmici/cmdChiudi", 100);
  const int j = w.riga(*anna, "dario");
  ASSERT_GE(j, 0);
  w.tocca(*anna, "g" + std::to_string(j) + "/cmdAggiungi", 300);
  EXPECT_EQ(w.lista("users/dario/richieste"), "anna");
}

// Under the service's access rules another player may only append his own name to a request
// list (or start an empty one with it); the owner changes his own list as he likes.
TEST(SocialRules, ARequestListTakesOnlyTheSendersOwnName) {
  TestWorld world;
  TestClient& anna = world.addClient("anna");
  TestClient& bruno = world.addClient("bruno");
  world.addClient("carla");
  world.advance(100);
  struct Case {
    TestClient* writer;
    const char* before;
    const char* value;
    bool allowed;
  } cases[] = {
      {&anna, "", "anna", true},
      {&anna, "carla", "carla,anna", true},
      {&anna, "", "carla", false},              // somebody else's name
      {&anna, "carla", "anna", false},          // carla's request wiped
      {&anna, "carla", "anna,carla", false},    // not appended
      {&anna, "carla", "carla,anna,dario", false},
      {&anna, "carla", "", false},
      {&bruno, "carla,anna", "carla", true},    // the owner refuses anna
      {&bruno, "carla", "", true},
  };
  for (const Case& c : cases) {
    world.database.write("users/bruno/richieste", c.before);
    c.writer->db->set("users/bruno/richieste", c.value);
    world.advance(0);
    EXPECT_EQ(world.database.peek("users/bruno/richieste").str(), c.allowed ? c.value : c.before)
        << c.before << " -> " << c.value;
  }
  // No request list (no such user) is started by another player either.
  anna.db->set("users/nessuno/richieste", "anna");
  world.advance(0);
  EXPECT_FALSE(world.database.peek("users/nessuno/richieste").exists());
}

}  // namespace
}  // namespace tarvola::testing
