// The built-in access rules of rooms and venues against a real tarvola-db: who may write what in
// stanza/<host> and pub/<host>, as a table of writes by a stranger, a member and the host; and the
// inbox users/<name>/msg, whose every message names its writer as its sender.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/testing/room_fixtures.h"
#include "server/testing/server_process.h"
#include "server/testing/test_client.h"

namespace tarvola::server::testing {
namespace {

using Json = nlohmann::json;

// The values index clients_, which has three slots: a part added here needs a slot there and a
// turn in SetUpTestSuite.
enum class Who { Stranger, Member, Host };

// The account each part registers, which is what makes it host, member or stranger: anna is the
// key of the seeded room, bruno is under its pls, and carla is in neither.
const char* nameOf(Who who) { return who == Who::Host ? "anna" : who == Who::Member ? "bruno" : "carla"; }

// anna's room with bruno in it, listed as a public venue.
Json room() {
  // The table leans on what is here and on what is missing: stato is attesa and pls/carla is
  // absent, so the conditional join applies; init is absent, so the host's start condition of null
  // holds.
  return {{"stato", "attesa"}, {"pub", 2}, {"mod", 1}, {"max", 8}, {"pst", 1}, {"m", ""},
          {"pls", {{"anna", roomEntry("si")}, {"bruno", roomEntry("no")}}},
          {"ptCum", {{"anna", {{"ptg", "0"}}}, {"bruno", {{"ptg", "0"}}}}}};
}
const Json kVenue = {{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 2}};

// One write, tried alone on a freshly seeded tree, so no row depends on those before it and rows
// can be added or moved freely.
struct WriteCase {
  const char* name;
  Who who;
  const char* op;  // set, remove, update (value: relative path -> value), updateIf (value: conditions, values)
  const char* path;
  // Null for remove, which sends no value; for updateIf an object that holds both "conditions" and
  // "values" and goes into the frame as it is.
  Json value;
  // False expects permission_denied and an untouched tree. True expects an ack and a tree that
  // differs from the seed, so an allowed row must write at least one value that room() or kVenue
  // does not already have.
  bool allowed;
};

const WriteCase kCases[] = {
    // A stranger joins, and does nothing else.
    {"stranger joins with its fresh entry", Who::Stranger, "update", "stanza/anna",
     {{"pls/carla", roomEntry("no")}, {"ptCum/carla", {{"ptg", "0"}}}}, true},
    {"stranger joins through a conditional update", Who::Stranger, "updateIf", "stanza/anna",
     {{"conditions", {{"stato", "attesa"}, {"pls/carla", nullptr}}}, {"values", {{"pls/carla", roomEntry("no")}}}}, true},
    {"stranger joins and sets the state", Who::Stranger, "update", "stanza/anna",
     {{"pls/carla", roomEntry("no")}, {"stato", "pronto"}}, false},
    {"stranger writes points without joining", Who::Stranger, "set", "stanza/anna/ptCum/carla/ptg", 50, false},
    {"stranger joins a room that is not there", Who::Stranger, "update", "stanza/dario",
     {{"pls/carla", roomEntry("no")}}, false},
    {"stranger adds another's entry", Who::Stranger, "set", "stanza/anna/pls/elena", roomEntry("no"), false},
    {"stranger rewrites the settings", Who::Stranger, "set", "stanza/anna/pst", 50, false},
    {"stranger rewrites a member's coins", Who::Stranger, "set", "stanza/anna/pls/bruno/mnt", 0, false},
    {"stranger rewrites a member's ready flag", Who::Stranger, "set", "stanza/anna/pls/bruno/pnt", "si", false},
    {"stranger writes the state", Who::Stranger, "set", "stanza/anna/stato", "pronto", false},
    {"stranger deletes the room", Who::Stranger, "remove", "stanza/anna", nullptr, false},
    {"stranger creates a room of another", Who::Stranger, "set", "stanza/dario", room(), false},
    {"stranger writes in a conditional update", Who::Stranger, "updateIf", "stanza/anna",
     {{"conditions", {{"stato", "attesa"}}}, {"values", {{"stato", "pronto"}}}}, false},
    {"stranger rewrites the venue", Who::Stranger, "set", "pub/anna/pst", 50, false},
    {"stranger writes the venue's players", Who::Stranger, "set", "pub/anna/g", 9, false},
    {"stranger removes a venue it finds stale", Who::Stranger, "remove", "pub/anna", nullptr, true},
    // A member plays its part.
    {"member toggles ready", Who::Member, "update", "stanza/anna", {{"/stato", "pronto"}, {"/pls/bruno/pnt", "si"}},
     true},
    {"member touches its entry", Who::Member, "set", "stanza/anna/pls/bruno/msg", " ", true},
    {"member touches another's entry", Who::Member, "set", "stanza/anna/pls/anna/msg", " ", false},
    {"member writes the chat line", Who::Member, "set", "stanza/anna/m", "bruno$$ciao", true},
    {"member closes a trick", Who::Member, "update", "stanza/anna",
     {{"stato", "chEnd"}, {"init", "n"}, {"pls/anna/cG", ""}, {"pls/anna/cPrs", {"", "9c"}}}, true},
    {"member settles an abandon", Who::Member, "update", "stanza/anna",
     {{"pls/anna/mnt", 90}, {"ptCum/anna/ptg", -3}, {"pub", 2}}, true},
    {"member changes the stake", Who::Member, "set", "stanza/anna/pst", 5, false},
    {"member changes the mode", Who::Member, "set", "stanza/anna/mod", 2, false},
    {"member changes the maximum", Who::Member, "set", "stanza/anna/max", 3, false},
    {"member writes the game id", Who::Member, "set", "stanza/anna/id", 7, false},
    {"member writes the seating", Who::Member, "set", "stanza/anna/ord", {"bruno", "anna"}, false},
    {"member leaves", Who::Member, "remove", "stanza/anna/pls/bruno", nullptr, true},
    {"member deletes the room", Who::Member, "remove", "stanza/anna", nullptr, false},
    {"member counts the venue's players", Who::Member, "set", "pub/anna/g", 3, true},
    {"member rewrites the venue", Who::Member, "set", "pub/anna/mod", 2, false},
    // The host runs the room.
    {"host changes the settings and resets the flags", Who::Host, "update", "stanza/anna",
     {{"mod", 2}, {"pst", 5}, {"max", 6}, {"pls/bruno/pnt", "no"}}, true},
    {"host starts a game", Who::Host, "updateIf", "stanza/anna",
     {{"conditions", {{"init", nullptr}}},
      {"values", {{"stato", "start"}, {"id", 7}, {"init", "s"}, {"pub", 1}, {"ord", {"anna", "bruno"}}}}}, true},
    {"host expels a member", Who::Host, "set", "stanza/anna/pls/bruno/del", "si", true},
    {"host removes an expelled entry", Who::Host, "remove", "stanza/anna/pls/bruno", nullptr, true},
    {"host removes the room", Who::Host, "remove", "stanza/anna", nullptr, true},
    {"host rewrites the venue", Who::Host, "set", "pub/anna", {{"pst", 5}, {"mod", 2}, {"max", 6}, {"g", 2}}, true},
    {"host writes into another host's room", Who::Host, "set", "stanza/bruno/stato", "attesa", false},
};

// One service and three signed-in connections serve the whole suite; what keeps the cases apart is
// seed(), not a restart.
class RoomAccessRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    server_ = new ServerProcess(dir_->path() + "/data");  // the built-in rules
    for (Who who : {Who::Host, Who::Member, Who::Stranger}) {
      auto& c = clients_[static_cast<int>(who)];
      c = new TestClient(server_->port());
      c->helloAndSignIn();
      // Creating users/<name> with a password registers the account and binds this connection to
      // it. A device that has only signed in has no user name for the rules to compare with a
      // path.
      Json registered = c->request(
          {{"op", "create"}, {"path", std::string("users/") + nameOf(who)}, {"value", {{"password", "pw"}}}});
      ASSERT_EQ(registered.value("user", ""), nameOf(who)) << registered.dump();
    }
  }
  static void TearDownTestSuite() {
    // Connections go first, then the process, then the directory it writes in. The comma ties the
    // null assignment to the delete, so both are the loop's body.
    for (auto*& c : clients_) delete c, c = nullptr;
    delete server_;
    delete dir_;
  }
  static TestClient& as(Who who) { return *clients_[static_cast<int>(who)]; }

