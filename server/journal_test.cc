#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/journal_format.h"
#include "server/journal_store.h"
#include "server/testing/server_process.h"

namespace tarvola::server {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(JournalFormatTest, TornTailsAreToldApartFromDamage) {
  std::string a = encodeRecord("{\"r\":1}");
  std::string b = encodeRecord("{\"r\":2}");
  std::string corruptB = b;
  corruptB[10] ^= 0x40;
  struct Case {
    const char* what;
    std::string bytes;
    size_t records;
    bool torn;
    bool damaged;
  } cases[] = {
      {"empty file", "", 0, false, false},
      {"two whole records", a + b, 2, false, false},
      {"header cut short", a + b.substr(0, 5), 1, true, false},
      {"payload cut short", a + b.substr(0, b.size() - 2), 1, true, false},
      {"last record with a wrong checksum", a + corruptB, 1, true, false},
      {"zeros filled in after the last record", a + std::string(40, '\0'), 1, true, false},
      {"damaged record followed by a good one", corruptB + a, 0, false, true},
      {"garbage length in the middle", std::string("\xff\xff\xff\x7f....") + a + a, 0, false, true},
  };
  for (const auto& c : cases) {
    RecordScan scan = scanRecords(c.bytes);
    EXPECT_EQ(scan.records.size(), c.records) << c.what;
    EXPECT_EQ(scan.tornTail, c.torn) << c.what;
    EXPECT_EQ(!scan.corruption.empty(), c.damaged) << c.what;
  }
}

db::WriteBatch batchOf(const std::string& path, const Json& value) {
  db::WriteBatch batch;
  std::string error;
  std::vector<std::pair<std::string, Json>> values{{"", value}};
  EXPECT_TRUE(db::makeWriteBatch(*db::parsePath(path), values, &batch, &error)) << error;
  return batch;
}

std::unique_ptr<JournalStore> openStore(const std::string& dir, std::vector<std::string>* log = nullptr,
                                        std::string* error = nullptr) {
  std::string ignored;
  return JournalStore::open(
      dir, [](std::function<void()>) {}, [](const std::string& why) { FAIL() << why; },
      [log](const std::string& line) {
        if (log) log->push_back(line);
      },
      error ? error : &ignored);
}

std::string latestJournal(const std::string& dir) {
  std::string latest;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with("journal.") && fs::file_size(e.path()) > 0 && name > fs::path(latest).filename().string()) {
      latest = e.path().string();
    }
  }
  return latest;
}

TEST(JournalStoreTest, ReopenReplaysJournalAndSnapshot) {
  testing::TempDir dir;
  {
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    store->apply(batchOf("a/b", 1));
    store->addDevice("d1", "hash1");
    store->apply(batchOf("a/c", Json{{"x", {1, 2}}}));
    store->flush();
    EXPECT_EQ(store->durableTicket(), 3u);
    ASSERT_TRUE(store->snapshot());
    store->apply(batchOf("a/b", nullptr));  // after the snapshot: only in the new journal file
    store->apply(batchOf("z", "last"));
    store->flush();
  }
  auto store = openStore(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->revision(), 4u);
  EXPECT_EQ(db::nodeToJson(store->root()), Json::parse(R"({"a":{"c":{"x":[1,2]}},"z":"last"})"));
  EXPECT_EQ(store->deviceSecretHash("d1"), "hash1");
  EXPECT_TRUE(fs::exists(dir.path() + "/snapshot.json"));
}

TEST(JournalStoreTest, TornLastRecordIsDroppedAndDamageRefused) {
  testing::TempDir dir;
  {
    auto store = openStore(dir.path());
    store->apply(batchOf("k", 1));
    store->apply(batchOf("k", 2));
    store->flush();
  }
  std::string journal = latestJournal(dir.path());
  ASSERT_FALSE(journal.empty());
  {
    std::ofstream out(journal, std::ios::app | std::ios::binary);
    std::string torn = encodeRecord(R"({"r":3,"w":[["k",3]]})");
    out << torn.substr(0, torn.size() - 3);
  }
  std::vector<std::string> log;
  {
    auto store = openStore(dir.path(), &log);
    ASSERT_TRUE(store);
    EXPECT_EQ(db::nodeToJson(store->root()), Json({{"k", 2}}));
    EXPECT_EQ(store->revision(), 2u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("torn"), std::string::npos);
    store->apply(batchOf("k", 4));
    store->flush();
  }
  {
    auto store = openStore(dir.path());  // the truncated file replays cleanly, then the new one
    ASSERT_TRUE(store);
    EXPECT_EQ(db::nodeToJson(store->root()), Json({{"k", 4}}));
  }
  // Damage in the middle of the first file: start-up refuses instead of dropping acked writes.
  std::string first;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().filename().string() == "journal.0000000000000000.log") first = e.path().string();
  }
  ASSERT_FALSE(first.empty());
  {
    std::fstream f(first, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(10);
    f.put('#');
  }
  std::string error;
  EXPECT_FALSE(openStore(dir.path(), nullptr, &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarvola::server
