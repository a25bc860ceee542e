/*
 * Checks the stores by playing restarts: a test changes one store, then opens another on the same
 * folder and reads what reached the disk. The fixture gives each test its own folder and gathers
 * the log lines of the stores it opens, so tests can also check how often a store complained.
 * Damaged files and failed writes are produced with real files and folders. The last two tests
 * cover the memory store and the choice of data folder.
 */
#include "platform/local_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tarvola {
namespace {

namespace fs = std::filesystem;

struct StoreFolder : ::testing::Test {
  fs::path folder;
  std::vector<std::string> lines;
  void SetUp() override {
    // The process id and test name keep parallel runs apart.
    folder = fs::temp_directory_path() /
             ("tarvola-store-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  FileLocalStore open() {
    return FileLocalStore(folder, [this](const std::string& l) { lines.push_back(l); });
  }
  void writeRaw(const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / FileLocalStore::kDefaultFileName, std::ios::binary) << bytes;
  }
  std::vector<fs::path> damagedFiles() const {
    std::vector<fs::path> out;
    // The iterator throws if the folder is missing, so a store or writeRaw() must have created it
    // first.
    for (auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
    return out;
  }
};

TEST_F(StoreFolder, ValuesSurviveARestartOnlyAfterFlush) {
  {
    auto store = open();
    EXPECT_EQ(store.path().filename(), "tarvolaOn2.qdat");
    store.set("utente", "anna");
    store.set("isSound", false);
    store.set("penalita", 40);
    // Needs more than 32 bits, so a narrowing on the way to disk or back would show.
    store.set("timeProssimaGirata", int64_t{1767247200000});
    ASSERT_TRUE(store.flush());
    store.set("isMusica", true);  // never flushed
  }
  auto again = open();
  EXPECT_EQ(again.getString("utente"), "anna");
  // The fallback is the opposite of the stored value, so false can only come from the file.
  EXPECT_FALSE(again.getBool("isSound", true));
  EXPECT_EQ(again.getInt("penalita"), 40);
  EXPECT_EQ(again.getInt("timeProssimaGirata"), 1767247200000);
  EXPECT_FALSE(again.has("isMusica"));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(folder / "tarvolaOn2.qdat.tmp"));
}

TEST_F(StoreFolder, ClearThenFlushEmptiesTheFile) {
  {
    auto store = open();
    store.set("utente", "anna");
    store.flush();
    store.clear();
    EXPECT_FALSE(store.has("utente"));
    store.flush();
  }
  auto again = open();
  EXPECT_FALSE(again.has("utente"));
  EXPECT_FALSE(again.getBool("isSound"));  // absent switches read as off
}

TEST_F(StoreFolder, DamagedFilesStartEmptyAndAreKeptAside) {
  const std::vector<std::string> damaged = {
      "{\"utente\": \"an",      // torn write
      "[1,2,3]",                // valid JSON, wrong shape
      std::string("\0\xff\x13", 3),  // binary garbage
  };
  for (const auto& bytes : damaged) {
    // A fresh folder for each sample keeps the count of damaged files at one.
    fs::remove_all(folder);
    lines.clear();
    writeRaw(bytes);
    auto store = open();
    EXPECT_FALSE(store.has("utente"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("starting empty"), std::string::npos) << lines[0];
    auto kept = damagedFiles();
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept[0], std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // Quarantine renames the file, so its bytes must be unchanged, including the zero byte in the
    // last sample.
    EXPECT_EQ(content, bytes);
    // The store works normally afterwards.
    store.set("utente", "bruno");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(open().getString("utente"), "bruno");
  }
}

TEST_F(StoreFolder, AFailedFlushKeepsThePreviousFile) {
  auto store = open();
  store.set("utente", "anna");
  ASSERT_TRUE(store.flush());
  // A folder where the temporary file must go makes the write fail.
  fs::create_directories(folder / "tarvolaOn2.qdat.tmp");
  store.set("utente", "bruno");
  // Opening a folder for writing fails, so flush() returns before its rename and the real file
  // still holds anna.
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(lines.size(), 1u);
  fs::remove_all(folder / "tarvolaOn2.qdat.tmp");
  // The first store is still open and holds bruno in memory; the new one reads only the disk.
  EXPECT_EQ(open().getString("utente"), "anna");
}

TEST(MemoryLocalStoreTest, FlushedShowsWhatARestartWouldSee) {
  MemoryLocalStore store;
  store.set("utente", "anna");
  EXPECT_TRUE(store.flushed().empty());
  store.flush();
  store.remove("utente");
  // flushed() is a copy taken at flush(), so the later remove() does not reach it.
  EXPECT_EQ(store.flushed()["utente"], "anna");
  EXPECT_EQ(store.flushCount(), 1);
  EXPECT_EQ(store.getInt("penalita", 0), 0);
}

TEST(DefaultDataFolder, FollowsXdgDataHome) {
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  // HOME plays no part while XDG_DATA_HOME has a value, which is why the test unsets it before
  // checking the second choice.
  EXPECT_EQ(defaultDataFolder(), fs::path("/srv/data/tarvola"));
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/var/lib/tester", 1);
  EXPECT_EQ(defaultDataFolder(), fs::path("/var/lib/tester/.local/share/tarvola"));
}

}  // namespace
}  // namespace tarvola
