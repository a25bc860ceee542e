// tarvola-admin's pure parts: the credential's sources, the operator nodes' checks, the checks of
// a tree to import, the import plan within the frame limit and around what operators cannot read.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/tarvola-admin/admin_client.h"
#include "tools/tarvola-admin/admin_commands.h"

namespace tarvola::admin {
namespace {

using nlohmann::json;

TEST(AdminKey, FileThenEnvironmentAndNeverInTheError) {
  const auto file = std::filesystem::temp_directory_path() / "tarvola-admin-key-test";
  {
    std::ofstream out(file);
    out << "segreto-operatore\n";
  }
  std::string error;
  EXPECT_EQ(loadOperatorKey(file.string(), "dall-ambiente", &error), "segreto-operatore");
  EXPECT_EQ(loadOperatorKey("", "dall-ambiente\n", &error), "dall-ambiente");
  EXPECT_FALSE(loadOperatorKey("", nullptr, &error));
  EXPECT_FALSE(loadOperatorKey("", "  \n", &error));
  EXPECT_FALSE(loadOperatorKey((file.string() + "-assente"), "x", &error));
  std::filesystem::remove(file);
}

TEST(AdminValues, OperatorNodes) {
  struct Case {
    const char* path;
    json value;
    bool ok;
  } cases[] = {{"man/v", "t", true},       {"/man/v/", "x", false},     {"man/v", 1, false},
               {"versione/v", 26, true},   {"versione/v", "26", false}, {"stagione/v", json{{"a", 1}}, true},
               {"users/anna/mnt", 5, true},
               // Writes above an operator node are judged by the part landing on it; below, refused.
               {"man", json{{"v", "x"}}, false},  {"man", json{{"v", "n"}}, true}, {"man", json{{"w", 1}}, true},
               {"", json{{"versione", {{"v", "26"}}}}, false}, {"", json{{"versione", {{"v", 27}}}}, true},
               {"man/v/x", 1, false},             {"mano/v", "x", true}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(checkOperatorValue(c.path, c.value, &error), c.ok) << c.path << " " << c.value;
  }
}

TEST(AdminUrl, OnlyWsHostPort) {
  ServerAddress a;
  std::string error;
  EXPECT_TRUE(parseServerUrl("ws://127.0.0.1:7420/", &a, &error));
  EXPECT_EQ(a.host, "127.0.0.1");
  EXPECT_EQ(a.port, "7420");
  for (const char* bad : {"http://h:1", "ws://h", "ws://:1", "ws://h:x", "ws://h:1/path", "ws://h:0", "ws://h:65536"}) {
    EXPECT_FALSE(parseServerUrl(bad, &a, &error)) << bad;
  }
}

// Applies a plan to a JSON tree the way the service would: remove, or update at a base whose
// relative paths may hold several keys; null removes, and objects left empty disappear.
json apply(json tree, const std::vector<json>& plan) {
  auto pointer = [](const std::string& path) {
    json::json_pointer at;
    std::stringstream keys(path);
    for (std::string key; std::getline(keys, key, '/');) {
      if (!key.empty()) at.push_back(key);
    }
    return at;
  };
  auto removeAt = [&](json::json_pointer at) {
    for (; !at.empty() && tree.contains(at); at = at.parent_pointer()) {
      tree[at.parent_pointer()].erase(at.back());
      if (!tree[at.parent_pointer()].empty()) break;
    }
  };
  for (const json& r : plan) {
    const json::json_pointer base = pointer(r["path"]);
    if (r["op"] == "remove") {
      removeAt(base);
      continue;
    }
    for (const auto& [k, v] : r["values"].items()) {
      if (v.is_null()) {
        removeAt(base / pointer(k));
      } else {
        tree[base / pointer(k)] = v;
      }
    }
  }
  return tree;
}

TEST(AdminImport, PlanRebuildsTheTreeWithinTheFrameLimit) {
  json tree = {{"man", {{"v", "n"}}}, {"users", json::object()}, {"stanza", json::object()}, {"stagione", json::object()}};
  for (int i = 0; i < 200; ++i) tree["users"]["u" + std::to_string(i)] = {{"mnt", i}, {"amici", std::string(50, 'a')}};
  for (int i = 0; i < 100; ++i) tree["stanza"]["t" + std::to_string(i)] = {{"stato", std::string(40, 's')}};
  for (int i = 0; i < 100; ++i) tree["stagione"]["s" + std::to_string(i)] = {{"v", std::string(40, 'v')}};
  const size_t limit = 4096;
  std::string error;
  const json before = {{"man", {{"v", "s"}}}, {"pub", {{"x", 1}}}, {"users", {{"vecchio", 1}}}};
  const std::vector<json> plan = planImport(before, tree, HiddenParts::builtIn(), limit, &error).value();
  for (const json& r : plan) EXPECT_LE(r.dump().size() + 32, limit) << r.dump().substr(0, 80);
  EXPECT_EQ(plan.front()["values"]["man"], tree["man"]);
  EXPECT_EQ(plan.front()["values"]["pub"], nullptr) << "the key the tree lacks goes in the first update";
  auto removes = [&](const char* path) {
    return std::any_of(plan.begin(), plan.end(), [&](const json& r) { return r == json{{"op", "remove"}, {"path", path}}; });
  };
  EXPECT_TRUE(removes("stagione")) << "stagione, too big for one frame and hiding nothing, is cleared and rebuilt";
  // The rules hide the dealt hands below stanza from other readers: its rooms are written one by one.
  EXPECT_FALSE(removes("stanza"));
  EXPECT_FALSE(removes("users"));
  EXPECT_EQ(apply(before, plan), tree);
}

// A tree that fits one frame is imported in one update, so a refusal leaves the tree as it was.
TEST(AdminImport, ASmallTreeIsOneAtomicUpdate) {
  const json tree = {{"man", {{"v", "n"}}}, {"versione", {{"v", 26}}}};
  std::string error;
  const HiddenParts rules = HiddenParts::builtIn();
  const auto plan = planImport({{"stanza", {{"a", 1}}}, {"versione", {{"v", 25}}}}, tree, rules, 1 << 20, &error);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (std::vector<json>{{{"op", "update"}, {"path", ""},
                                       {"values", {{"man", {{"v", "n"}}}, {"stanza", nullptr}, {"versione", {{"v", 26}}}}}}}));
  EXPECT_EQ(*planImport(nullptr, json::object(), rules, 1 << 20, &error), std::vector<json>{});
}

// A leaf that no frame can carry is refused before any request, and the error names it.
TEST(AdminImport, ALeafBiggerThanAFrameIsRefused) {
  const json tree = {{"pub", {{"corto", 1}, {"lungo", std::string(5000, 'x')}}}};
  std::string error;
  EXPECT_FALSE(planImport(nullptr, tree, HiddenParts::builtIn(), 4096, &error));
  EXPECT_NE(error.find("pub/lungo"), std::string::npos) << error;
}

// What the access rules hide from operators (with the built-in access rules, users/<name>/password) is not in
// an export, so its absence from a file is no removal: a record the file keeps keeps it, unless
// the file carries one; a record the file lacks goes whole. The service holds `stored`, the
// operator reads it without the hidden parts, the plan applied to `stored` must give `after`.
TEST(AdminImport, WhatAnOperatorCannotReadStaysUnderTheRecordsTheFileKeeps) {
  const json stored = json::parse(R"({
    "users": {"anna": {"password": "$argon2id$anna", "mnt": 5, "amici": ["bruno"]},
              "bruno": {"password": "$argon2id$bruno", "mnt": 7},
              "solo": {"password": "$argon2id$solo"}},
    "stanza": {"t1": {"stato": "attesa", "segreto": {"mazzo": "9c0d"}}},
    "man": {"v": "n"}})");
  const char* openRules = R"({"version":1,"rules":{"":{"read":true,"write":true}}})";
  const char* rulesHidingTheDeck =
      R"({"version":1,"rules":{"":{"read":true,"write":true},"stanza/$t/segreto":{"read":false}}})";
  // The tree as an operator reads it under the built-in access rules, and under rulesHidingTheDeck.
  json seen = stored;
  for (const char* name : {"anna", "bruno", "solo"}) seen["users"][name].erase("password");
  seen["users"].erase("solo");  // a record of nothing but a password reads as absent
  json seenWithoutTheDeck = stored;
  seenWithoutTheDeck["stanza"]["t1"].erase("segreto");