  // The room and the venue as every case starts from them, written by the host.
  void seed() {
    // A case may have left the room or the venue changed or gone. The removes must be acknowledged
    // even when nothing is there, as before the first case and after the row that deletes the
    // room.
    TestClient& host = as(Who::Host);
    for (const char* path : {"stanza/anna", "pub/anna"}) {
      ASSERT_EQ(host.request({{"op", "remove"}, {"path", path}})["op"], "ack");
    }
    ASSERT_EQ(host.request({{"op", "set"}, {"path", "stanza/anna"}, {"value", room()}})["op"], "ack");
    ASSERT_EQ(host.request({{"op", "set"}, {"path", "pub/anna"}, {"value", kVenue}})["op"], "ack");
  }
  // Reads the two top-level nodes whole rather than the path of the case, so a refused write that
  // landed elsewhere, such as in stanza/dario, shows up too.
  Json tree() {
    return {{"stanza", as(Who::Host).request({{"op", "get"}, {"path", "stanza"}})["value"]},
            {"pub", as(Who::Host).request({{"op", "get"}, {"path", "pub"}})["value"]}};
  }

  static TempDir* dir_;
  static ServerProcess* server_;
  static TestClient* clients_[3];
};

TempDir* RoomAccessRulesTest::dir_ = nullptr;
ServerProcess* RoomAccessRulesTest::server_ = nullptr;
TestClient* RoomAccessRulesTest::clients_[3] = {};

