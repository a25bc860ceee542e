#include "db/child_map.h"

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "db/node.h"

namespace tarvola::db {
namespace {

std::vector<std::pair<std::string, int64_t>> contents(const ChildMap& m) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& e : m) out.emplace_back(e.key, e.node->intValue());
  return out;
}

// Random sets and erases against std::map, over sizes that need several chunk levels; every old
// version must stay as it was.
TEST(ChildMapTest, MatchesAReferenceMapAndKeepsOldVersions) {
  std::mt19937 rng(7);
  std::map<std::string, int64_t, KeyLess> reference;
  ChildMap map;
  std::vector<std::pair<ChildMap, std::map<std::string, int64_t, KeyLess>>> versions;
  for (int step = 0; step < 6000; ++step) {
    std::string key = (rng() % 3 == 0) ? std::to_string(rng() % 3000) : "k" + std::to_string(rng() % 3000);
    if (rng() % 4 == 0) {
      reference.erase(key);
      map = map.erase(key);
    } else {
      int64_t v = step;
      reference[key] = v;
      map = map.set(key, Node::makeInt(v));
    }
    ASSERT_EQ(map.size(), reference.size());
    if (step % 500 == 0) versions.emplace_back(map, reference);
  }
  std::vector<std::pair<std::string, int64_t>> expected(reference.begin(), reference.end());
  EXPECT_EQ(contents(map), expected);
  for (const auto& [key, value] : reference) ASSERT_EQ(map.find(key)->intValue(), value);
  EXPECT_EQ(map.find("absent"), nullptr);
  for (const auto& [old, ref] : versions) {
    std::vector<std::pair<std::string, int64_t>> want(ref.begin(), ref.end());
    EXPECT_EQ(contents(old), want);
  }
  // Erase everything: the map ends empty.
  for (const auto& [key, value] : reference) map = map.erase(key);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
}

TEST(ChildMapTest, FromSortedBuildsTheSameMap) {
  std::vector<ChildMap::Entry> entries;
  ChildMap bySet;
  for (int i = 0; i < 2000; ++i) {
    entries.push_back({std::to_string(i), Node::makeInt(i)});
    bySet = bySet.set(std::to_string(i), Node::makeInt(i));
  }
  ChildMap built = ChildMap::fromSorted(entries);
  EXPECT_EQ(contents(built), contents(bySet));
  EXPECT_EQ(built.find("1999")->intValue(), 1999);
}

TEST(ChildMapTest, SetSharesTheChunksItDoesNotTouch) {
  ChildMap wide;
  for (int i = 0; i < 1000; ++i) wide = wide.set("r" + std::to_string(i), Node::makeInt(i));
  ChildMap changed = wide.set("r500", Node::makeInt(-1));
  size_t shared = 0, chunks = 0;
  auto a = wide.begin(), b = changed.begin();
  while (a != wide.end()) {
    if (a.indexInChunk() == 0) {
      ++chunks;
      if (a.chunkId() == b.chunkId()) ++shared;
    }
    ++a;
    ++b;
  }
  EXPECT_EQ(shared, chunks - 1) << "only the chunk holding r500 is copied";
  EXPECT_EQ(wide.find("r500")->intValue(), 500);
}

}  // namespace
}  // namespace tarvola::db
