// The rankings once against a real tarvola-db (its built-in rules and its default ordered index of
// classifica by v), over real sockets on loopback and in real time: 350 users' entries, a player
// who registers on the screens and publishes her own, the screen with its 300 rows, the medals
// and her place; and the wheel's free spin, checked and written by the web side's clock.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/protocol_client.h"
#include "server/testing/server_process.h"
#include "headless/service_player.h"
#include "ui/list_host.h"

namespace tarvola {
namespace {

using server::testing::ServerProcess;
using server::testing::TempDir;
using testing::ServicePlayer;

constexpr const char* kOperatorKey = "chiave-della-prova-classifica";

class ProgressServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string key = folder_.path() + "/operator.key";
    std::ofstream(key) << kOperatorKey;
    service_ = std::make_unique<ServerProcess>(folder_.path() + "/db", std::vector<std::string>{"--operator-key-file", key});
  }
  ServicePlayer& player(const std::string& name) {
    const std::string folder = folder_.path() + "/" + name;
    std::filesystem::create_directories(folder);
    players_.push_back(std::make_unique<ServicePlayer>(clock_, service_->port(), folder, stores_[name]));
    ServicePlayer& p = *players_.back();
    EXPECT_TRUE(pumpUntil([&] { return p.app->Screen == screen::kLogin; }));
    EXPECT_TRUE(p.tap("cmdRegistrazione") && p.type("txtUtente", name) && p.type("txtPassword", "Segreto1") &&
                p.type("txtMail", name + "@posta.it") && p.tap("cmdRegistrati"));
    EXPECT_TRUE(pumpUntil([&] { return p.app->Screen == screen::kMainMenu && p.profileLoaded(); })) << name;
    return p;
  }
  bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return testing::pumpUntil(players_, pred, limit);
  }
  // 350 users' entries u000 .. u349, respect 3490 down to 0, written by an operator in one update.
  void seedRanking() {
    net::ProtocolClient admin(std::chrono::seconds(10));
    std::string error;
    auto url = net::parseWebSocketUrl("ws://127.0.0.1:" + std::to_string(service_->port()) + "/", &error);
    ASSERT_TRUE(url && admin.connect(*url, &error)) << error;
    ASSERT_TRUE(admin.request({{"op", "hello"}, {"v", 1}}));
    ASSERT_TRUE(admin.request({{"op", "signIn"}}));
    auto op = admin.request({{"op", "operator"}, {"credential", kOperatorKey}});
    ASSERT_TRUE(op && (*op)["op"] == "ack") << (op ? op->dump() : admin.failure().message);
    nlohmann::json values = nlohmann::json::object();
    for (int i = 0; i < 350; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "u%03d", i);
      values[std::string(name) + "/v"] = -((349 - i) * 10);
    }
    auto ack = admin.request({{"op", "update"}, {"path", "classifica"}, {"values", values}});
    ASSERT_TRUE(ack && (*ack)["op"] == "ack") << (ack ? ack->dump() : admin.failure().message);
  }
  static std::vector<DisplayObject*> rows(ServicePlayer& p) {
    std::vector<DisplayObject*> out;
    auto* list = dynamic_cast<ui::ListHost*>(p.app->find("scrollerClassifica"));
    if (!list) return out;
    for (const DisplayPtr& child : list->content().children())
      if (child->name == "elClass") out.push_back(child.get());
    return out;
  }
  static std::string text(DisplayObject* row, std::string_view name) {
    auto* f = row ? dynamic_cast<TextField*>(row->getChildByName(name)) : nullptr;
    return f ? f->text() : "<missing>";
  }

  SystemClock clock_;
  TempDir folder_;
  std::unique_ptr<ServerProcess> service_;
  std::map<std::string, MemoryLocalStore> stores_;
  std::vector<std::unique_ptr<ServicePlayer>> players_;
};

TEST_F(ProgressServiceTest, TheRankingsAndAFreeSpinOnTheRealService) {
  seedRanking();
  ServicePlayer& anna = player("anna");
  // Her own entry, as her hand end publishes it: between u099 (2500) and u100 (2490).
  anna.app->db.update("classifica", {{"/anna/v", -2495}});
  ASSERT_TRUE(anna.tap("cmdClassifica"));
  ASSERT_TRUE(pumpUntil([&] { return rows(anna).size() == 300; }));
  const std::vector<DisplayObject*> r = rows(anna);
  EXPECT_EQ(text(r[0], "txtUtente"), "U000");
  EXPECT_EQ(text(r[0], "txtPt"), "3490");
  EXPECT_TRUE(r[0]->getChildByName("_primo")->visible);
  EXPECT_TRUE(r[1]->getChildByName("_secondo")->visible);
  EXPECT_TRUE(r[2]->getChildByName("_terzo")->visible);
  EXPECT_EQ(text(r[3], "txtPos"), "4");
  EXPECT_EQ(text(r[100], "txtUtente"), "ANNA");
  EXPECT_EQ(text(r[299], "txtUtente"), "U298");
  EXPECT_EQ(text(anna.app->find("elTuoPunteggio"), "txtPos"), "101");
  EXPECT_EQ(text(anna.app->find("elTuoPunteggio"), "txtPt"), "2495");
  ASSERT_TRUE(anna.tap("cmdIndietro"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->Screen == screen::kMainMenu; }));
  EXPECT_FALSE(anna.app->progress().classificaAttiva());

  // The wheel: the web side's tempo.php is the clock of the check and of the record's last spin.
  ASSERT_TRUE(anna.tap("cmdMonete"));
  ASSERT_TRUE(pumpUntil([&] { return anna.app->progress().oraServerOra().has_value(); }));
  const int coins = anna.app->accounts().profile.monete;
  ASSERT_TRUE(anna.tap("cmdGira"));
  // The record's last spin may still be on its way: the spin then goes once it is in.
  ASSERT_TRUE(pumpUntil([&] { return anna.app->progress().inGiro(); }));
  ASSERT_TRUE(pumpUntil([&] { return !anna.app->progress().inGiro(); }, std::chrono::seconds(15)));
  EXPECT_GT(anna.app->accounts().profile.monete, coins);
  int64_t ultima = 0;
  anna.app->db.get("users/anna/ultimaGirata", [&](const Snapshot& s) { ultima = s.asInt(); });
  ASSERT_TRUE(pumpUntil([&] { return ultima != 0; }));
  const int64_t now = clock_.nowMs() / 1000;
  EXPECT_NEAR(double(ultima), double(now), 30);
}

}  // namespace
}  // namespace tarvola