TEST_F(RoomAccessRulesTest, StrangersMembersAndTheHostWriteWhatTheirPartNeeds) {
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.name);
    seed();
    // Taken after seed(), so the one write between this and the second tree() is the write under
    // test.
    const Json before = tree();
    Json frame = {{"op", c.op}, {"path", c.path}};
    // A remove matches none of these branches and goes out with op and path alone. The keys of an
    // updateIf are merged into the top level of the frame.
    if (std::string(c.op) == "update") frame["values"] = c.value;
    else if (std::string(c.op) == "updateIf") frame.update(c.value);
    else if (std::string(c.op) == "set") frame["value"] = c.value;
    Json reply = as(c.who).request(frame);
    if (c.allowed) {
      EXPECT_EQ(reply["op"], "ack") << reply.dump();
      // The ack of an updateIf has a field that tells whether it was applied, so the ack alone is
      // not taken as proof that the values were written.
      if (std::string(c.op) == "updateIf") {
        EXPECT_EQ(reply["applied"], true) << reply.dump();
      }
      EXPECT_NE(tree(), before) << "nothing written";
    } else {
      // With a default, value() yields "" for a reply without a code, so a write that was let
      // through fails the comparison and prints the reply.
      EXPECT_EQ(reply.value("code", ""), "permission_denied") << reply.dump();
      EXPECT_EQ(tree(), before) << "a refused write changed the tree";
    }
  }
}

// Every kind of message carries its sender in its second field, and only the sender may write it;
// an answer to an ask to play names the room instead, which its writer must be in. The owner
// clears its own inbox.
TEST_F(RoomAccessRulesTest, AnInboxMessageNamesItsWriterAsItsSender) {
  struct Caso {
    std::string name;
    Who who;
    const char* to;
    Json value;
    bool allowed;
  };
  std::vector<Caso> casi;
  for (const char* kind : {"ok", "no", "occupato", "noChiedi", "pienoChiedi", "addamico", "accettato", "eliminato"}) {
    casi.push_back({std::string(kind) + " from its sender", Who::Member, "carla", std::string(kind) + ",bruno", true});
    casi.push_back({std::string(kind) + " naming another sender", Who::Member, "carla", std::string(kind) + ",anna", false});
  }
  const std::vector<Caso> altri = {
      {"an invitation from its sender", Who::Member, "carla", "inv,bruno,12345,anna,no,0", true},
      {"an invitation in another's name", Who::Stranger, "bruno", "inv,anna,12345,anna,no,0", false},
      {"an ask to play from its sender", Who::Stranger, "bruno", "chiedi,carla,12345,100", true},
      {"an ask to play in another's name", Who::Stranger, "bruno", "chiedi,anna,12345,100", false},
      {"the sender in the wrong field", Who::Member, "carla", "bruno,inv,12345", false},
      {"a text that names nobody", Who::Member, "carla", "ciao", false},
      {"a number", Who::Member, "carla", 5, false},
      {"another's inbox cleared", Who::Member, "carla", "", false},
      {"another's inbox removed", Who::Member, "carla", nullptr, false},
      {"the owner clears its inbox", Who::Stranger, "carla", "", true},
      {"a room's answer from its host", Who::Host, "carla", "okChiedi,anna,0", true},
      {"a room's answer from a guest in it", Who::Member, "carla", "okChiedi,anna,0", true},
      {"a room's answer from outside it", Who::Stranger, "bruno", "okChiedi,anna,0", false},
      {"a room's answer naming a room that is not there", Who::Member, "carla", "okChiedi,dario,0", false},
  };
  casi.insert(casi.end(), altri.begin(), altri.end());
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.name);
    seed();
    const std::string path = std::string("users/") + c.to + "/msg";
    const Who owner = std::string(c.to) == "bruno" ? Who::Member : Who::Stranger;
    ASSERT_EQ(as(owner).request({{"op", "set"}, {"path", path}, {"value", "prima"}})["op"], "ack");
    Json frame = {{"op", c.value.is_null() ? "remove" : "set"}, {"path", path}};
    if (!c.value.is_null()) frame["value"] = c.value;
    const Json reply = as(c.who).request(frame);
    const Json now = as(owner).request({{"op", "get"}, {"path", path}})["value"];
    if (c.allowed) {
      EXPECT_EQ(reply["op"], "ack") << reply.dump();
      EXPECT_EQ(now, c.value);
    } else {
      EXPECT_EQ(reply.value("code", ""), "permission_denied") << reply.dump();
      EXPECT_EQ(now, "prima");
    }
  }
}

}  // namespace
}  // namespace tarvola::server::testing
