/*
 * Checks the indexes setting from command-line flags through to parsed pairs, then the registry's
 * handling of repeated declarations and lookups. The setting cases run through parseSettings, so
 * they cover the default and the exit code as well as the list parser.
 */
#include "server/ordered_indexes.h"

#include <gtest/gtest.h>

#include "server/settings.h"

namespace tarvola::server {
namespace {

TEST(OrderedIndexesTest, TheIndexesSetting) {
  struct Case {
    std::vector<std::string> flags;
    std::vector<std::string> expected;  // "node by child"; empty with error: refused
    // An empty expected list is not a refusal by itself; this flag picks which checks run.
    bool refused = false;
  };
  const Case cases[] = {
      {{}, {"classifica by v"}},
      {{"--indexes", ""}, {}},
      {{"--indexes", "classifica:v,stanza:pub"}, {"classifica by v", "stanza by pub"}},
      {{"--indexes", "users:stat/risp"}, {"users by stat/risp"}},
      {{"--indexes", "classifica"}, {}, true},
      {{"--indexes", ":v"}, {}, true},
      {{"--indexes", "classifica:"}, {}, true},
      {{"--indexes", "a.b:v"}, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags.empty() ? "default" : k.flags.back());
    std::vector<const char*> argv = {"tarvola-db", "--data", "/nowhere"};
    // argv borrows the flag strings' buffers, which live in cases until after the parse.
    for (const std::string& f : k.flags) argv.push_back(f.c_str());
    std::string message;
    int exitCode = 0;
    auto settings = parseSettings(static_cast<int>(argv.size()), argv.data(), &message, &exitCode);
    if (k.refused) {
      EXPECT_FALSE(settings);
      EXPECT_EQ(exitCode, 2);
      EXPECT_NE(message.find("--indexes"), std::string::npos) << message;
      continue;
    }
    // Stops the whole test, not just this case, because settings is dereferenced below.
    ASSERT_TRUE(settings) << message;
    std::vector<std::string> got;
    for (const auto& [path, orderBy] : settings->indexes) got.push_back(db::joinPath(path) + " by " + db::joinPath(orderBy));
    EXPECT_EQ(got, k.expected);
  }
}

TEST(OrderedIndexesTest, KeptOnceAndFoundByNodeAndChild) {
  // The root is null: an index can be declared before any data exists.
  db::NodePtr root;
  OrderedIndexes indexes;
  indexes.keep({"classifica"}, {"v"}, root);
  indexes.keep({"classifica"}, {"v"}, root);
  EXPECT_EQ(indexes.size(), 1u);
  EXPECT_NE(indexes.find({"classifica"}, {"v"}), nullptr);
  // Each miss differs from the kept pair in one half, so both halves must take part in the key.
  EXPECT_EQ(indexes.find({"classifica"}, {"w"}), nullptr);
  EXPECT_EQ(indexes.find({"stanza"}, {"v"}), nullptr);
}

}  // namespace
}  // namespace tarvola::server
