#include "db/access_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/test_tree.h"
#include "db/update.h"

namespace tarvola::db {
namespace {

using nlohmann::json;

// The shape the accounts rules will take: owners write their own record, anybody signed in writes
// the inbox and the friend lists, nobody reads the password, operators write the service nodes.
const char* kAccountRules = R"({
  "version": 1,
  "rules": {
    "": {"read": "auth.device != null", "write": "auth.device != null"},
    "users/$name": {"write": "auth.user == $name"},
    "users/$name/msg": {"write": "auth.user != null"},
    "users/$name/amici": {"write": "auth.user != null"},
    "users/$name/password": {"read": false, "write": false},
    "man": {"write": "auth.operator"},
    "stanza/$host/pls/$player": {"write": "auth.user == $host || auth.user == $player"}
  }
})";

AccessRules accountRules() {
  std::string error;
  auto rules = AccessRules::parseText(kAccountRules, &error);
  EXPECT_TRUE(rules) << error;
  return std::move(*rules);
}

Path path(std::string_view text) { return *parsePath(text, nullptr, true); }

// The fields are the device, the user and the operator flag. kDevice and kAnna share a device, so
// a difference between their verdicts comes from the user. kOperator has no user, so its access to
// man rests on auth.operator.
const AuthIdentity kNobody{};
const AuthIdentity kDevice{"d1", "", false};
const AuthIdentity kAnna{"d1", "anna", false};
const AuthIdentity kBruno{"d2", "bruno", false};
const AuthIdentity kOperator{"d3", "", true};

// Each user record has a hidden password beside readable fields. The room is stored under its
// host's name and the host is also a player in it, so $host and $player can be the same.
const json kWorld = {
    {"users",
     {{"anna", {{"password", "h1"}, {"soldi", 10}, {"msg", "x"}}},
      {"bruno", {{"password", "h2"}, {"soldi", 20}}}}},
    {"man", {{"v", "n"}}},
    {"stanza", {{"anna", {{"stato", "attesa"}, {"pls", {{"anna", {{"pnt", "si"}}}}}}}}}};

// Each row writes one batch as one identity. The rule nearest to the changed path decides:
// users/$name/msg admits another user although users/$name would not, and man refuses a signed-in
// device that the root rule would admit. What counts is the change to the tree, so replacing
// users/anna with a record holding only soldi also removes the stored password and is refused at
// users/anna/password.
TEST(AccessRulesTest, WritesAreCheckedWhereTheyChange) {
  AccessRules rules = accountRules();
  NodePtr root = tree(kWorld);
  struct Case {
    const char* what;
    AuthIdentity who;
    const char* base;
    // An empty key writes base itself, and a null value removes the node, as in the row that
    // removes a record.
    json values;  // relative path -> value
    bool allowed;
    // The path reaches down to the changed value, not just to base: base users/anna with key soldi
    // gives users/anna/soldi. Allowed rows leave it empty, and it is not compared for them.
    const char* deniedAt;
  } cases[] = {
      {"anonymous connection", kNobody, "x", {{"", 1}}, false, "x"},
      {"signed-in device, open node", kDevice, "x", {{"", 1}}, true, ""},
      {"owner writes own record", kAnna, "users/anna", {{"soldi", 11}}, true, ""},
      {"other user writes someone's coins", kBruno, "users/anna", {{"soldi", 0}}, false, "users/anna/soldi"},
      {"other user writes the inbox", kBruno, "users/anna", {{"msg", "ciao"}}, true, ""},
      {"device without user writes the inbox", kDevice, "users/anna/msg", {{"", "y"}}, false, "users/anna/msg"},
      {"other user adds a friend entry below", kBruno, "users/anna/amici", {{"0", "bruno"}}, true, ""},
      {"owner cannot write the password", kAnna, "users/anna/password", {{"", "h9"}}, false,
       "users/anna/password"},
      // The password is hidden from its owner too: carrying it, even unchanged, is writing it (an
      // acknowledgement would confirm a guessed value).
      {"whole record carrying the hidden password unchanged", kAnna, "users/anna",
       {{"", {{"password", "h1"}, {"soldi", 12}}}}, false, "users/anna/password"},
      {"whole record without the hidden password", kAnna, "users/anna", {{"", {{"soldi", 12}}}}, false,
       "users/anna/password"},
      {"another user guesses a hidden value exactly", kBruno, "users/anna/password", {{"", "h1"}}, false,
       "users/anna/password"},
      {"another user guesses it beside an inbox write", kBruno, "users/anna",
       {{"msg", "ciao"}, {"password", "h1"}}, false, "users/anna/password"},
      {"whole record that changes the password", kAnna, "users/anna",
       {{"", {{"password", "zz"}, {"soldi", 10}, {"msg", "x"}}}}, false, "users/anna/password"},
      {"removing a record removes its password", kAnna, "users/anna", {{"", nullptr}}, false,
       "users/anna/password"},
      {"new record under another name", kAnna, "users/carla", {{"soldi", 1}}, false, "users/carla/soldi"},
      {"writing the whole users node still checks each record", kAnna, "",
       {{"users/bruno/soldi", 21}, {"users/anna/soldi", 1}}, false, "users/bruno/soldi"},
      {"no-op write is not checked", kBruno, "users/anna/soldi", {{"", 10}}, true, ""},
      {"operator node by a user", kAnna, "man/v", {{"", "s"}}, false, "man/v"},
      {"operator node by the operator", kOperator, "man/v", {{"", "s"}}, true, ""},
      {"member writes own player entry", kBruno, "stanza/anna/pls/bruno", {{"pnt", "no"}}, true, ""},
      {"member writes another member's entry", kBruno, "stanza/anna/pls/anna/pnt", {{"", "no"}}, false,
       "stanza/anna/pls/anna/pnt"},
      {"host writes a member's entry", kAnna, "stanza/anna/pls/bruno", {{"del", "si"}}, true, ""},
  };
  for (const auto& c : cases) {
    WriteBatch batch;
    std::vector<std::pair<std::string, json>> values;
    // A json object iterates in key order, not in the order of the row, so users/anna/soldi is
    // handed over before users/bruno/soldi. The first is the writer's own record and passes, so
    // the refusal has to come from the second.
    for (auto& [k, v] : c.values.items()) values.emplace_back(k, v);
    std::string error;
    ASSERT_TRUE(makeWriteBatch(path(c.base), values, &batch, &error)) << c.what << ": " << error;
    std::string denied;
    EXPECT_EQ(rules.canWrite(c.who, root, batch, &denied), c.allowed) << c.what;
    if (!c.allowed) {
      EXPECT_EQ(denied, c.deniedAt) << c.what;
    }
  }
}

