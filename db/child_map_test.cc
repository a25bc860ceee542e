#include "db/child_map.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <thread>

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
    // Integer keys, short keys (held in the key) and long ones (their text shared between keys:
    // kept for the process, or counted past 32 bytes).
    const unsigned kind = rng() % 5;
    std::string key = kind == 0   ? std::to_string(rng() % 3000)
                      : kind == 3 ? "giocatore-dal-nome-lungo-" + std::to_string(rng() % 3000)
                      : kind == 4 ? "giocatore-dal-nome-ancora-piu-lungo-" + std::to_string(rng() % 3000)
                                  : "k" + std::to_string(rng() % 3000);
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

// Keys are held in the key up to Key::kInline bytes and by a shared text beyond: the same behaviour either
// side of the boundary, whatever the copies and moves.
TEST(RecordKeyTest, HoldsEveryLengthAndComparesByText) {
  for (size_t length : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 768u}) {
    std::string text(length, 'x');
    if (length > 0) text.back() = 'y';
    Key a(text), b{std::string_view(text)};
    EXPECT_EQ(a.view(), text) << length;
    EXPECT_EQ(a, b) << length;
    EXPECT_EQ(a, text) << length;
    Key copy = a;
    Key moved = std::move(b);
    EXPECT_EQ(copy.view(), text) << length;
    EXPECT_EQ(moved.view(), text) << length;
    copy = Key(text + "z");
    EXPECT_EQ(copy.view(), text + "z") << length;
    EXPECT_FALSE(copy == a) << length;
    EXPECT_EQ(std::string(a), text) << length;
  }
}

// Long keys of one text share it, counted from every thread; the last copy frees it while another
// thread may be making a new key of the same text (the sanitizers see any use after free).
TEST(RecordKeyTest, SharedTextsSurviveCopiesAndFreesOnOtherThreads) {
  const std::string text = "un-nome-abbastanza-lungo-da-essere-condiviso";
  auto churn = [&] {
    for (int i = 0; i < 20000; ++i) {
      Key k(text);
      Key copy = k;
      ASSERT_EQ(copy.view(), text);
      // Kept texts made at once on both threads: one copy each, whichever thread made it.
      Key kept("giocatore" + std::to_string(i % 500));
      ASSERT_EQ(kept, Key("giocatore" + std::to_string(i % 500)));
    }
  };
  std::thread other(churn);
  churn();
  other.join();
  ChildMap map = ChildMap().set(text, Node::makeInt(1));
  ChildMap again = map.set(text, Node::makeInt(2));  // the key already there is kept
  map = ChildMap();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.begin()->key, text);
  EXPECT_EQ(again.find(text)->intValue(), 2);
}

// A text shared by keys of two records outlives the record that is dropped, whichever kind of
// sharing holds it; and a record whose keys are the same texts reads the same.
TEST(RecordKeyTest, TwoRecordsShareKeysAndOneIsDropped) {
  const std::vector<std::string> texts = {"k", "annamaria1977", "una-chiave-di-trentadue-byte-xyz",
                                          "una-chiave-lunga-oltre-trentadue-byte-che-si-conta"};
  auto build = [&](int64_t base) {
    ChildMap m;
    for (size_t i = 0; i < texts.size(); ++i) m = m.set(texts[i], Node::makeInt(base + static_cast<int64_t>(i)));
    return Node::makeRecord(m);
  };
  NodePtr first = build(0), second = build(100);
  first = nullptr;
  NodePtr third = build(100);  // the texts looked up again after the first record let them go
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(second->child(texts[i])->intValue(), 100 + static_cast<int64_t>(i)) << texts[i];
    EXPECT_TRUE(deepEqual(second, third));
  }
  second = nullptr;
  std::vector<std::string> keys;
  for (const auto& e : third->children()) keys.push_back(e.key);
  EXPECT_EQ(keys.size(), texts.size());
}

// Children enumerate in the fixed order (integer keys by value, then bytes as unsigned) whether
// their keys are held inline, kept or counted, including keys that differ only past the 7 bytes a
// key holds inline or past the 32 a kept text may have.
TEST(RecordKeyTest, ChildrenOfEveryKeyKindFollowTheFixedOrder) {
  const std::vector<std::string> keys = {
      "abcdefg", "abcdefgh", "abcdefg" + std::string(26, 'a'), "abcdefg" + std::string(25, 'a') + "b",
      "abcdefgZ", "10", "9", "-3", "2147483648", "007", "\xc3\xa8-accentata", "zz", "Zz", "a",
      "giocatore-dal-nome-lungo-lungo-1", "giocatore-dal-nome-lungo-lungo-10", "giocatore-dal-nome-lungo-lungo-2"};
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end(), KeyLess());
  // Inserted in two different orders: the map's order is the key order either way.
  for (bool reversed : {false, true}) {
    ChildMap m;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string& k = reversed ? keys[keys.size() - 1 - i] : keys[i];
      m = m.set(k, Node::makeString(k));
    }
    std::vector<std::string> seen;
    for (const auto& e : m) {
      seen.push_back(e.key);
      EXPECT_EQ(e.node->stringValue(), e.key.view());
    }
    EXPECT_EQ(seen, sorted) << reversed;
    for (const auto& k : keys) EXPECT_EQ(m.find(k)->stringValue(), k);
  }
}

// Kept texts are bounded: past the budget new texts are counted, and freed with their last key,
// so keys that come and go cannot grow the process without limit; every key reads right.
TEST(RecordKeyTest, KeptTextsStopAtTheirBudgetAndLaterOnesAreCounted) {
  std::vector<Key> kept;
  std::optional<Key> counted;
  // 16 shards of 1 MiB: a 24-byte text takes 32 bytes.
  const size_t limit = 16 * (size_t{1} << 20) / 32 + 1;
  for (size_t i = 0; i <= limit && !counted; ++i) {
    char text[25];
    std::snprintf(text, sizeof text, "chiave-generata-%08zu", i);
    Key k{std::string_view(text, 24)};
    ASSERT_EQ(k.view(), std::string_view(text, 24));
    if (k.isCounted()) counted = k;
    else if (i % 997 == 0) kept.push_back(k);
  }
  ASSERT_TRUE(counted) << "no text was counted after the budget of kept ones";
  const std::string text = counted->str();
  Key again(text);
  EXPECT_TRUE(again == *counted);
  counted.reset();
  EXPECT_EQ(again.view(), text);
  for (const auto& k : kept) EXPECT_EQ(Key(k.view()), k);
}

}  // namespace
}  // namespace tarvola::db
