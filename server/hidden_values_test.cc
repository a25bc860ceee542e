// Probes of values the access rules hide, against a real tarvola-db with its built-in access rules:
// a reader with no right to the stored passwords asks everything a frame can ask about them (reads,
// ordered queries with every window size, its own password moved between theirs, writes and
// creates at their place, a login) on two services that differ only in those passwords. Every
// answer must be the same on both, and no frame may carry a password.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "server/testing/server_process.h"
#include "server/testing/test_client.h"

namespace tarvola::server::testing {
namespace {

using Json = nlohmann::json;

struct Probe {
  const char* name;
  Json frame;
  bool byOperator = false;  // sent by the operator; the reader then only collects its events
};

const std::vector<Probe>& probes() {
  static const std::vector<Probe> all = {
      {"get the records", {{"op", "get"}, {"path", "users"}}},
      {"get a password", {{"op", "get"}, {"path", "users/anna/password"}}},
      {"listen to the records", {{"op", "listen"}, {"sub", 1}, {"path", "users"}}},
      {"query by password, limit 1", {{"op", "query"}, {"sub", 2}, {"path", "users"}, {"orderBy", "password"}, {"limit", 1}}},
      {"query by password, limit 2", {{"op", "query"}, {"sub", 3}, {"path", "users"}, {"orderBy", "password"}, {"limit", 2}}},
      {"query by password, limit 10", {{"op", "query"}, {"sub", 4}, {"path", "users"}, {"orderBy", "password"}, {"limit", 10}}},
      {"query by a visible value", {{"op", "query"}, {"sub", 5}, {"path", "users"}, {"orderBy", "soldi"}, {"limit", 2}}},
      {"query the children of a record", {{"op", "query"}, {"sub", 6}, {"path", "users/anna"}, {"orderBy", "x"}, {"limit", 1}}},
      {"query under a password", {{"op", "query"}, {"sub", 7}, {"path", "users/anna/password"}, {"orderBy", "x"}, {"limit", 1}}},
      {"own password below all", {{"op", "set"}, {"path", "users/mallory/password"}, {"value", "0"}}},
      {"own password between", {{"op", "set"}, {"path", "users/mallory/password"}, {"value", "m"}}},
      {"own password above all", {{"op", "set"}, {"path", "users/mallory/password"}, {"value", "~"}}},
      {"own record gets a visible value", {{"op", "update"}, {"path", "users/mallory"}, {"values", {{"password", "b"}, {"soldi", 1}}}}},
      {"a hidden value changes", {{"op", "set"}, {"path", "users/bruno/password"}, {"value", "k"}}, true},
      {"a record with a hidden value comes", {{"op", "set"}, {"path", "users/dario"}, {"value", {{"password", "c"}}}}, true},
      {"set a password to what it may be", {{"op", "set"}, {"path", "users/anna/password"}, {"value", "a1"}}},
      {"set a password to something else", {{"op", "set"}, {"path", "users/anna/password"}, {"value", "zz"}}},
      {"remove a password", {{"op", "remove"}, {"path", "users/anna/password"}}},
      {"update a password", {{"op", "update"}, {"path", "users/anna"}, {"values", {{"password", "a1"}}}}},
      {"create at a password", {{"op", "create"}, {"path", "users/anna/password"}, {"value", "a1"}}},
      {"create at a record", {{"op", "create"}, {"path", "users/anna"}, {"value", {{"password", "a1"}}}}},
      {"register on a password", {{"op", "onDisconnectSet"}, {"path", "users/anna/password"}, {"value", "a1"}}},
      {"log in with a guess", {{"op", "login"}, {"user", "anna"}, {"password", "a1-nope"}}},
      {"end the subscriptions", {{"op", "unlisten"}, {"sub", 4}}},
  };
  return all;
}

// The reader's frames for every probe, on a service whose passwords are anna's, bruno's, carla's.
std::vector<Json> probeService(const std::string& dir, const std::vector<std::string>& passwords) {
  const std::string keyPath = dir + "/operator.key";
  std::ofstream(keyPath) << "chiave-delle-prove\n";
  ServerProcess server(dir + "/data", {"--operator-key-file", keyPath});
  TestClient op(server.port());
  op.helloAndSignIn();
  EXPECT_EQ(op.request({{"op", "operator"}, {"credential", "chiave-delle-prove"}})["op"], "ack");
  Json users = {{"anna", {{"password", passwords[0]}, {"soldi", 5}}},
                {"bruno", {{"password", passwords[1]}, {"soldi", 3}}},
                {"carla", {{"password", passwords[2]}, {"soldi", 4}, {"x", 1}}}};
  EXPECT_EQ(op.request({{"op", "set"}, {"path", "users"}, {"value", users}})["op"], "ack");

  TestClient reader(server.port());
  reader.helloAndSignIn();
  EXPECT_EQ(reader.request({{"op", "create"}, {"path", "users/mallory"}, {"value", {{"password", "p"}}}})["user"], "mallory");
  std::vector<Json> seen;
  for (const Probe& probe : probes()) {
    reader.events().clear();
    Json frames = Json::array();
    if (probe.byOperator) {
      EXPECT_EQ(op.request(probe.frame)["op"], "ack") << probe.name;
      // The operator's ack left after the events its write caused; a ping of the reader's then
      // comes after the reader's own.
      reader.request({{"op", "ping"}});
    } else {
      frames.push_back(reader.request(probe.frame));
    }
    for (Json& event : reader.events()) frames.push_back(std::move(event));
    for (Json& frame : frames) frame.erase("time");
    seen.push_back(std::move(frames));
  }
  return seen;
}

TEST(HiddenValuesTest, AReaderLearnsNothingOfValuesItMayNotRead) {
  TempDir one, other;
  // The same passwords in opposite orders, and one equal to what the probes write.
  const std::vector<std::string> first = {"a1", "m5", "z9"}, second = {"z9", "m5", "a2"};
  const std::vector<Json> a = probeService(one.path(), first);
  const std::vector<Json> b = probeService(other.path(), second);
  ASSERT_EQ(a.size(), probes().size());
  ASSERT_EQ(b.size(), probes().size());
  for (size_t i = 0; i < probes().size(); ++i) {
    SCOPED_TRACE(probes()[i].name);
    EXPECT_EQ(a[i], b[i]);
    for (const auto& password : {"a1", "m5", "z9", "a2", "k", "c"}) {
      EXPECT_EQ(a[i].dump().find("\"" + std::string(password) + "\""), std::string::npos) << a[i].dump();
    }
  }
  // The probes did reach the rows: the visible order still works.
  EXPECT_EQ(a[6][1]["added"], Json::parse(R"([["bruno",{"soldi":3}],["carla",{"soldi":4,"x":1}]])")) << a[6].dump();
}

}  // namespace
}  // namespace tarvola::server::testing