// The root rule lets a signed-in device read, but the password rule below it says false, and the
// deeper rule wins even for the owner of the record. users/$name has only a write condition, so
// for reading it leaves the root's decision in force.
TEST(AccessRulesTest, ReadsHideWhatTheyMayNotSee) {
  AccessRules rules = accountRules();
  NodePtr root = tree(kWorld);
  EXPECT_FALSE(rules.canRead(kNobody, path("users/anna")));
  EXPECT_TRUE(rules.canRead(kDevice, path("users/anna")));
  EXPECT_FALSE(rules.canRead(kAnna, path("users/anna/password")));

  // The question takes no identity. Below users there is a read rule at password, while the rules
  // below stanza/anna concern writing only.
  EXPECT_TRUE(rules.mayHideBelow(path("users")));
  EXPECT_FALSE(rules.mayHideBelow(path("stanza/anna")));
  json seen = nodeToJson(rules.filterRead(kBruno, path("users"), nodeAt(root, path("users"))));
  EXPECT_EQ(seen, json({{"anna", {{"soldi", 10}, {"msg", "x"}}}, {"bruno", {{"soldi", 20}}}}));
  // Nothing hidden: the same node comes back, no copy.
  NodePtr room = nodeAt(root, path("stanza/anna"));
  EXPECT_EQ(rules.filterRead(kBruno, path("stanza/anna"), room), room);
  // A record holding only a hidden key reads as absent.
  NodePtr onlyPassword = tree({{"password", "h"}});
  EXPECT_EQ(rules.filterRead(kAnna, path("users/anna"), onlyPassword), nullptr);
}

TEST(AccessRulesTest, DefaultFileNeedsASignedInDevice) {
  std::string error;
  auto rules = AccessRules::parseText(R"({"version":1,"rules":{"":{"read":"auth.device != null",
      "write":"auth.device != null"}}})", &error);
  ASSERT_TRUE(rules) << error;
  WriteBatch batch;
  std::vector<std::pair<std::string, json>> one{{"", json(1)}};
  ASSERT_TRUE(makeWriteBatch(path("a/b"), one, &batch, &error));
  // The null root is an empty tree, so the batch creates a/b from nothing, and the rule at the
  // root still applies two levels down.
  EXPECT_FALSE(rules->canWrite(kNobody, nullptr, batch));
  EXPECT_TRUE(rules->canWrite(kDevice, nullptr, batch));
  EXPECT_FALSE(rules->canRead(kNobody, path("a")));
  EXPECT_TRUE(rules->canRead(kDevice, path("")));
}

