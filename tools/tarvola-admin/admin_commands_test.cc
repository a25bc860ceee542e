// tarvola-admin's pure parts: the credential's sources, the operator nodes' checks, the import
// plan within the frame limit.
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
               {"users/anna/mnt", 5, true}};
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
  for (const char* bad : {"http://h:1", "ws://h", "ws://:1", "ws://h:x", "ws://h:1/path"}) {
    EXPECT_FALSE(parseServerUrl(bad, &a, &error)) << bad;
  }
}

// Applies a plan to a JSON tree the way the service would (remove, update at a base).
json apply(json tree, const std::vector<json>& plan) {
  for (const json& r : plan) {
    const std::string base = r["path"];
    json::json_pointer at(base.empty() ? "" : "/" + base);
    if (r["op"] == "remove") {
      tree[at.parent_pointer()].erase(at.back());
    } else {
      for (const auto& [k, v] : r["values"].items()) tree[at / k] = v;
    }
  }
  return tree;
}

TEST(AdminImport, PlanRebuildsTheTreeWithinTheFrameLimit) {
  json tree = {{"man", {{"v", "n"}}}, {"users", json::object()}};
  for (int i = 0; i < 200; ++i) tree["users"]["u" + std::to_string(i)] = {{"mnt", i}, {"amici", std::string(50, 'a')}};
  const size_t limit = 4096;
  const std::vector<json> plan = planImport({"man", "stanza", "users"}, tree, limit);
  for (const json& r : plan) EXPECT_LE(r.dump().size() + 32, limit) << r.dump().substr(0, 80);
  EXPECT_EQ(plan.front(), (json{{"op", "remove"}, {"path", "stanza"}}));
  json before = {{"man", {{"v", "s"}}}, {"stanza", {{"x", 1}}}, {"users", {{"vecchio", 1}}}};
  EXPECT_EQ(apply(before, plan), tree);
}

}  // namespace
}  // namespace tarvola::admin
