// A player's dealt cards against a real tarvola-db with the built-in rules: every member of a table
// receives its own hand and nobody else's, in the first value and in every delta, while the deal
// (the host's, and a member's re-deal) still writes every hand in one update.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/testing/room_fixtures.h"
#include "server/testing/server_process.h"
#include "server/testing/test_client.h"

namespace tarvola::server::testing {
namespace {

using Json = nlohmann::json;

const std::vector<std::string> kPlayers = {"anna", "bruno", "carla", "dario", "elena"};

// A deal's one update: a different hand for each player, the monte and the trump card.
Json deal(int round) {
  Json values = {{"stato", "call"}, {"trf", "3c"}, {"tPt", "n"}, {"Ch", ""}, {"dM", "anna"}, {"monte", {"1b", "2b"}}};
  for (size_t i = 0; i < kPlayers.size(); ++i) {
    values["pls/" + kPlayers[i] + "/cMan"] = {std::to_string((i + round) % 10) + "s", std::to_string(i) + "d"};
  }
  return values;
}

// The relative paths a frame carries: a value's leaves, or a delta's changed paths with their leaves.
void paths(const Json& v, const std::string& at, std::vector<std::string>& out) {
  out.push_back(at);
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) paths(it.value(), at.empty() ? it.key() : at + "/" + it.key(), out);
  }
}
std::vector<std::string> pathsOf(const Json& frame) {
  std::vector<std::string> out;
  if (frame["op"] == "value") paths(frame["value"], "", out);
  if (frame["op"] == "delta") {
    for (const Json& change : frame["changes"]) paths(change[1], change[0].get<std::string>(), out);
  }
  return out;
}

// A delta's change written into a copy, as a client applies it (arrays stay arrays here).
void apply(Json& copy, const std::string& at, const Json& value) {
  const Json::json_pointer p("/" + at);
  if (!value.is_null()) {
    copy[p] = value;
  } else if (copy.contains(p)) {
    Json& parent = copy[p.parent_pointer()];
    if (parent.is_object()) parent.erase(p.back());
    else parent.erase(static_cast<size_t>(std::stoul(p.back())));
  }
}

class PrivateHandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(dir_.path() + "/data");  // the built-in rules
    for (const std::string& name : kPlayers) {
      auto c = std::make_unique<TestClient>(server_->port());
      c->helloAndSignIn();
      Json registered = c->request({{"op", "create"}, {"path", "users/" + name}, {"value", {{"password", "pw"}}}});
      ASSERT_EQ(registered.value("user", ""), name) << registered.dump();
      clients_[name] = std::move(c);
    }
    Json room = {{"stato", "start"}, {"id", 7}, {"pub", 1}, {"mod", 1}, {"max", 8}, {"pst", 1}, {"m", ""},
                 {"ord", kPlayers}, {"pls", Json::object()}};
    for (const std::string& name : kPlayers) room["pls"][name] = roomEntry(name == "anna" ? "si" : "no");
    ASSERT_EQ(as("anna").request({{"op", "set"}, {"path", "stanza/anna"}, {"value", room}})["op"], "ack");
  }
  TestClient& as(const std::string& name) { return *clients_.at(name); }

  // Every frame a member received so far carries its own hand only.
  void expectOnlyOwnHand(const std::string& name, const std::vector<Json>& frames) {
    for (const Json& frame : frames) {
      for (const std::string& p : pathsOf(frame)) {
        if (p.size() > 5 && p.rfind("/cMan") == p.size() - 5) {
          EXPECT_EQ(p, "pls/" + name + "/cMan") << name << " received " << frame.dump();
        }
      }
    }
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  std::map<std::string, std::unique_ptr<TestClient>> clients_;
};