  struct Case {
    const char* name;
    const char* rules;  // null: the built-in access rules
    json current;       // what the operator reads
    std::function<void(json&)> file;     // the file, from current
    std::function<void(json&)> after;    // the service's tree afterwards, from stored
  } cases[] = {
      // Every password stays, solo's too: a record that an operator cannot see at all is one that
      // no file can name, so no import touches it.
      {"the export itself", nullptr, seen, [](json&) {}, [](json&) {}},
      {"a record's fields change", nullptr, seen,
       [](json& f) { f["users"]["anna"] = {{"mnt", 6}, {"oL", {{"t", 1}}}}; },
       [](json& t) { t["users"]["anna"] = {{"password", "$argon2id$anna"}, {"mnt", 6}, {"oL", {{"t", 1}}}}; }},
      {"a record the file lacks goes whole", nullptr, seen, [](json& f) { f["users"].erase("bruno"); },
       [](json& t) { t["users"].erase("bruno"); }},
      {"a record that stores nothing is a record the file lacks", nullptr, seen,
       [](json& f) { f["users"]["bruno"] = {{"mnt", nullptr}}; f["users"]["carla"] = json::object(); },
       [](json& t) { t["users"].erase("bruno"); }},
      {"a file without users removes them all", nullptr, seen, [](json& f) { f.erase("users"); },
       [](json& t) { t.erase("users"); }},
      {"a password the file carries is written", nullptr, seen,
       [](json& f) { f["users"]["bruno"]["password"] = "$argon2id$nuova"; },
       [](json& t) { t["users"]["bruno"]["password"] = "$argon2id$nuova"; }},
      {"a new record with a password", nullptr, seen,
       [](json& f) { f["users"]["carla"] = {{"password", "$argon2id$carla"}, {"mnt", 1}}; },
       [](json& t) { t["users"]["carla"] = {{"password", "$argon2id$carla"}, {"mnt", 1}}; }},
      {"a record given as a plain value replaces the record", nullptr, seen,
       [](json& f) { f["users"]["bruno"] = "chiuso"; }, [](json& t) { t["users"]["bruno"] = "chiuso"; }},
      {"other nodes are replaced whole under the built-in access rules", nullptr, seen,
       [](json& f) { f["stanza"]["t1"] = {{"stato", "gioco"}}; },
       [](json& t) { t["stanza"]["t1"] = {{"stato", "gioco"}}; }},
      {"rules that hide nothing: the file is the tree", openRules, stored,
       [](json& f) { f["users"]["bruno"].erase("password"); }, [](json& t) { t["users"]["bruno"].erase("password"); }},
      {"rules that hide another part keep it", rulesHidingTheDeck, seenWithoutTheDeck,
       [](json& f) { f["stanza"]["t1"]["stato"] = "gioco"; f["users"]["bruno"].erase("password"); },
       [](json& t) { t["stanza"]["t1"]["stato"] = "gioco"; t["users"]["bruno"].erase("password"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<HiddenParts> hidden =
        c.rules ? HiddenParts::fromRulesText(c.rules, &error) : std::optional<HiddenParts>(HiddenParts::builtIn());
    ASSERT_TRUE(hidden) << error;
    json file = c.current, after = stored;
    c.file(file);
    c.after(after);
    const auto plan = planImport(c.current, file, *hidden, 1 << 20, &error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(apply(stored, *plan), after);
    EXPECT_EQ(plan->size(), 1u) << "a small tree stays one atomic update";
  }
}

TEST(AdminImport, AccessRulesTheServiceWouldRefuseAreRefused) {
  std::string error;
  EXPECT_FALSE(HiddenParts::fromRulesText("{", &error));
  EXPECT_FALSE(HiddenParts::fromRulesText(R"({"version":1,"rules":{"a/$x/b":{"read":"auth.nome"}}})", &error));
  EXPECT_NE(error.find("a/$x/b"), std::string::npos) << error;
}

TEST(AdminImport, TreeChecks) {
  json deep = 1;
  for (int i = 0; i < 32; ++i) deep = json{{"l", deep}};
  struct Case {
    const char* name;
    json tree;
    bool ok;
  } cases[] = {
      {"plain", {{"users", {{"anna", {{"mnt", 1}}}}}, {"lista", {1, 2, {{"a", 1}}}}}, true},
      {"32 levels", deep, true},
      {"33 levels", json{{"x", deep}}, false},
      {"dot", {{"pub", {{"a.b", 1}}}}, false},
      {"slash", {{"pub", {{"a/b", 1}}}}, false},
      {"dollar inside an array", {{"lista", {json{{"$x", 1}}}}}, false},
      {"empty key", {{"", 1}}, false},
      {"control character", {{"a\tb", 1}}, false},
      {"long key", {{std::string(769, 'k'), 1}}, false},
      {"bad man/v", {{"man", {{"v", "x"}}}}, false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(checkImportTree(c.tree, 32, 768, &error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvola::admin
