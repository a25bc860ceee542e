// The in-memory database enforcing an access rules file (docs/access-rules.md) as tarvola-db does: refused writes
// change nothing and reach nobody, the writer's own layer reverts, refused reads answer absent,
// values leave out what the reader may not read, on-disconnect writes run with the rights of the
// connection that registered them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/memory_database.h"

namespace tarvola {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Every access needs a signed-in device; a user record is its owner's, its password nobody's;
// "man" is the operators'; "segreto" nobody reads.
constexpr char kRules[] = R"({
  "version": 1,
  "rules": {
    "":                     {"read": "auth.device != null", "write": "auth.device != null"},
    "users/$name":          {"write": "auth.user == $name"},
    "users/$name/password": {"read": false, "write": false},
    "man":                  {"write": "auth.operator"},
    "segreto":              {"read": false}
  }
})";

// The tree every case starts from, written by the service itself.
const Json& seed() {
  static const Json tree = {
      {"stanza", {{"s1", {{"n", 1}}}}},
      {"users", {{"anna", {{"soldi", 10}, {"password", "x"}}}, {"bruno", {{"soldi", 5}}}}},
      {"man", {{"msg", "ciao"}}},
      {"segreto", {{"k", 7}}},
  };
  return tree;
}

db::AccessRules parseRules(const char* text) {
  std::string error;
  auto rules = db::AccessRules::parseText(text, &error);
  EXPECT_TRUE(rules) << error;
  return rules ? std::move(*rules) : db::AccessRules::allowAll();
}

enum class Who { Anonymous, Device, Anna, Operator };

// One database with the access rules above and clients on one manual clock.
class RulesWorld {
 public:
  struct Client {
    explicit Client(ManualClock& clock) : loop(clock) {}
    EventLoop loop;
    std::unique_ptr<MemoryConnection> db;
    std::vector<std::string> console;
  };

  explicit RulesWorld(const char* rules = kRules) : database_(parseRules(rules)) {
    for (const auto& [key, value] : seed().items()) database_.write(key, value);
  }

  // device: an earlier connection's device id, as a restarted app presents its credential.
  Client& add(Who who, std::string device = "") {
    auto c = std::make_unique<Client>(clock_);
    c->db = database_.connect(c->loop, std::move(device));
    Client* raw = c.get();
    c->db->setConsoleSink([raw](std::string_view line) { raw->console.emplace_back(line); });
    if (who != Who::Anonymous) c->db->signInAnonymously(nullptr);
    if (who == Who::Anna) c->db->setUser("anna");
    if (who == Who::Operator) c->db->setOperator(true);
    clients_.push_back(std::move(c));
    settle();
    return *raw;
  }

  void settle() {
    for (int guard = 0; guard < 100000; ++guard) {
      int ran = 0;
      for (auto& c : clients_) ran += c->loop.runReady();
      if (ran) continue;
      std::optional<int64_t> next;
      for (auto& c : clients_) {
        auto due = c->loop.nextDueMs();
        if (due && (!next || *due < *next)) next = due;
      }
      if (!next) return;
      std::vector<EventLoop*> loops;
      for (auto& c : clients_) loops.push_back(&c->loop);
      advanceLoops(clock_, loops, *next - clock_.uptimeMs());
    }
    ADD_FAILURE() << "the loops never settled";
  }

  Json tree() const { return database_.peek("").toJson(); }
  MemoryDatabase& database() { return database_; }
  void close(Client& c) { c.db.reset(); }

 private:
  ManualClock clock_;
  MemoryDatabase database_;
  std::vector<std::unique_ptr<Client>> clients_;  // destroyed before the database
};

// Records a subscription's values as JSON text.
Database::ValueHandler record(std::vector<std::string>* out) {
  return [out](const Snapshot& s) { out->push_back(s.toJson().dump()); };
}

// --- writes ------------------------------------------------------------------------------------

