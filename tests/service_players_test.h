#pragma once
// The fixture of the tests that run whole Apps against one real tarvola-db (its built-in rules) on
// loopback: players registered through the screens, each on a device of its own, and the pumps.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/server_process.h"
#include "headless/service_player.h"

namespace tarvola::testing {

class ServicePlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<server::testing::ServerProcess>(folder_.path() + "/db", std::vector<std::string>{});
  }

  // A player who registers name on the screens, on a device of its own, and reaches the loaded
  // main menu; its presence time is written as on returning to the foreground.
  ServicePlayer& player(const std::string& name, AppSettings settings = {}) {
    const std::string folder = folder_.path() + "/" + name;
    std::filesystem::create_directories(folder);
    players_.push_back(std::make_unique<ServicePlayer>(clock_, service_->port(), folder, stores_[name], std::move(settings)));
    ServicePlayer& p = *players_.back();
    EXPECT_TRUE(pumpUntil([&] { return p.app->Screen == screen::kLogin; }));
    EXPECT_TRUE(p.tap("cmdRegistrazione") && p.type("txtUtente", name) && p.type("txtPassword", "Segreto1") &&
                p.type("txtMail", name + "@posta.it") && p.tap("cmdRegistrati"));
    EXPECT_TRUE(pumpUntil([&] { return p.app->Screen == screen::kMainMenu && p.profileLoaded(); })) << name;
    p.app->activateListener();
    return p;
  }

  bool pumpUntil(const std::function<bool()>& pred) { return pumpUntil(pred, limite_); }
  bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    return testing::pumpUntil(players_, pred, limit);
  }
  void pumpFor(std::chrono::milliseconds time) { testing::pumpFor(players_, time); }

  // How long a wait may last before the test fails: a guard against a hang, never a measurement.
  std::chrono::milliseconds limite_ = std::chrono::seconds(20);
  SystemClock clock_;
  server::testing::TempDir folder_;
  std::unique_ptr<server::testing::ServerProcess> service_;
  std::map<std::string, MemoryLocalStore> stores_;
  std::vector<std::unique_ptr<ServicePlayer>> players_;
};

}  // namespace tarvola::testing
