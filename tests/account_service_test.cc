// The accounts' main paths against a real tarvola-db (its built-in access rules, real sockets on
// loopback, real time): whole Apps over the network client register, log out, log in, race for
// a name, are refused what is not theirs, and stay logged in across a reconnection and a restart.
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "assets/house_ads.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/haptics.h"
#include "platform/http_beast.h"
#include "platform/local_store.h"
#include "platform/remote_database.h"
#include "server/testing/server_process.h"
#include "server/testing/test_client.h"
#include "headless/service_player.h"
#include "ui/find.h"

namespace tarvola {
namespace {

using nlohmann::json;
using server::testing::ServerProcess;
using server::testing::TempDir;

constexpr const char* kOperatorKey = "chiave-di-prova-dell-operatore";

using Player = testing::ServicePlayer;

class AccountServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string keyFile = folder_.path() + "/operator.key";
    std::ofstream(keyFile) << kOperatorKey << "\n";
    service_ = std::make_unique<ServerProcess>(folder_.path() + "/db", std::vector<std::string>{"--operator-key-file", keyFile});
  }

  // A player on a device of its own (its folder keeps the device credential across restarts).
  Player& player(const std::string& device) {
    auto& store = stores_[device];
    const std::string folder = folder_.path() + "/" + device;
    std::filesystem::create_directories(folder);
    players_.push_back(std::make_unique<Player>(clock_, service_->port(), folder, store));
    return *players_.back();
  }
  // A player on a new device who registers name on the screens and reaches the loaded main menu.
  Player& registeredPlayer(const std::string& device, const std::string& name, const std::string& password) {
    Player& p = player(device);
    EXPECT_TRUE(onScreen(p, screen::kLogin));
    EXPECT_TRUE(registers(p, name, password));
    EXPECT_TRUE(onScreen(p, screen::kMainMenu));
    EXPECT_TRUE(pumpUntil([&] { return p.profileLoaded(); })) << name << ": no profile";
    return p;
  }
  // Ends a player's app, as closing the program does.
  void quit(Player& p) {
    p.app->stage.closing();
    pumpFor(std::chrono::milliseconds(100));
    std::erase_if(players_, [&](const auto& q) { return q.get() == &p; });
  }

  // Runs every player's loop until pred holds (bounded in real time).
  bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return testing::pumpUntil(players_, pred, limit);
  }
  void pumpFor(std::chrono::milliseconds time) { testing::pumpFor(players_, time); }

  // Fills the registration screen and taps cmdRegistrati (from the login screen).
  bool registers(Player& p, const std::string& name, const std::string& password) {
    return p.tap("cmdRegistrazione") && p.type("txtUtente", name) && p.type("txtPassword", password) &&
           p.type("txtMail", name + "@posta.it") && p.tap("cmdRegistrati");
  }
  bool logsIn(Player& p, const std::string& name, const std::string& password) {
    p.field("txtUtente")->setText("");
    p.field("txtPassword")->setText("");
    return p.type("txtUtente", name) && p.type("txtPassword", password) && p.tap("cmdLogin");
  }
  bool onScreen(Player& p, int screen) {
    return pumpUntil([&] { return p.app->Screen == screen; });
  }

  // The service's tree at path, read by an operator connection (which may read everything).
  json serviceValue(const std::string& path) {
    server::testing::TestClient admin(service_->port());
    admin.helloAndSignIn();
    admin.request({{"op", "operator"}, {"credential", kOperatorKey}});
    json reply = admin.request({{"op", "get"}, {"path", path}});
    return reply.value("value", json());
  }

  // A login on a connection of its own: "ack", or the service's error code.
  std::string serviceLogin(const std::string& user, const std::string& password) {
    server::testing::TestClient client(service_->port());
    client.helloAndSignIn();
    json reply = client.request({{"op", "login"}, {"user", user}, {"password", password}});
    return reply.value("op", "") == "ack" ? "ack" : reply.value("code", std::string("?"));
  }

  SystemClock clock_;
  TempDir folder_;
  std::unique_ptr<ServerProcess> service_;
  std::map<std::string, MemoryLocalStore> stores_;  // a device's local store outlives its app
  std::vector<std::unique_ptr<Player>> players_;
};

