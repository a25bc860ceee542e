#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "server/journal_format.h"
#include "server/journal_store.h"
#include "server/service_core.h"
#include "server/settings.h"
#include "server/testing/server_process.h"

namespace tarvola::server {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What separates the cases is whether a good record follows the bad bytes. With none after them
// the tail is torn and may be dropped; with one after them, even beyond a run of zeros, the file
// is damaged. Records before the bad point still count, so a + corruptB yields 1 record and
// corruptB + a yields 0.
TEST(JournalFormatTest, TornTailsAreToldApartFromDamage) {
  std::string a = encodeRecord("{\"r\":1}");
  std::string b = encodeRecord("{\"r\":2}");
  std::string corruptB = b;
  // One bit is flipped and the string keeps its size, so it takes the checksum to notice.
  corruptB[10] ^= 0x40;
  struct Case {
    const char* what;
    std::string bytes;
    size_t records;
    bool torn;
    bool damaged;
    // True when zeros alone follow the last good record. Such a tail still counts as torn, and
    // this flag sets it apart from a record that was cut off: three bytes of a header before the
    // zeros already make it false.
    bool reservedOnly = false;
  } cases[] = {
      {"empty file", "", 0, false, false},
      {"two whole records", a + b, 2, false, false},
      {"header cut short", a + b.substr(0, 5), 1, true, false},
      {"payload cut short", a + b.substr(0, b.size() - 2), 1, true, false},
      {"last record with a wrong checksum", a + corruptB, 1, true, false},
      {"zeros filled in after the last record", a + std::string(40, '\0'), 1, true, false, true},
      {"damaged record followed by a good one", corruptB + a, 0, false, true},
      {"garbage length in the middle", std::string("\xff\xff\xff\x7f....") + a + a, 0, false, true},
      // The journal writes into zeros reserved ahead: a crash cuts a record off before them.
      {"payload cut short before reserved zeros", a + b.substr(0, b.size() - 2) + std::string(4096, '\0'), 1, true, false},
      {"header cut short before reserved zeros", a + b.substr(0, 3) + std::string(4096, '\0'), 1, true, false},
      {"damaged record, zeros, then a good one", corruptB + std::string(64, '\0') + a, 0, false, true},
  };
  for (const auto& c : cases) {
    RecordScan scan = scanRecords(c.bytes);
    EXPECT_EQ(scan.records.size(), c.records) << c.what;
    EXPECT_EQ(scan.tornTail, c.torn) << c.what;
    // corruption is a reason in words, empty when the bytes are at worst torn. The test fixes
    // whether there is one, not how it reads.
    EXPECT_EQ(!scan.corruption.empty(), c.damaged) << c.what;
    EXPECT_EQ(scan.reservedOnly, c.reservedOnly) << c.what;
  }
}

// Builds a batch of one write, placed at path itself because the relative path inside it is empty.
// A null value removes what is there. path has to parse, as the result is dereferenced at once.
db::WriteBatch batchOf(const std::string& path, const Json& value) {
  db::WriteBatch batch;
  std::string error;
  std::vector<std::pair<std::string, Json>> values{{"", value}};
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
  // function that has a result.
  EXPECT_TRUE(db::makeWriteBatch(*db::parsePath(path), values, &batch, &error)) << error;
  return batch;
}

// Opens a store on the real file system. Functions it posts are discarded, and a storage failure
// fails the test. log is captured as a pointer, so the vector has to outlive the store; callers
// declare it first.
std::unique_ptr<JournalStore> openStore(const std::string& dir, std::vector<std::string>* log = nullptr,
                                        std::string* error = nullptr) {
  std::string ignored;
  return JournalStore::open(
      posixStorageEnv(), dir, [](std::function<void()>) {}, [](const std::string& why) { FAIL() << why; },
      [log](const std::string& line) {
        if (log) log->push_back(line);
      },
      error ? error : &ignored);
}

// Finds the non-empty journal file with the highest index, or returns an empty path when there is
// none. Comparing names as text gives the order of the indexes because they are padded with zeros
// to a fixed width. Empty files are passed over, since a test wants the file that holds its
// records.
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
    // Tickets count records of every kind: two writes and one device make 3. Revisions count tree
    // writes alone, which is why the reopened store below is at 4 after four writes and one
    // device.
    EXPECT_EQ(store->durableTicket(), 3u);
    // The snapshot takes the tree as it is now, with a/b still 1, and may still be running during
    // the two writes below. Leaving the block waits for it, so snapshot.json is complete before
    // the store is opened again.
    ASSERT_TRUE(store->snapshot());
    store->apply(batchOf("a/b", nullptr));  // after the snapshot: only in the new journal file
    store->apply(batchOf("z", "last"));
    store->flush();
  }
  auto store = openStore(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->revision(), 4u);
  // a/b is gone although the snapshot holds it, so its removal must have been replayed on top.
  EXPECT_EQ(db::nodeToJson(store->root()), Json::parse(R"({"a":{"c":{"x":[1,2]}},"z":"last"})"));
  EXPECT_EQ(store->deviceSecretHash("d1"), "hash1");
  EXPECT_TRUE(fs::exists(dir.path() + "/snapshot.json"));
}

