// The social side's main path once against a real tarvola-db with its built-in rules, over real
// sockets on loopback and in real time.
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/server_process.h"
#include "tests/service_players_test.h"
#include "ui/find.h"

namespace tarvola {
namespace {

using testing::ServicePlayer;

class SocialServiceTest : public testing::ServicePlayersTest {
 protected:
  // Shown, and no message box over it (it covers the screen for 4 s).
  bool libero(ServicePlayer& p) { return !ui::isShown(&p.app->ui.messageBox.clip()); }
  bool tocca(ServicePlayer& p, std::string_view name) {
    return pumpUntil([&] { return libero(p) && p.app->find(name) && ui::isShown(p.app->find(name)); }) && p.tap(name);
  }
};

// The friendship and the invitation once against a real tarvola-db with its built-in rules, over
// real sockets on loopback and in real time: anna asks bruno's friendship from the add-friend
// form (the request rule lets her append her own name), bruno accepts from his requests form,
// anna creates a room and invites bruno from its friend list, and bruno's Yes brings him in.
TEST_F(SocialServiceTest, AFriendshipThenAnInvitationAcceptedIntoTheRoom) {
  ServicePlayer& anna = player("anna");
  ServicePlayer& bruno = player("bruno");
  ASSERT_TRUE(tocca(anna, "cmdAmici"));
  ASSERT_TRUE(tocca(anna, "cmdAddAmico"));
  ASSERT_TRUE(anna.type("addAmico/txtUtente", "bruno"));
  ASSERT_TRUE(anna.tap("addAmico/cmdSendInvito"));
  ASSERT_TRUE(pumpUntil([&] { return !ui::isShown(anna.app->find("addAmico")); }));
  ASSERT_TRUE(tocca(bruno, "cmdAmici"));
  ASSERT_TRUE(pumpUntil([&] { return bruno.app->social().richieste == std::vector<std::string>{"anna"}; }));
  ASSERT_TRUE(tocca(bruno, "cmdRichieste"));
  ASSERT_TRUE(tocca(bruno, "richiesta_anna/cmdAccetta"));
  ASSERT_TRUE(pumpUntil([&] { return bruno.app->social().amici == std::vector<std::string>{"anna"}; }));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->social().amici == std::vector<std::string>{"bruno"}; }));
  ASSERT_TRUE(tocca(bruno, "formRichieste/cmdChiudi"));
  ASSERT_TRUE(tocca(bruno, "cmdIndietro"));
  ASSERT_TRUE(tocca(anna, "cmdIndietro"));
  // The invitation.
  ASSERT_TRUE(tocca(anna, "cmdCreaStanza"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::kStanza && anna.app->rooms().inLobby(); }));
  ASSERT_TRUE(tocca(anna, "cmdAggiungiAmicoInPartita"));
  ASSERT_TRUE(tocca(anna, "amico_bruno/invitaAmico"));
  ASSERT_TRUE(pumpUntil([&] { return ui::isShown(bruno.app->find("_invitoRicevuto")); }));
  EXPECT_EQ(dynamic_cast<TextField*>(bruno.app->find("_invitoRicevuto/txtUtenteInvitante"))->text(), "ANNA");
  ASSERT_TRUE(tocca(bruno, "_invitoRicevuto/cmdSi"));
  ASSERT_TRUE(pumpUntil([&] {
    return bruno.app->Screen == screen::kStanza && bruno.app->stanza == "anna" &&
           anna.app->rooms().giocatoriStanza.size() == 2;
  }));
  ASSERT_TRUE(pumpUntil([&] {
    auto* b = dynamic_cast<Clip*>(anna.app->find("amico_bruno/invitaAmico"));
    return b && b->currentFrame() == 3;  // bruno is in the room
  }));
}

}  // namespace
}  // namespace tarvola