TEST_F(AccountServiceTest, RegisterLogOutAndLogInWithEveryOutcome) {
  Player& anna = registeredPlayer("telefono-di-anna", "anna", "Segreto1");
  ASSERT_TRUE(anna.profileLoaded());
  EXPECT_EQ(anna.db->user(), "anna");
  EXPECT_EQ(anna.field("txtMonete")->text(), "100");
  EXPECT_EQ(serviceLogin("anna", "Segreto1"), "ack");  // the service checks the stored hash
  EXPECT_EQ(serviceValue("users/anna/password"), json());  // readable by nobody, operators too
  EXPECT_EQ(serviceValue("users/anna/mnt"), 100);

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(anna.tap("sfn"));
  ASSERT_TRUE(anna.tap("cmdLogout"));
  ASSERT_TRUE(onScreen(anna, screen::kLogin));
  EXPECT_EQ(anna.db->user(), "");

  struct Case {
    const char* name;
    const char* password;
    const char* message;
  } refused[] = {
      {"anna", "segreto1", "PASSWORD ERRATA"},
      {"nessuno", "Segreto1", "UTENTE NON TROVATO"},
  };
  for (const Case& c : refused) {
    ASSERT_TRUE(logsIn(anna, c.name, c.password));
    EXPECT_TRUE(pumpUntil([&] { return anna.message() == c.message; })) << c.name << ": " << anna.message();
    EXPECT_EQ(anna.app->Screen, screen::kLogin);
    EXPECT_EQ(anna.db->user(), "");
    anna.app->ui.messageBox.close();
  }
  ASSERT_TRUE(logsIn(anna, " Anna ", "Segreto1"));
  ASSERT_TRUE(onScreen(anna, screen::kMainMenu));
  EXPECT_EQ(anna.db->user(), "anna");
  EXPECT_EQ(anna.store.getString("utente"), "anna");
  ASSERT_TRUE(pumpUntil([&] { return anna.profileLoaded(); }));
}

// After a burst of wrong guesses at a name (here from other connections), the service checks no
// password of it for a while: the player is told so at once, not left to the loading guard.
TEST_F(AccountServiceTest, ALoginRefusedForTooManyFailuresSaysSoAtOnce) {
  Player& anna = registeredPlayer("telefono-di-anna", "anna", "Segreto1");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(anna.tap("sfn"));
  ASSERT_TRUE(anna.tap("cmdLogout"));
  ASSERT_TRUE(onScreen(anna, screen::kLogin));
  std::string last;
  for (int i = 0; i < 12 && last != "rate_limited"; ++i) last = serviceLogin("anna", "tentativo" + std::to_string(i));
  ASSERT_EQ(last, "rate_limited");

  ASSERT_TRUE(logsIn(anna, "anna", "Segreto1"));
  EXPECT_TRUE(pumpUntil([&] { return anna.message() == "TROPPI TENTATIVI FALLITI: RIPROVA TRA QUALCHE SECONDO"; }))
      << anna.message();
  EXPECT_EQ(anna.app->Screen, screen::kLogin);
  EXPECT_EQ(anna.db->user(), "");
}

TEST_F(AccountServiceTest, OfTwoRegistrationsOfOneNameExactlyOneWins) {
  Player& first = player("primo");
  Player& second = player("secondo");
  ASSERT_TRUE(onScreen(first, screen::kLogin) && onScreen(second, screen::kLogin));
  ASSERT_TRUE(registers(first, "carla", "primapw"));
  ASSERT_TRUE(registers(second, "carla", "secondapw"));
  ASSERT_TRUE(pumpUntil([&] {
    return (first.app->Screen == screen::kMainMenu) + (second.app->Screen == screen::kMainMenu) == 1 &&
           (first.message() + second.message()).find("GIÀ UTILIZZATO") != std::string::npos;
  })) << first.message() << " / " << second.message();
  Player& winner = first.app->Screen == screen::kMainMenu ? first : second;
  Player& loser = &winner == &first ? second : first;
  EXPECT_EQ(loser.message(), "USERNAME GIÀ UTILIZZATO DA UN ALTRO UTENTE");
  EXPECT_EQ(winner.db->user(), "carla");
  EXPECT_EQ(loser.db->user(), "");
  EXPECT_EQ(serviceLogin("carla", &winner == &first ? "primapw" : "secondapw"), "ack");
  EXPECT_EQ(serviceLogin("carla", &winner == &first ? "secondapw" : "primapw"), "wrong_password");
  EXPECT_FALSE(loser.store.has("utente"));
}