struct WriteCase {
  const char* name;
  Who who;
  const char* op;  // set, remove, update (value: relative path -> value), create
  const char* path;
  Json value;
  bool allowed;
  // Where the writer's and an observer's subscription look (a readable ancestor of the write).
  const char* watch;
  // What readers see at watch after an allowed write.
  Json after;
  // The write changes nothing the writer may read: its own subscription hears nothing.
  bool hiddenFromWriter = false;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

const WriteCase kWriteCases[] = {
    {"anonymous_set_refused", Who::Anonymous, "set", "stanza/s1/n", 2, false, "stanza", nullptr},
    {"anonymous_create_refused", Who::Anonymous, "create", "stanza/s2", {{"n", 1}}, false, "stanza", nullptr},
    // Refused, not "already there": a create must not tell a stranger what a path holds.
    {"anonymous_create_at_a_taken_path_refused", Who::Anonymous, "create", "stanza/s1", {{"n", 2}}, false, "stanza",
     nullptr},
    {"device_set_allowed", Who::Device, "set", "stanza/s1/n", 2, true, "stanza", {{"s1", {{"n", 2}}}}},
    {"device_create_allowed", Who::Device, "create", "stanza/s2", {{"n", 1}}, true, "stanza",
     {{"s1", {{"n", 1}}}, {"s2", {{"n", 1}}}}},
    {"device_remove_allowed", Who::Device, "remove", "stanza/s1", nullptr, true, "stanza", nullptr},
    {"device_without_user_refused_in_a_user_record", Who::Device, "set", "users/anna/soldi", 20, false, "users",
     nullptr},
    {"own_user_record_allowed", Who::Anna, "set", "users/anna/soldi", 20, true, "users",
     {{"anna", {{"soldi", 20}}}, {"bruno", {{"soldi", 5}}}}},
    {"other_user_record_refused", Who::Anna, "set", "users/bruno/soldi", 0, false, "users", nullptr},
    {"other_user_record_remove_refused", Who::Anna, "remove", "users/bruno", nullptr, false, "users", nullptr},
    {"own_record_update_allowed", Who::Anna, "update", "users/anna", {{"soldi", 20}, {"nome", "Anna"}}, true,
     "users", {{"anna", {{"soldi", 20}, {"nome", "Anna"}}}, {"bruno", {{"soldi", 5}}}}},
    {"update_touching_another_user_refused_whole", Who::Anna, "update", "users",
     {{"anna/soldi", 20}, {"bruno/soldi", 0}}, false, "users", nullptr},
    {"update_with_one_forbidden_key_refused_whole", Who::Anna, "update", "users/anna",
     {{"soldi", 20}, {"nome", "Anna"}, {"password", "y"}}, false, "users", nullptr},
    {"whole_record_replacing_the_password_refused", Who::Anna, "set", "users/anna", {{"soldi", 1}}, false, "users",
     nullptr},
    {"password_remove_refused", Who::Anna, "remove", "users/anna/password", nullptr, false, "users", nullptr,
     /*hiddenFromWriter=*/true},
    {"operator_area_refused_to_a_device", Who::Device, "set", "man/msg", "no", false, "man", nullptr},
    {"operator_area_allowed_to_an_operator", Who::Operator, "set", "man/msg", "si", true, "man", {{"msg", "si"}}},
    // A write that changes nothing the writer can see is accepted without a check: no refusal line.
    {"unchanged_readable_value_accepted_unchecked", Who::Device, "set", "man/msg", "ciao", true, "man",
     {{"msg", "ciao"}}},
    // Where the writer cannot read, writing the exact stored value is judged like any other value:
    // an acknowledgement would tell a stranger the value.
    {"unchanged_unreadable_value_refused", Who::Anonymous, "set", "stanza/s1/n", 1, false, "stanza", nullptr},
    {"hidden_password_written_exactly_refused", Who::Device, "set", "users/anna/password", "x", false, "users", nullptr,
     /*hiddenFromWriter=*/true},
    {"record_written_with_the_hidden_password_exactly_refused", Who::Device, "update", "users/anna",
     {{"password", "x"}}, false, "users", nullptr, /*hiddenFromWriter=*/true},
};

class MemoryAccessRulesWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(MemoryAccessRulesWriteTest, DecidesAsTheServiceDoes) {
  const WriteCase& c = GetParam();
  RulesWorld world;
  RulesWorld::Client& observer = world.add(Who::Device);
  RulesWorld::Client& writer = world.add(c.who);
  std::vector<std::string> observed, own;
  observer.db->subscribe(c.watch, record(&observed));
  writer.db->subscribe(c.watch, record(&own));
  world.settle();
  ASSERT_THAT(observed, SizeIs(1));
  const std::string before = observed.front();
  const Json treeBefore = world.tree();
  observed.clear();
  own.clear();
  writer.console.clear();

  std::optional<bool> created;
  const std::string op = c.op;
  if (op == "set") writer.db->set(c.path, c.value);
  if (op == "remove") writer.db->remove(c.path);
  if (op == "create") writer.db->create(c.path, c.value, [&](bool ok) { created = ok; });
  if (op == "update") {
    PathValues values;
    for (const auto& [rel, value] : c.value.items()) values[rel] = value;
    writer.db->update(c.path, values);
  }
  world.settle();