TEST_F(PrivateHandsTest, EveryMemberReceivesItsOwnHandAndNoOther) {
  // Dealt before anybody listens: the first value.
  ASSERT_EQ(as("anna").request({{"op", "update"}, {"path", "stanza/anna"}, {"values", deal(0)}})["op"], "ack");
  std::map<std::string, std::vector<Json>> frames;
  for (const std::string& name : kPlayers) {
    TestClient& c = as(name);
    ASSERT_EQ(c.request({{"op", "listen"}, {"sub", 1}, {"path", "stanza/anna"}})["op"], "ack");
    for (const Json& e : c.events()) frames[name].push_back(e);
    c.events().clear();
    ASSERT_FALSE(frames[name].empty());
    const Json& first = frames[name].front();
    ASSERT_EQ(first["op"], "value");
    EXPECT_EQ(first["value"]["pls"][name]["cMan"], deal(0)["pls/" + name + "/cMan"]) << name;
    EXPECT_EQ(first["value"]["monte"], Json({"1b", "2b"}));
  }
  // Then a turn, a member's re-deal (the last passer at three deals too) and a removal of the
  // hands, each a delta on every member's subscription.
  ASSERT_EQ(as("anna").request({{"op", "update"}, {"path", "stanza/anna"}, {"values", {{"dM", "bruno"}}}})["op"], "ack");
  ASSERT_EQ(as("carla").request({{"op", "update"}, {"path", "stanza/anna"}, {"values", deal(1)}})["op"], "ack");
  Json removals = {{"stato", "stPt"}};
  for (const std::string& name : kPlayers) removals["pls/" + name + "/cMan"] = nullptr;
  ASSERT_EQ(as("dario").request({{"op", "update"}, {"path", "stanza/anna"}, {"values", removals}})["op"], "ack");
  // A marker write after them all, so that every earlier frame has arrived when its delta does.
  ASSERT_EQ(as("anna").request({{"op", "set"}, {"path", "stanza/anna/m"}, {"value", "fine"}})["op"], "ack");

  for (const std::string& name : kPlayers) {
    TestClient& c = as(name);
    Json copy = frames[name].front()["value"];
    int deltas = 0;
    bool marker = false;
    std::vector<Json> hands;  // the member's hand after each delta
    while (!marker) {
      std::optional<Json> e = c.next();
      ASSERT_TRUE(e) << name << " waited in vain for its deltas";
      if ((*e)["op"] != "delta") continue;
      frames[name].push_back(*e);
      ++deltas;
      for (const Json& change : (*e)["changes"]) {
        if (change[0] == "m") marker = true;
        apply(copy, change[0].get<std::string>(), change[1]);
      }
      hands.push_back(copy["pls"][name].value("cMan", Json()));
    }
    // The turn, the re-deal (as the member's own new hand), the removal, the marker.
    ASSERT_EQ(deltas, 4) << name;
    EXPECT_EQ(hands[1], deal(1)["pls/" + name + "/cMan"]) << name;
    EXPECT_TRUE(hands[2].is_null()) << name;
    expectOnlyOwnHand(name, frames[name]);
  }

  // A get of the whole room shows the reader's own entry with its hand gone, and the others' entries
  // without any hand; an operator-free read of another's hand is empty.
  Json room = as("bruno").request({{"op", "get"}, {"path", "stanza/anna"}})["value"];
  EXPECT_EQ(room["stato"], "stPt");
  for (const std::string& name : kPlayers) EXPECT_FALSE(room["pls"][name].contains("cMan")) << name;
  ASSERT_EQ(as("anna").request({{"op", "update"}, {"path", "stanza/anna"}, {"values", deal(2)}})["op"], "ack");
  EXPECT_TRUE(as("bruno").request({{"op", "get"}, {"path", "stanza/anna/pls/anna/cMan"}})["value"].is_null());
  EXPECT_EQ(as("bruno").request({{"op", "get"}, {"path", "stanza/anna/pls/bruno/cMan"}})["value"],
            deal(2)["pls/bruno/cMan"]);
}

}  // namespace
}  // namespace tarvola::server::testing