// Each condition becomes the read rule of x/$name and is asked for x/anna, so $name is anna in
// each row. No other rule is in the file, so the verdict comes from this condition alone. The two
// !auth.user rows show both sides of '!': a missing user is null and gives true, a user name is a
// string and gives false.
TEST(AccessRulesTest, ConditionsEvaluate) {
  struct Case {
    const char* condition;
    AuthIdentity who;
    bool grants;
  } cases[] = {
      {"true", kNobody, true},
      {"false", kOperator, false},
      {"auth.device != null", kNobody, false},
      {"!auth.user", kDevice, true},
      {"!auth.user", kAnna, false},
      {"auth.user == 'anna'", kAnna, true},
      {"auth.user == \"anna\" && auth.operator", kAnna, false},
      {"auth.operator || (auth.user == $name)", kAnna, true},
      {"auth.user == $name", kBruno, false},
      {"1 == 1 && !(2 == 3)", kNobody, true},
      {"auth.user", kAnna, false},  // a string is not true
      {"null == auth.user", kDevice, true},
  };
  for (const auto& c : cases) {
    json file = {{"version", 1}, {"rules", {{"x/$name", {{"read", c.condition}}}}}};
    std::string error;
    auto rules = AccessRules::parse(file, &error);
    ASSERT_TRUE(rules) << c.condition << ": " << error;
    EXPECT_EQ(rules->canRead(c.who, path("x/anna")), c.grants) << c.condition;
  }
}

// Write conditions that read stored values: data() the tree before the write, newData() the tree
// as the whole request would leave it, at paths joined from variables, auth.user and constants.
TEST(AccessRulesTest, WriteConditionsReadStoredValues) {
  const json world = {{"stanza", {{"anna", {{"stato", "attesa"}, {"max", 8}, {"ok", true}, {"x", 1.5},
                                            {"pls", {{"anna", {{"pnt", "si"}}}, {"bruno", {{"pnt", "no"}}}}}}}}}};
  struct Case {
    const char* condition;
    AuthIdentity who;
    const char* write;  // relative to stanza/anna, with the value below
    json value;
    bool grants;
  } cases[] = {
      {"data('stanza/' + $host + '/pls/' + auth.user).exists()", kBruno, "stato", "pronto", true},
      {"data('stanza/' + $host + '/pls/' + auth.user).exists()", kDevice, "stato", "pronto", false},  // null joins nothing
      {"data('stanza/' + $host + '/pls/carla').exists()", kBruno, "stato", "pronto", false},
      {"data('stanza/' + $host + '/stato').val() == 'attesa'", kBruno, "stato", "pronto", true},
      {"data('stanza/' + $host + '/max').val() == 8", kBruno, "stato", "pronto", true},
      {"data('stanza/' + $host + '/ok').val()", kBruno, "stato", "pronto", true},
      {"data('stanza/' + $host + '/x').val() == null", kBruno, "stato", "pronto", true},  // a fraction: null
      {"data('stanza/' + $host + '/pls').val() == null", kBruno, "stato", "pronto", true},  // a record: null
      {"data('stanza/' + $host + '/' + 8).exists()", kBruno, "stato", "pronto", false},
      {"data('stanza/' + $host + '/max/' + data('stanza/' + $host + '/max').val()).exists()", kBruno, "stato",
       "pronto", false},
      {"data('stanza/' + $host + '//pls').exists()", kBruno, "stato", "pronto", false},  // not a path
      {"data('stanza/' + $host + '/stato').val() == 'pronto'", kBruno, "stato", "pronto", false},  // before
      {"newData('stanza/' + $host + '/stato').val() == 'pronto'", kBruno, "stato", "pronto", true},  // after
      {"!newData('stanza/' + $host).exists()", kBruno, "stato", nullptr, false},
      {"'a' + true == null", kBruno, "stato", "pronto", true},
      // Fields of a text, counted from 0, separated by single commas.
      {"newData('stanza/' + $host + '/m').field(0) == 'inv'", kBruno, "m", "inv,bruno,12", true},
      {"newData('stanza/' + $host + '/m').field(1) == auth.user", kBruno, "m", "inv,bruno,12", true},
      {"newData('stanza/' + $host + '/m').field(1) == auth.user", kBruno, "m", "inv,anna,bruno", false},
      {"newData('stanza/' + $host + '/m').field(2) == '12'", kBruno, "m", "inv,bruno,12", true},
      {"newData('stanza/' + $host + '/m').field(1) == 'bruno'", kBruno, "m", "inv,bruno", true},  // the last
      {"newData('stanza/' + $host + '/m').field(1) == ''", kBruno, "m", "inv,,x", true},           // empty
      {"newData('stanza/' + $host + '/m').field(3) == null", kBruno, "m", "inv,bruno,12", true},   // beyond
      {"newData('stanza/' + $host + '/m').field(0) == 'bruno'", kBruno, "m", "bruno", true},      // no comma
      {"newData('stanza/' + $host + '/max').field(0) == null", kBruno, "max", 8, true},           // not a text
      {"newData('stanza/' + $host + '/m').field(0) == null", kBruno, "m", nullptr, true},          // removed
      {"data('stanza/' + $host + '/stato').field( 0 ) == 'attesa'", kBruno, "stato", "pronto", true},  // before
  };
  NodePtr root = tree(world);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    json file = {{"version", 1}, {"rules", {{"stanza/$host", {{"write", c.condition}}}}}};
    std::string error;
    auto rules = AccessRules::parse(file, &error);
    ASSERT_TRUE(rules) << error;
    WriteBatch batch;
    std::vector<std::pair<std::string, json>> one{{c.write, c.value}};
    ASSERT_TRUE(makeWriteBatch(path("stanza/anna"), one, &batch, &error)) << error;
    EXPECT_EQ(rules->canWrite(c.who, root, batch), c.grants);
  }
  // Removing the whole record: newData sees it gone, data sees it there.
  json file = {{"version", 1}, {"rules", {{"stanza/$host", {{"write", "!newData('stanza/' + $host).exists() && "
                                                                      "data('stanza/' + $host + '/stato').exists()"}}}}}};
  std::string error;
  auto rules = AccessRules::parse(file, &error);
  ASSERT_TRUE(rules) << error;
  WriteBatch removal;
  ASSERT_TRUE(makeSetBatch(path("stanza/anna"), nullptr, &removal, &error));
  EXPECT_TRUE(rules->canWrite(kBruno, root, removal));
}

