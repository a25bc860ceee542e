// tarvola-admin's pure parts: the credential's sources, the operator nodes' checks, the checks of
// a tree to import, the import plan within the frame limit.
#include <cstdio>
#include <filesystem>
#include <fstream>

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

// Applies a plan to a JSON tree the way the service would (remove, update at a base; null removes).
json apply(json tree, const std::vector<json>& plan) {
  for (const json& r : plan) {
    const std::string base = r["path"];
    json::json_pointer at(base.empty() ? "" : "/" + base);
    if (r["op"] == "remove") {
      tree[at.parent_pointer()].erase(at.back());
    } else {
      for (const auto& [k, v] : r["values"].items()) {
        if (v.is_null()) {
          tree[at].erase(k);
        } else {
          tree[at / k] = v;
        }
      }
    }
  }
  return tree;
}

TEST(AdminImport, PlanRebuildsTheTreeWithinTheFrameLimit) {
  json tree = {{"man", {{"v", "n"}}}, {"users", json::object()}};
  for (int i = 0; i < 200; ++i) tree["users"]["u" + std::to_string(i)] = {{"mnt", i}, {"amici", std::string(50, 'a')}};
  const size_t limit = 4096;
  std::string error;
  const std::vector<json> plan = planImport({"man", "stanza", "users"}, tree, limit, &error).value();
  for (const json& r : plan) EXPECT_LE(r.dump().size() + 32, limit) << r.dump().substr(0, 80);
  EXPECT_EQ(plan.front()["values"]["stanza"], nullptr) << "the key the tree lacks goes in the first update";
  json before = {{"man", {{"v", "s"}}}, {"stanza", {{"x", 1}}}, {"users", {{"vecchio", 1}}}};
  EXPECT_EQ(apply(before, plan), tree);
}

// A tree that fits one frame is imported in one update, so a refusal leaves the tree as it was.
TEST(AdminImport, ASmallTreeIsOneAtomicUpdate) {
  const json tree = {{"man", {{"v", "n"}}}, {"versione", {{"v", 26}}}};
  std::string error;
  const auto plan = planImport({"stanza", "versione"}, tree, 1 << 20, &error);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (std::vector<json>{{{"op", "update"}, {"path", ""},
                                       {"values", {{"man", {{"v", "n"}}}, {"stanza", nullptr}, {"versione", {{"v", 26}}}}}}}));
  EXPECT_EQ(*planImport({}, json::object(), 1 << 20, &error), std::vector<json>{});
}

// A leaf that no frame can carry is refused before any request, and the error names it.
TEST(AdminImport, ALeafBiggerThanAFrameIsRefused) {
  const json tree = {{"pub", {{"corto", 1}, {"lungo", std::string(5000, 'x')}}}};
  std::string error;
  EXPECT_FALSE(planImport({}, tree, 4096, &error));
  EXPECT_NE(error.find("pub/lungo"), std::string::npos) << error;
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