// Loops encode their writes before the commit step, in whatever order their threads get there;
// the journal must hold them in the order they were applied, each with its own revision, and a
// write that changed nothing must leave no record.
TEST(JournalStoreTest, WritesEncodedAheadAreJournalledInTheOrderApplied) {
  testing::TempDir dir;
  {
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    const db::WriteBatch first = batchOf("k", "first"), second = batchOf("k", "second");
    const db::WriteBatch nothing = batchOf("absent", nullptr);
    std::string secondText, firstText, nothingText;
    std::thread([&] { secondText = store->encodeWrites(second); }).join();
    std::thread([&] { firstText = store->encodeWrites(first); }).join();
    nothingText = store->encodeWrites(nothing);
    store->applyEncoded(first, firstText);
    EXPECT_TRUE(store->applyEncoded(nothing, nothingText).changed.empty());
    store->applyEncoded(second, secondText);
    EXPECT_EQ(store->queuedTicket(), 2u);
    store->flush();
  }
  std::ifstream in(latestJournal(dir.path()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const RecordScan scan = scanRecords(bytes);
  ASSERT_EQ(scan.records.size(), 2u);
  EXPECT_EQ(Json::parse(scan.records[0]), Json::parse(R"({"r":1,"w":[["k","first"]]})"));
  EXPECT_EQ(Json::parse(scan.records[1]), Json::parse(R"({"r":2,"w":[["k","second"]]})"));
  auto store = openStore(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->revision(), 2u);
  EXPECT_EQ(db::nodeToJson(store->root()), Json::parse(R"({"k":"second"})"));
}

// The same directory is opened after a record was cut off, after a further good write, and after a
// byte was changed in the first file. The steps build on each other: the first block leaves two
// records, and the final damage needs a good one behind it.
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
    // Appending puts the fragment right behind the second record, because the store closed above
    // has cut its reserved zeros off.
    std::ofstream out(journal, std::ios::app | std::ios::binary);
    std::string torn = encodeRecord(R"({"r":3,"w":[["k",3]]})");
    // Three bytes are missing, so the record announces more than the file holds. Its revision 3
    // was never acknowledged, and the store must come back at 2.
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
    // This write takes revision 3 again, the number the dropped record carried. Reading back 4 and
    // not 3 shows that nothing of the fragment is left.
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
    // The name is spelled out because latestJournal() would pick the newest file, while the damage
    // has to lie in the oldest.
    if (e.path().filename().string() == "journal.0000000000000000.log") first = e.path().string();
  }
  ASSERT_FALSE(first.empty());
  {
    // Opened for reading and writing, which overwrites in place; an output stream alone would
    // empty the file first.
    std::fstream f(first, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 10 lies in the first of the file's two records. The second is still whole behind it, so
    // this cannot pass for a torn tail.
    f.seekp(10);
    f.put('#');
  }
  std::string error;
  EXPECT_FALSE(openStore(dir.path(), nullptr, &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// The journal file is grown in reserved steps of zeros, so a flush syncs data alone; a clean
// stop cuts the zeros off, and after a crash recovery does, silently, keeping every record.
TEST(JournalStoreTest, ReservedJournalSpaceIsCutOnAStopAndAfterACrash) {
  testing::TempDir dir, crashed;
  std::string journal;
  uint64_t written = 0;
  {
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    for (int i = 1; i <= 3; ++i) store->apply(batchOf("k" + std::to_string(i), i));
    store->flush();
    journal = latestJournal(dir.path());
    ASSERT_FALSE(journal.empty());
    std::string bytes;
    ASSERT_TRUE(posixStorageEnv().readFile(journal, &bytes).ok());
    // Three small records fit into the first step, so the file is exactly one step long: 4 << 20 =
    // 4194304 bytes.
    EXPECT_EQ(bytes.size(), kJournalReserveStep);
    RecordScan scan = scanRecords(bytes);
    EXPECT_EQ(scan.records.size(), 3u);
    EXPECT_TRUE(scan.reservedOnly);
    // goodBytes is where the last whole record ends, hence the length the file must have once the
    // zeros are cut.
    written = scan.goodBytes;
    // What a kill -9 now leaves on disk: every record flushed, the reserved zeros after them.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::copy(e.path(), crashed.path() + "/" + e.path().filename().string());
  }
  // The store is destroyed by now, so the file has shrunk from a full step to its three records.
  EXPECT_EQ(fs::file_size(journal), written);
  for (const std::string& d : {dir.path(), crashed.path()}) {
    std::vector<std::string> log;
    auto store = openStore(d, &log);
    ASSERT_TRUE(store) << d;
    EXPECT_EQ(db::nodeToJson(store->root()), Json({{"k1", 1}, {"k2", 2}, {"k3", 3}}));
    EXPECT_TRUE(log.empty()) << log[0];  // reserved space is no torn record
  }
  // Recovery cuts the copied file to the same length that a clean stop gives the original.
  EXPECT_EQ(fs::file_size(crashed.path() + "/" + fs::path(journal).filename().string()), written);
}

// Replaces the whole file. The stream closes on return, so the bytes are in place before a store
// opens the directory; binary mode keeps encoded records unaltered.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

Json readJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Json::parse(in);
}

// The snapshot falls between two rounds of bindings, so recovery has to lay the second round over
// the first. An empty user means unbinding, and d3 shows that a device never added may be unbound
// too.
TEST(JournalStoreTest, DeviceBindingsSurviveRestartsAndSnapshots) {
  testing::TempDir dir;
  {
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    store->addDevice("d1", "hash1");
    store->addDevice("d2", "hash2");
    store->bindDeviceUser("d1", "anna");
    store->bindDeviceUser("d2", "bruno");
    // Only changes are journalled: a binding the device already has, or an unbind of an unbound device, queue nothing.
    const uint64_t queued = store->queuedTicket();
    store->bindDeviceUser("d1", "anna");
    store->bindDeviceUser("d3", "");
    EXPECT_EQ(store->queuedTicket(), queued);
    store->flush();
    ASSERT_TRUE(store->snapshot());
    store->bindDeviceUser("d1", "carla");  // after the snapshot: only in the new journal file
    store->bindDeviceUser("d2", "");
    store->flush();
  }
  // The snapshot holds the bindings as they were when it started. The values expected in the first
  // pass below can therefore come only from replaying the later journal.
  EXPECT_EQ(readJson(dir.path() + "/snapshot.json")["deviceUsers"], Json({{"d1", "anna"}, {"d2", "bruno"}}));
  for (const char* pass : {"snapshot and the journal after it", "a snapshot alone"}) {
    SCOPED_TRACE(pass);
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->deviceUser("d1"), "carla");
    // An unbinding has to survive like a binding: if it were lost, bruno would return from the
    // snapshot.
    EXPECT_EQ(store->deviceUser("d2"), "");
    EXPECT_EQ(store->devicesBoundTo("carla"), std::vector<std::string>{"d1"});
    // A binding record is not mistaken for a device's credential.
    EXPECT_EQ(store->deviceSecretHash("d1"), "hash1");
    EXPECT_EQ(store->deviceSecretHash("d2"), "hash2");
    ASSERT_TRUE(store->snapshot());  // the next pass starts from this snapshot with an empty journal
  }
}

// A snapshot without deviceUsers and a journal without binding records must load as having no
// bindings. The snapshot names journal 0, and file 0 is replayed on top of it: the device record
// adds d2 without a revision, and the write with r 2 follows the snapshot's rev 1.
TEST(JournalStoreTest, DataWrittenBeforeDeviceBindingsLoads) {
  testing::TempDir dir;
  writeFile(dir.path() + "/snapshot.json",
            R"({"format":1,"rev":1,"journal":0,"devices":{"d1":"hash1"},"tree":{"a":1}})");
  writeFile(dir.path() + "/journal.0000000000000000.log",
            encodeRecord(R"({"d":"d2","h":"hash2"})") + encodeRecord(R"({"r":2,"w":[["b",2]]})"));
  {
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(db::nodeToJson(store->root()), Json({{"a", 1}, {"b", 2}}));
    EXPECT_EQ(store->deviceSecretHash("d1"), "hash1");
    EXPECT_EQ(store->deviceSecretHash("d2"), "hash2");
    EXPECT_EQ(store->deviceUser("d1"), "");
    EXPECT_EQ(store->deviceUser("d2"), "");
    // The first binding in such a directory. snapshot.json still lacks the key, so the reopened
    // store learns of it from the journal.
    store->bindDeviceUser("d2", "anna");
    store->flush();
  }
  auto store = openStore(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->deviceUser("d2"), "anna");
}

// Each case spoils one thing and keeps the rest valid, so nothing else can cause the refusal.
TEST(JournalStoreTest, MalformedDeviceDataIsRefusedWithAReason) {
  const std::string goodSnapshot = R"({"format":1,"rev":0,"journal":0,"devices":{},"tree":null})";
  struct Case {
    const char* what;
    std::string snapshot;  // empty: none
    std::string record;    // empty: no journal
  } cases[] = {
      {"binding record with a user that is not text", "", R"({"d":"d1","u":5})"},
      {"device record with a device that is not text", "", R"({"d":7,"h":"x"})"},
      {"device record without a hash", "", R"({"d":"d1"})"},
      {"snapshot bindings not an object", R"({"format":1,"rev":0,"journal":0,"deviceUsers":["d1"],"tree":null})", ""},
      {"snapshot binding not text", R"({"format":1,"rev":0,"journal":0,"deviceUsers":{"d1":1},"tree":null})", ""},
      {"snapshot devices not text", R"({"format":1,"rev":0,"journal":0,"devices":{"d1":1},"tree":null})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    // A case about a record gets a valid snapshot, which leaves the record as the one thing to
    // refuse.
    writeFile(dir.path() + "/snapshot.json", c.snapshot.empty() ? goodSnapshot : c.snapshot);
    // encodeRecord gives the bad text a valid checksum. The record is thus refused for its content
    // and not dropped as a torn tail.
    if (!c.record.empty()) writeFile(dir.path() + "/journal.0000000000000000.log", encodeRecord(c.record));
    std::string error;
    EXPECT_FALSE(openStore(dir.path(), nullptr, &error));
    // The reason has to mention a device, so a refusal on other grounds does not pass.
    EXPECT_NE(error.find("device"), std::string::npos) << error;
  }
}

// Keeps frames parsed, in the order sent. Closing is ignored, as no test here looks at it.
struct RecordingSink : SessionSink {
  std::vector<Json> frames;
  void send(std::string frame) override { frames.push_back(Json::parse(frame)); }
  void close(uint16_t, std::string) override {}
};

// The service over a journal, with one connection that has said hello.
struct JournalService {
  // A reference, so the store must outlive the service; tests create the store first and locals
  // are destroyed in reverse order.
  JournalStore& store;
  ServiceCore core;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  ServiceCore::SessionId id;
  uint64_t nextId = 1;

  // The clock stands still at 0 and log lines are dropped. The hello goes through request() like
  // any other frame and so takes id 1.
  JournalService(JournalStore& s, const db::AccessRules& rules)
      : store(s), core(s, rules, CoreLimits{}, [] { return int64_t{0}; }, [](const std::string&) {}) {
    id = core.open(sink, "t");
    request({{"op", "hello"}, {"v", 1}});
  }
  // Frames the request produced before anything more is on disk.
  std::vector<Json> send(Json frame) {
    frame["id"] = nextId++;
    // Emptied first, so that what is returned belongs to this request. The returned copy is taken
    // before any flush.
    sink->frames.clear();
    core.receive(id, frame.dump());
    return sink->frames;
  }
  // The reply, once the journal is flushed (which releases what waits for the disk).
  Json request(Json frame) {
    // The result is dropped because frames sent at once also stay in the sink, where the flush
    // adds those that waited for the disk. The last one is taken as the reply, or null if there is
    // none.
    send(std::move(frame));
    store.flush();
    return sink->frames.empty() ? Json() : sink->frames.back();
  }
};

// A login made before a restart of the service holds for the device afterwards.
TEST(JournalStoreTest, ALoginHoldsForTheDeviceAcrossARestart) {
  std::string error;
  auto rules = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
  ASSERT_TRUE(rules) << error;
  const Json setOwn = {{"op", "set"}, {"path", "users/bruno/mnt"}, {"value", 1}};
  const Json setOther = {{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 1}};
  // The binding reaches the restarted store by two routes, replayed from the journal or read from
  // the snapshot, and each gets a pass.
  for (bool snapshotBeforeRestart : {false, true}) {
    SCOPED_TRACE(snapshotBeforeRestart ? "with a snapshot" : "journal only");
    testing::TempDir dir;
    std::string credential;
    {
      auto store = openStore(dir.path());
      ASSERT_TRUE(store);
      JournalService service(*store, *rules);
      // This signIn names no credential and receives one. It stands for the device and is all that
      // is carried over the restart besides the directory.
      credential = service.request({{"op", "signIn"}}).value("credential", "");
      // anna is created last and her reply names her, so the login as bruno below is a change of
      // user and not a repeat.
      for (const char* name : {"bruno", "anna"}) {
        Json created = service.request(
            {{"op", "create"}, {"path", std::string("users/") + name}, {"value", {{"password", name}}}});
        ASSERT_EQ(created["user"], name) << created;
      }
      // The login's ack waits until its binding is on disk.
      EXPECT_EQ(service.send({{"op", "login"}, {"user", "bruno"}, {"password", "bruno"}}), std::vector<Json>{});
      // No further frame is sent: the flush alone has to release the ack that was held back.
      store->flush();
      ASSERT_EQ(service.sink->frames.size(), 1u);
      EXPECT_EQ(service.sink->frames[0]["user"], "bruno");
      if (snapshotBeforeRestart) {
        ASSERT_TRUE(store->snapshot());
      }
    }
    auto store = openStore(dir.path());
    ASSERT_TRUE(store);
    JournalService service(*store, *rules);
    // Only the credential is presented, no password, so the user in the reply must come from the
    // stored binding.
    Json ack = service.request({{"op", "signIn"}, {"credential", credential}});
    EXPECT_EQ(ack["user"], "bruno") << ack;
    EXPECT_EQ(service.request(setOwn)["op"], "ack");
    // Together with the line above this pins the identity down: bruno may write his own record and
    // not anna's.
    EXPECT_EQ(service.request(setOther)["code"], "permission_denied");
  }
}

}  // namespace
}  // namespace tarvola::server