TEST(AccessRulesTest, BadFilesAreRefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reasonContains;
  } cases[] = {
      {"[]", "JSON object"},
      {"{\"rules\":{}}", "version"},
      {"{\"version\":2,\"rules\":{}}", "version"},
      {"{\"version\":1,\"rules\":[]}", "object of patterns"},
      {"{\"version\":1,\"rules\":{\"a\":1}}", "rule 'a'"},
      {"{\"version\":1,\"rules\":{\"a\":{\"reed\":true}}}", "unknown field"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":3}}}", "string or a boolean"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":\"auth.usr\"}}}", "unknown name"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":\"$x == 'a'\"}}}", "not in the pattern"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":\"(true\"}}}", "expected ')'"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":\"true true\"}}}", "unexpected"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":\"'x\"}}}", "unterminated"},
      {"{\"version\":1,\"rules\":{\"a.b\":{\"read\":true}}}", "key 'a.b'"},
      {"{\"version\":1,\"rules\":{\"a//b\":{\"read\":true}}}", "key ''"},
      {"{\"version\":1,\"rules\":{\"$a/$a\":{\"read\":true}}}", "twice"},
      {"{\"version\":1,\"rules\":{\"$a\":{\"read\":true},\"$b/x\":{\"read\":true}}}", "same level"},
      {"not json", "not valid JSON"},
      {"{\"version\":1,\"rules\":{\"a\":{\"read\":\"data('a').exists()\"}}}", "write conditions only"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"data('a')\"}}}", "wants .exists(), .val() or .field(n)"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"data('a').field(auth.user)\"}}}", "field number"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"data('a').field(1000)\"}}}", "field number"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"data('a').field(1\"}}}", "expected ')'"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"data 'a'\"}}}", "expected '('"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"newData('a').val(\"}}}", "expected '()'"},
      {"{\"version\":1,\"rules\":{\"a\":{\"write\":\"'a' +\"}}}", "ends too early"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(AccessRules::parseText(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.reasonContains), std::string::npos) << c.text << " -> " << error;
  }
  // Deep nesting of a condition is refused, not a stack overflow.
  std::string deep(5000, '(');
  std::string error;
  json file = {{"version", 1}, {"rules", {{"a", {{"read", deep}}}}}};
  EXPECT_FALSE(AccessRules::parse(file, &error));
}

// Both patterns fit users/admin, and the literal one replaces the wildcard there instead of adding
// to it: users/$name would let everybody read, yet a plain user is refused, also for keys below
// users/admin.
TEST(AccessRulesTest, LiteralKeyShadowsTheWildcard) {
  std::string error;
  auto rules = AccessRules::parseText(R"({"version":1,"rules":{
      "users/$name": {"read": true},
      "users/admin": {"read": "auth.operator"}}})", &error);
  ASSERT_TRUE(rules) << error;
  EXPECT_TRUE(rules->canRead(kAnna, path("users/anna/x")));
  EXPECT_FALSE(rules->canRead(kAnna, path("users/admin/x")));
  EXPECT_TRUE(rules->canRead(kOperator, path("users/admin")));
  EXPECT_FALSE(rules->canRead(kAnna, path("other")));  // no rule decides: refused
}

}  // namespace
}  // namespace tarvola::db