TEST_F(AccountServiceTest, ALoggedInPlayerIsRefusedAnotherPlayersCoinsAndEveryPassword) {
  Player& anna = registeredPlayer("a", "anna", "Segreto1");
  Player& bruno = registeredPlayer("b", "bruno", "Segreto2");
  ASSERT_TRUE(anna.profileLoaded() && bruno.profileLoaded());

  anna.db->set("users/bruno/mnt", 99999);
  anna.db->set("users/bruno/password", "presa");
  anna.db->set("users/bruno/msg", "occupato,anna");  // the inbox is open to every player
  std::optional<Snapshot> record, password;
  anna.db->get("users/bruno", [&](const Snapshot& s) { record = s; });
  anna.db->get("users/bruno/password", [&](const Snapshot& s) { password = s; });
  ASSERT_TRUE(pumpUntil([&] { return record && password && anna.db->outstandingRequests() == 0; }));
  EXPECT_EQ(serviceValue("users/bruno/mnt"), 100);
  EXPECT_EQ(serviceLogin("bruno", "Segreto2"), "ack");
  EXPECT_EQ(serviceLogin("bruno", "presa"), "wrong_password");
  // bruno's client took the message and cleared its inbox.
  ASSERT_TRUE(pumpUntil([&] { return bruno.app->ui.consoleView.text().find("occupato,anna") != std::string::npos; }));
  ASSERT_TRUE(pumpUntil([&] { return serviceValue("users/bruno/msg") == ""; }));
  EXPECT_TRUE(record->hasChild("mnt"));
  EXPECT_FALSE(record->hasChild("password"));
  EXPECT_FALSE(password->exists());
  EXPECT_EQ(bruno.field("txtMonete")->text(), "100");
}

TEST_F(AccountServiceTest, TheLoginSurvivesAReconnectionAndARestartOfTheApp) {
  {
    Player& anna = registeredPlayer("telefono", "anna", "Segreto1");
    ASSERT_TRUE(anna.profileLoaded());

    anna.db->dropConnection();  // it reconnects after its backoff and signs the device in again
    pumpFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(pumpUntil([&] { return anna.db->isConnected(); }));
    EXPECT_EQ(anna.db->user(), "anna");
    anna.db->set("users/anna/mnt", 120);
    ASSERT_TRUE(pumpUntil([&] { return anna.db->outstandingRequests() == 0; }));
    EXPECT_EQ(serviceValue("users/anna/mnt"), 120);
    quit(anna);
  }
  EXPECT_EQ(serviceValue("users/anna/oL/t"), 506);

  // The next start on the same device skips the login and loads the profile.
  Player& again = player("telefono");
  ASSERT_TRUE(onScreen(again, screen::kMainMenu));
  ASSERT_TRUE(pumpUntil([&] { return again.profileLoaded(); }));
  EXPECT_EQ(again.db->user(), "anna");
  EXPECT_EQ(again.field("txtMonete")->text(), "120");

  // The same stored name on a device that never logged in is asked to log in again.
  stores_["altro"].set("utente", "anna");
  Player& stranger = player("altro");
  ASSERT_TRUE(pumpUntil([&] { return stranger.message() == "ACCESSO SCADUTO: INSERISCI DI NUOVO USERNAME E PASSWORD"; }))
      << stranger.message();
  EXPECT_EQ(stranger.app->Screen, screen::kLogin);
  EXPECT_FALSE(stranger.store.has("utente"));
}

}  // namespace
}  // namespace tarvola