  if (!c.allowed) {
    EXPECT_EQ(world.tree(), treeBefore) << "a refused write changes nothing anywhere";
    EXPECT_THAT(observed, IsEmpty()) << "nobody else hears of a refused write";
    EXPECT_THAT(writer.console, ElementsAre(HasSubstr("permission_denied"))) << "one console line";
    if (op == "create") {
      EXPECT_EQ(created, false);
      EXPECT_THAT(own, IsEmpty()) << "a create is not optimistic";
    } else if (c.hiddenFromWriter) {
      EXPECT_THAT(own, IsEmpty());
    } else if (c.who != Who::Anonymous) {
      ASSERT_THAT(own, SizeIs(2)) << "the own write shows at once, then reverts";
      EXPECT_NE(own[0], before);
      EXPECT_EQ(own[1], before);
    }
  } else {
    EXPECT_THAT(writer.console, IsEmpty());
    // Readers see the write, without the password they may not read.
    Json seen = observed.empty() ? Json::parse(before) : Json::parse(observed.back());
    EXPECT_EQ(seen, c.after);
    EXPECT_EQ(world.tree() != treeBefore, Json::parse(before) != c.after) << "the shared tree holds the write";
    if (op == "create") {
      EXPECT_EQ(created, true);
    }
    if (c.who != Who::Anonymous && world.tree() != treeBefore) {
      ASSERT_THAT(own, testing::Not(IsEmpty()));
      EXPECT_EQ(Json::parse(own.back()), c.after);
    }
  }
  if (c.who == Who::Anonymous) {
    // The anonymous writer may not read either: its subscription heard one absent value.
    EXPECT_THAT(own, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryAccessRulesWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- reads -------------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  Who who;
  const char* path;
  Json expected;  // what get answers and what the subscription delivers first
  bool refused;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const ReadCase kReadCases[] = {
    {"anonymous_read_refused", Who::Anonymous, "stanza/s1", nullptr, true},
    {"device_read_allowed", Who::Device, "stanza/s1", {{"n", 1}}, false},
    {"read_false_refused_even_to_an_operator", Who::Operator, "segreto", nullptr, true},
    {"unreadable_part_left_out", Who::Anna, "users/anna", {{"soldi", 10}}, false},
    {"unreadable_leaf_refused", Who::Anna, "users/anna/password", nullptr, true},
};

class MemoryAccessRulesReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MemoryAccessRulesReadTest, GetAndSubscribeDecideAsTheServiceDoes) {
  const ReadCase& c = GetParam();
  RulesWorld world;
  RulesWorld::Client& reader = world.add(c.who);
  reader.console.clear();
  std::vector<std::string> got, sub;
  reader.db->get(c.path, [&](const Snapshot& s) { got.push_back(s.toJson().dump()); });
  reader.db->subscribe(c.path, record(&sub));
  world.settle();
  EXPECT_THAT(got, ElementsAre(c.expected.dump()));
  EXPECT_THAT(sub, ElementsAre(c.expected.dump()));
  EXPECT_THAT(reader.console, SizeIs(c.refused ? 2 : 0)) << "one line for the get, one for the subscription";

  // A later change below the path: a refused subscription hears nothing.
  world.database().write(std::string(c.path) + "/z", 3);
  world.settle();
  EXPECT_THAT(sub, SizeIs(c.refused ? 1 : 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryAccessRulesReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryAccessRulesTest, SubscriptionRefusedBeforeSignInIsAdmittedOnReconnection) {
  RulesWorld world;
  RulesWorld::Client& c = world.add(Who::Anonymous);
  std::vector<std::string> seen;
  c.db->subscribe("stanza/s1", record(&seen));
  world.settle();
  EXPECT_THAT(seen, ElementsAre("null"));
  c.db->signInAnonymously(nullptr);
  world.database().write("stanza/s1/n", 2);
  world.settle();
  EXPECT_THAT(seen, ElementsAre("null")) << "admission is decided when the subscription reaches the service";
  c.db->dropConnection();
  c.db->restoreConnection();  // the client re-creates its subscriptions, now signed in
  world.settle();
  EXPECT_THAT(seen, ElementsAre("null", R"({"n":2})"));
}

TEST(MemoryAccessRulesTest, ChildQueryLeavesOutUnreadablePartsAndIsRefusedWhereUnreadable) {
  RulesWorld world;
  RulesWorld::Client& c = world.add(Who::Device);
  std::vector<std::string> users, secrets;
  auto recordChild = [](std::vector<std::string>* out) {
    return [out](const Snapshot& s) { out->push_back(s.key() + "=" + s.toJson().dump()); };
  };
  c.console.clear();
  c.db->subscribeChildAdded("users", {"soldi", 10}, recordChild(&users));
  c.db->subscribeChildAdded("segreto", {"v", 10}, recordChild(&secrets));
  world.settle();
  EXPECT_THAT(users, ElementsAre(R"(bruno={"soldi":5})", R"(anna={"soldi":10})"));
  EXPECT_THAT(secrets, IsEmpty());
  EXPECT_THAT(c.console, ElementsAre(HasSubstr("read denied at segreto")));
}

// --- own layer ---------------------------------------------------------------------------------

TEST(MemoryAccessRulesTest, RefusedWriteRevertsOnlyItselfAmongOwnPendingWrites) {
  RulesWorld world;
  RulesWorld::Client& anna = world.add(Who::Anna);
  std::vector<std::string> seen;
  anna.db->subscribe("users", record(&seen));
  world.settle();
  seen.clear();
  anna.db->set("users/bruno/soldi", 0);   // refused
  anna.db->set("users/anna/soldi", 11);   // allowed, queued behind it
  world.settle();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(Json::parse(seen.back()), Json::parse(R"({"anna":{"soldi":11},"bruno":{"soldi":5}})"));
  EXPECT_EQ(world.tree()["users"]["anna"]["soldi"], 11);
  EXPECT_EQ(world.tree()["users"]["bruno"]["soldi"], 5);
  EXPECT_THAT(anna.console, ElementsAre(HasSubstr("write denied at users/bruno/soldi")));
}

// A conditional update tells nothing the writer may not read: a condition on an unreadable path,
// or a write it may not make, is refused before any value is compared; the values found leave out
// what the writer may not read, and a condition compares with the value as the writer sees it.
TEST(MemoryAccessRulesTest, UpdateIfIsRefusedWhereTheWriterMayNotReadOrWrite) {
  struct Case {
    const char* name;
    const char* base;
    PathValues conditions;
    PathValues values;
    bool applied;
    PathValues found;
    const char* refusal;  // the console line, "" none
  };
  const Case cases[] = {
      {"condition on an unreadable value, matching", "users/anna", {{"password", "x"}}, {{"soldi", 1}}, false, {},
       "updateIf refused: permission_denied: read denied at users/anna/password"},
      {"condition on an unreadable value, not matching", "users/anna", {{"password", "y"}}, {{"soldi", 1}}, false,
       {}, "updateIf refused: permission_denied: read denied at users/anna/password"},
      {"one unreadable condition among readable ones", "segreto", {{"k", 7}, {"x", nullptr}}, {{"x", 1}}, false, {},
       "updateIf refused: permission_denied: read denied at segreto/k"},
      {"a write it may not make, conditions holding", "users", {{"bruno/soldi", 5}}, {{"bruno/soldi", 0}}, false, {},
       "updateIf refused: permission_denied: write denied at users/bruno/soldi"},
      {"a record found without its hidden part", "users", {{"anna", {{"soldi", 9}}}}, {{"anna/soldi", 1}}, false,
       {{"anna", {{"soldi", 10}}}}, ""},
      {"a record compared as the writer sees it", "users", {{"anna", {{"soldi", 10}}}}, {{"anna/soldi", 1}}, true, {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RulesWorld world;
    RulesWorld::Client& anna = world.add(Who::Anna);
    const Json before = world.tree();
    std::vector<std::pair<bool, PathValues>> outcomes;
    anna.db->updateIf(c.base, c.conditions, c.values,
                      [&outcomes](bool applied, const PathValues& found) { outcomes.emplace_back(applied, found); });
    world.settle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].first, c.applied);
    EXPECT_EQ(outcomes[0].second, c.found);
    if (c.applied) {
      EXPECT_EQ(world.tree()["users"]["anna"]["soldi"], 1);
    } else {
      EXPECT_EQ(world.tree(), before);
    }
    if (*c.refusal) {
      EXPECT_THAT(anna.console, ElementsAre(HasSubstr(c.refusal)));
    } else {
      EXPECT_THAT(anna.console, IsEmpty());
    }
  }
}

TEST(MemoryAccessRulesTest, OfflineWritesAreDecidedWhenTheyReachTheService) {
  RulesWorld world;
  RulesWorld::Client& anna = world.add(Who::Anna);
  std::vector<std::string> seen;
  anna.db->subscribe("users/bruno", record(&seen));
  world.settle();
  anna.db->dropConnection();
  anna.db->set("users/bruno/soldi", 0);
  world.settle();
  EXPECT_THAT(seen, ElementsAre(R"({"soldi":5})", R"({"soldi":0})")) << "offline, the write shows locally";
  EXPECT_THAT(anna.console, IsEmpty());
  anna.db->restoreConnection();
  world.settle();
  EXPECT_THAT(seen, ElementsAre(R"({"soldi":5})", R"({"soldi":0})", R"({"soldi":5})"));
  EXPECT_THAT(anna.console, SizeIs(1));
  EXPECT_EQ(world.tree()["users"]["bruno"]["soldi"], 5);
}

// --- on-disconnect writes ----------------------------------------------------------------------

TEST(MemoryAccessRulesTest, OnDisconnectWriteRunsWithTheRightsOfItsRegistrant) {
  RulesWorld world;
  RulesWorld::Client& anna = world.add(Who::Anna);
  anna.db->onDisconnectSet("users/anna/oL", false);
  world.settle();
  EXPECT_THAT(anna.console, IsEmpty());
  // The registration keeps the identity it was made with: unbinding the user afterwards does not
  // take the right away.
  anna.db->setUser("");
  anna.db->dropConnection();
  EXPECT_EQ(world.tree()["users"]["anna"]["oL"], false);
}

TEST(MemoryAccessRulesTest, OnDisconnectWriteRefusedAtRegistrationNeverRuns) {
  RulesWorld world;
  RulesWorld::Client& anna = world.add(Who::Anna);
  anna.db->onDisconnectSet("users/bruno/oL", false);
  world.settle();
  EXPECT_THAT(anna.console, ElementsAre(HasSubstr("write denied at users/bruno/oL")));
  anna.db->dropConnection();
  EXPECT_FALSE(world.tree()["users"]["bruno"].contains("oL"));
}

TEST(MemoryAccessRulesTest, OnDisconnectWriteRefusedWhenItRunsIsSkipped) {
  // A guest may write the vote of a table, not the rest of it: whether a whole-record write is
  // allowed depends on what it would change when it runs.
  constexpr char kTableRules[] = R"({
    "version": 1,
    "rules": {
      "":                  {"read": true, "write": true},
      "tavolo/$name":      {"write": "auth.user == $name"},
      "tavolo/$name/voto": {"write": "auth.user != null"}
    }
  })";
  RulesWorld world(kTableRules);
  world.database().write("tavolo/bruno", {{"voto", 0}});
  RulesWorld::Client& anna = world.add(Who::Anna);
  anna.db->onDisconnectSet("tavolo/bruno", {{"voto", 1}});  // changes only the vote now
  anna.db->onDisconnectSet("stanza/s1/n", 9);
  world.settle();
  EXPECT_THAT(anna.console, IsEmpty());
  world.database().write("tavolo/bruno/x", 1);  // the whole-record write would now remove x
  anna.db->dropConnection();
  EXPECT_EQ(world.tree()["tavolo"]["bruno"], Json::parse(R"({"voto":0,"x":1})"));
  EXPECT_EQ(world.tree()["stanza"]["s1"]["n"], 9) << "each registration runs as its own write";
  EXPECT_THAT(anna.console, ElementsAre(HasSubstr("refused by the access rules at tavolo/bruno/x")));
}

TEST(MemoryAccessRulesTest, OnDisconnectWritesAreArmedAgainWithTheIdentityAtReconnection) {
  RulesWorld world;
  RulesWorld::Client& anna = world.add(Who::Anna);
  anna.db->onDisconnectSet("users/anna/oL", false);
  anna.db->onDisconnectSet("stanza/s1/n", 9);
  world.settle();
  anna.db->dropConnection();  // both run, as anna
  EXPECT_EQ(world.tree()["users"]["anna"]["oL"], false);
  world.database().write("users/anna/oL", true);
  world.database().write("stanza/s1/n", 1);
  anna.db->setUser("bruno");
  anna.console.clear();
  anna.db->restoreConnection();  // the client sends its registrations again, now as bruno
  world.settle();
  EXPECT_THAT(anna.console, ElementsAre(HasSubstr("write denied at users/anna/oL")));
  world.close(anna);
  EXPECT_EQ(world.tree()["users"]["anna"]["oL"], true) << "refused when re-armed: never runs";
  EXPECT_EQ(world.tree()["stanza"]["s1"]["n"], 9);
}

// --- identity, loading -------------------------------------------------------------------------

// A name registered again after its account was removed belongs to the new registrant alone: the
// devices the old owner left logged in come back as nobody.
TEST(MemoryAccessRulesTest, ARegistrationOfAFreedNameUnbindsTheOldOwnersDevices) {
  RulesWorld world;
  auto registers = [&](RulesWorld::Client& c) {
    std::optional<bool> created;
    c.db->create("users/nuovo", Json{{"soldi", 1}}, [&](bool ok) { created = ok; });
    world.settle();
    return created == true && c.db->identity().user == "nuovo";
  };
  RulesWorld::Client& oldOwner = world.add(Who::Device);
  ASSERT_TRUE(registers(oldOwner));
  const std::string oldDevice = oldOwner.db->identity().device;
  world.close(oldOwner);
  ASSERT_TRUE(world.database().write("users/nuovo", nullptr));

  RulesWorld::Client& newOwner = world.add(Who::Device);
  ASSERT_TRUE(registers(newOwner));
  const std::string newDevice = newOwner.db->identity().device;
  world.close(newOwner);
  EXPECT_EQ(world.add(Who::Device, oldDevice).db->identity().user, "") << "the old owner's device";
  EXPECT_EQ(world.add(Who::Device, newDevice).db->identity().user, "nuovo") << "the registrant's own device";
}

TEST(MemoryAccessRulesTest, IdentityFollowsSignInAndTheHooks) {
  RulesWorld world;
  RulesWorld::Client& a = world.add(Who::Anonymous);
  RulesWorld::Client& b = world.add(Who::Device);
  EXPECT_EQ(a.db->identity().device, "");
  a.db->signInAnonymously(nullptr);
  std::string device = a.db->identity().device;
  EXPECT_THAT(device, SizeIs(32));
  EXPECT_NE(device, b.db->identity().device) << "each connection is its own device";
  a.db->dropConnection();
  a.db->restoreConnection();
  EXPECT_EQ(a.db->identity().device, device) << "the device stays across reconnections";
  a.db->setUser("anna");
  a.db->setOperator(true);
  EXPECT_EQ(a.db->identity().user, "anna");
  EXPECT_TRUE(a.db->identity().isOperator);
}

TEST(MemoryAccessRulesTest, AccessRulesFileIsLoadedAsTheServiceLoadsIt) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tarvola_memrules_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::create_directories(dir);
  const auto good = (dir / "good.json").string();
  const auto bad = (dir / "bad.json").string();
  std::ofstream(good) << kRules;
  std::ofstream(bad) << R"({"version": 1, "rules": {"x": {"read": "auth.device =="}}})";

  std::string error;
  auto database = MemoryDatabase::withRulesFile(good, &error);
  ASSERT_TRUE(database) << error;
  EXPECT_TRUE(database->hasRules());
  EXPECT_FALSE(MemoryDatabase().hasRules());

  EXPECT_EQ(MemoryDatabase::withRulesFile(bad, &error), nullptr);
  EXPECT_THAT(error, HasSubstr("rules file"));
  EXPECT_EQ(MemoryDatabase::withRulesFile((dir / "missing.json").string(), &error), nullptr);
  EXPECT_THAT(error, HasSubstr("cannot read"));
  std::filesystem::remove_all(dir);

  // The loaded rules are enforced: an anonymous write is refused.
  ManualClock clock;
  EventLoop loop(clock);
  auto c = database->connect(loop);
  std::vector<std::string> console;
  c->setConsoleSink([&](std::string_view line) { console.emplace_back(line); });
  c->set("x", 1);
  loop.runReady();
  EXPECT_TRUE(database->peek("x").toJson().is_null());
  EXPECT_THAT(console, SizeIs(1));
}

TEST(MemoryAccessRulesTest, WithoutAccessRulesEverythingIsAllowed) {
  ManualClock clock;
  EventLoop loop(clock);
  MemoryDatabase database;
  auto c = database.connect(loop);
  std::vector<std::string> console;
  c->setConsoleSink([&](std::string_view line) { console.emplace_back(line); });
  std::vector<std::string> seen;
  c->set("users/anna/password", "x");
  c->subscribe("users/anna", record(&seen));
  loop.runReady();
  EXPECT_THAT(seen, ElementsAre(R"({"password":"x"})"));
  EXPECT_THAT(console, IsEmpty());
}

}  // namespace
}  // namespace tarvola
