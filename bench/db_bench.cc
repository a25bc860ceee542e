// db_bench: what a room of the game costs the tree engine and the in-memory database.
//
//   RoomUpdate/<rooms>         one multi-path update of 3 keys of a 3 KB room record, delivered to
//                              8 value subscribers of the record (8 clients, 8 loops), in a tree of
//                              <rooms> rooms: time per update and allocations/bytes per update.
//   EngineRoomUpdate/<rooms>   the same update in the engine alone: applyUpdate + the index lookup.
//   Subscribe/10000            subscribe to one room among 10,000, first value delivered, then
//                              unsubscribe.
//   TreeMemory/10000           builds 10,000 distinct 3 KB rooms in one tree; reports bytes per room.
//
// Allocations are counted by replacing the global operator new of this program.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "db/subscription_index.h"
#include "db/update.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/memory_database.h"

namespace {
std::atomic<uint64_t> gAllocs{0};
std::atomic<uint64_t> gBytes{0};
std::atomic<int64_t> gLive{0};
}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(n, std::memory_order_relaxed);
  gLive.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace tarvola {
namespace {

// A room record as the game writes it at the table with 8 players: about 3 KB of JSON.
Json roomRecord(int seed) {
  static const char* kNames[] = {"annamaria1977", "brunettorossi", "carlottabianchi", "dariolino2002",
                                 "eleninaverdi", "fabiolonegro", "ginevrinamare", "ugolinoconte"};
  Json pls = Json::object(), ptCum = Json::object(), ord = Json::array();
  for (int i = 0; i < 8; ++i) {
    std::string name = std::string(kNames[i]) + std::to_string(seed % 997);
    Json hand = Json::array();
    for (int c = 0; c < 5; ++c) hand.push_back(std::to_string((c + i + seed) % 10) + "cbsd"[c % 4]);
    pls[name] = {{"cMan", hand}, {"cPrs", {"", "9c", "8b", "7s", "1d", "2c", "3s", "4b", "5d", "6c", "0s", "9d", "8s", "7b", "1c", "2d",
                                   "3b", "4s", "5c", "6d", "0b"}}, {"cG", ""}, {"pnt", "no"},
                 {"mnt", 12000 + i + seed}, {"del", "no"}, {"msg", " "}};
    ptCum[name] = {{"ptg", i * 3}};
    ord.push_back(name);
  }
  return {{"stato", "stPt"}, {"init", "n"}, {"id", seed % 1000}, {"pub", 1}, {"mod", 2}, {"max", 8}, {"pst", 5},
          {"m", "annamaria1977$$ciao a tutti, chi gioca la prossima? io ci sono, facciamo una partita a otto e poi "
                "vediamo chi vince la serata, la posta resta a cinque"}, {"ord", ord}, {"isCmp", "si"}, {"dM", ord[0]}, {"Pr", ord[1]},
          {"PrP", ord[2]}, {"tPt", "n"}, {"Ch", ord[3]}, {"cmpC", "9c"}, {"cmp", ""},
          {"sqA", {ord[3], ord[4], ord[5]}}, {"sqB", {ord[0], ord[1], ord[2], ord[6], ord[7]}}, {"trf", "5d"},
          {"pov", ""}, {"monte", {"1c", "2b", "3s", "4d", "5c"}}, {"Abb", ""}, {"Off", ""},
          {"pls", pls}, {"ptCum", ptCum}};
}

std::string roomKey(int i) { return "host" + std::to_string(i); }

void fillRooms(MemoryDatabase& db, int rooms) {
  for (int i = 0; i < rooms; ++i) db.write("stanza/" + roomKey(i), roomRecord(i));
}

// 8 clients on one manual clock, each subscribed to room 0; client 0 plays a card.
void RoomUpdate(benchmark::State& state) {
  ManualClock clock;
  MemoryDatabase db;
  fillRooms(db, static_cast<int>(state.range(0)));
  std::vector<std::unique_ptr<EventLoop>> loops;
  std::vector<std::unique_ptr<MemoryConnection>> clients;
  int64_t deliveries = 0;
  const std::string path = "stanza/" + roomKey(0);
  for (int i = 0; i < 8; ++i) {
    loops.push_back(std::make_unique<EventLoop>(clock));
    clients.push_back(db.connect(*loops.back()));
    clients.back()->subscribe(path, [&deliveries](const Snapshot& s) { deliveries += s.exists(); });
  }
  auto runAll = [&] {
    for (auto& l : loops) l->runReady();
  };
  runAll();
  deliveries = 0;
  const std::string player = db.peek(path + "/ord/0").str();
  // JSON values prepared outside the timed loop, as the app builds them once per move.
  const PathValues moves[2] = {{{"stato", "stPt"}, {"dM", "b"}, {"pls/" + player + "/cG", "9c"}},
                               {{"stato", "chEnd"}, {"dM", "a"}, {"pls/" + player + "/cG", ""}}};
  uint64_t allocs0 = gAllocs, bytes0 = gBytes;
  int64_t n = 0;
  for (auto _ : state) {
    clients[0]->update(path, moves[n & 1]);
    runAll();
    ++n;
  }
  state.counters["allocs/update"] = static_cast<double>(gAllocs - allocs0) / static_cast<double>(n);
  state.counters["bytes/update"] = static_cast<double>(gBytes - bytes0) / static_cast<double>(n);
  state.counters["deliveries/update"] = static_cast<double>(deliveries) / static_cast<double>(n);
  state.counters["record_json_bytes"] = static_cast<double>(db.peek(path).toJson().dump().size());
}
BENCHMARK(RoomUpdate)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The engine's share of the same update: the batch is validated and applied, the index consulted.
void EngineRoomUpdate(benchmark::State& state) {
  db::NodePtr root;
  int rooms = static_cast<int>(state.range(0));
  std::vector<db::ChildMap::Entry> entries;
  for (int i = 0; i < rooms; ++i) {
    db::NodePtr room;
    db::nodeFromJson(roomRecord(i), db::kMaxDepth, &room, nullptr);
    entries.push_back({roomKey(i), room});
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return db::compareKeys(a.key, b.key) < 0; });
  root = db::Node::makeRecord(db::ChildMap().set("stanza", db::Node::makeRecord(db::ChildMap::fromSorted(entries))));
  db::SubscriptionIndex index;
  const db::Path base{"stanza", roomKey(0)};
  for (uint64_t id = 1; id <= 8; ++id) index.add(id, base);
  const std::string player(nodeAt(root, {"stanza", roomKey(0), "ord", "0"})->stringValue());
  const std::vector<std::pair<std::string, Json>> moves[2] = {
      {{"stato", "stPt"}, {"dM", "b"}, {"pls/" + player + "/cG", "9c"}},
      {{"stato", "chEnd"}, {"dM", "a"}, {"pls/" + player + "/cG", ""}}};
  uint64_t allocs0 = gAllocs, bytes0 = gBytes;
  int64_t n = 0;
  size_t affected = 0;
  for (auto _ : state) {
    db::WriteBatch batch;
    db::makeWriteBatch(base, moves[n & 1], &batch, nullptr);
    db::UpdateResult r = db::applyUpdate(root, batch);
    affected += index.affected(r.changed).size();
    root = r.root;
    ++n;
  }
  state.counters["allocs/update"] = static_cast<double>(gAllocs - allocs0) / static_cast<double>(n);
  state.counters["bytes/update"] = static_cast<double>(gBytes - bytes0) / static_cast<double>(n);
  state.counters["affected/update"] = static_cast<double>(affected) / static_cast<double>(n);
}
BENCHMARK(EngineRoomUpdate)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

void Subscribe(benchmark::State& state) {
  ManualClock clock;
  MemoryDatabase db;
  int rooms = static_cast<int>(state.range(0));
  fillRooms(db, rooms);
  EventLoop loop(clock);
  auto client = db.connect(loop);
  int64_t delivered = 0, i = 0;
  for (auto _ : state) {
    SubscriptionId id = client->subscribe("stanza/" + roomKey(static_cast<int>(i++ % rooms)),
                                          [&delivered](const Snapshot& s) { delivered += s.numChildren() > 0; });
    loop.runReady();
    client->unsubscribe(id);
  }
  state.counters["first_values"] = static_cast<double>(delivered) / static_cast<double>(i);
}
BENCHMARK(Subscribe)->Arg(10000)->Unit(benchmark::kMicrosecond);

void TreeMemory(benchmark::State& state) {
  int rooms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    int64_t live0 = gLive;
    state.ResumeTiming();
    MemoryDatabase db;
    fillRooms(db, rooms);
    state.PauseTiming();
    int64_t live = gLive - live0;
    state.counters["bytes/room"] = static_cast<double>(live) / rooms;
    state.counters["json_bytes/room"] = static_cast<double>(roomRecord(1).dump().size());
    state.ResumeTiming();
  }
}
BENCHMARK(TreeMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvola

BENCHMARK_MAIN();
