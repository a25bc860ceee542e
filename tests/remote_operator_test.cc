// An operator's connection (RemoteDatabaseOptions::operatorCredential) against a real tarvola-db
// with an operator credential: it reads and writes what only operators may, earns the right again
// on the session after a lost connection, and a wrong credential is refused with a console line
// while the session goes on as an ordinary device's.
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/remote_database.h"
#include "server/testing/server_process.h"

namespace tarvola {
namespace {

using server::testing::ServerProcess;
using server::testing::TempDir;

constexpr const char* kCredenziale = "chiave-operatore-di-prova";

class RemoteOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string key = folder_.path() + "/operator.key";
    std::ofstream(key) << kCredenziale << "\n";
    service_ = std::make_unique<ServerProcess>(folder_.path() + "/data", std::vector<std::string>{"--operator-key-file", key});
  }

  struct Connessione {
    Connessione(SystemClock& clock, uint16_t port, const std::string& credential) : loop(clock) {
      RemoteDatabaseOptions o;
      o.url = "ws://127.0.0.1:" + std::to_string(port) + "/";
      o.operatorCredential = credential;
      o.backoffMinMs = 20;
      o.backoffMaxMs = 100;
      db = std::make_unique<RemoteDatabase>(loop, o);
      db->setConsoleSink([this](std::string_view line) { console.emplace_back(line); });
      bool done = false;
      db->signInAnonymously([&done](bool) { done = true; });
      EXPECT_TRUE(loop.runUntil([&] { return done && db->isConnected(); }, std::chrono::seconds(10)));
    }
    // Everything issued so far answered.
    void settle() {
      std::optional<bool> pong;
      db->ping([&pong](bool ok) { pong = ok; });
      EXPECT_TRUE(loop.runUntil([&] { return pong.has_value() && db->outstandingRequests() == 0; },
                                std::chrono::seconds(10)));
    }
    Json read(const std::string& path) {
      std::optional<Json> value;
      db->get(path, [&value](const Snapshot& s) { value = s.exists() ? s.toJson() : Json(nullptr); });
      EXPECT_TRUE(loop.runUntil([&] { return value.has_value(); }, std::chrono::seconds(10)));
      return value.value_or(Json("no answer"));
    }
    bool logged(const std::string& text) const {
      for (const auto& line : console) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    }
    EventLoop loop;
    std::unique_ptr<RemoteDatabase> db;
    std::vector<std::string> console;
  };

  SystemClock clock_;
  TempDir folder_;
  std::unique_ptr<ServerProcess> service_;
};

TEST_F(RemoteOperatorTest, TheRightIsEarnedOnEverySessionAndAWrongCredentialOnlyLosesIt) {
  Connessione op(clock_, service_->port(), kCredenziale);
  op.db->set("riservato/nota", "prima");
  op.settle();
  EXPECT_FALSE(op.logged("refused")) << op.console.front();
  EXPECT_EQ(op.read("riservato/nota"), "prima");

  // After a lost connection the new session is an operator's again before anything is replayed.
  op.db->dropConnection();
  op.db->set("riservato/nota", "dopo");
  ASSERT_TRUE(op.loop.runUntil([&] { return op.db->isConnected(); }, std::chrono::seconds(10)));
  op.settle();
  EXPECT_FALSE(op.logged("refused"));
  EXPECT_EQ(op.read("riservato/nota"), "dopo");

  struct Caso {
    const char* credential;
    const char* console;  // the line it writes ("" none)
  } casi[] = {{"", ""}, {"sbagliata", "operator credential refused"}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string("credential \"") + c.credential + "\"");
    Connessione altra(clock_, service_->port(), c.credential);
    EXPECT_EQ(altra.read("riservato/nota"), nullptr);
    EXPECT_TRUE(altra.logged("read refused"));
    if (*c.console) {
      EXPECT_TRUE(altra.logged(c.console));
    }
    // The session goes on as an ordinary signed-in device's: users/ is readable by every device.
    altra.db->set("users/nessuno/mnt", 1);
    altra.settle();
    EXPECT_TRUE(altra.logged("write refused"));
  }
  EXPECT_EQ(op.read("riservato/nota"), "dopo");
}

}  // namespace
}  // namespace tarvola
