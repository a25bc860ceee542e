// What one change of one public venue costs a guest on the venues screen, with N = 10, 100 and 500
// venues open. One headless App (in-memory database, manual clock) shows the venues screen with N
// venues in `pub`; then, one at a time:
//   change   a venue in the middle of the list gets one more player (its `g`), and back
//   add      a venue is published between two others
//   remove   that venue goes again
// For each: the time the App's loop spends on the delivery (the subscription's value handed over and
// the list brought up to date) and the allocations made meanwhile, per event. The writes themselves
// are the service's and are not counted. Run it in a Release build.
//
// Allocations are counted by replacing the global operator new of this program.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/screen_numbers.h"
#include "assets/house_ads.h"
#include "headless/app_controls.h"
#include "platform/memory_database.h"
#include "ui/find.h"

namespace {
std::atomic<uint64_t> gAllocs{0};
}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  return p;
}
// Out of line, so that the compiler does not pair an inlined free with a new it cannot see.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace tarvola {
namespace {

struct Guest {
  Guest(ManualClock& clock, MemoryDatabase& database) : loop(clock), db(database.connect(loop)), ads(loop) {
    db->setUser("ospite");
    store.set("utente", "ospite");
    app = std::make_unique<App>(Services{loop, *db, store, backend, audio, haptics, ads, {}, {}, nullptr, nullptr});
  }
  EventLoop loop;
  std::unique_ptr<MemoryConnection> db;
  MemoryLocalStore store;
  HeadlessBackend backend;
  SilentAudio audio;
  NullHaptics haptics;
  HouseAds ads;
  std::unique_ptr<App> app;
};

std::string hostName(int i) { return "locandiere" + std::to_string(1000 + 2 * i); }

Json venue(int i, int g) { return Json{{"pst", 1 + i % 2}, {"mod", 1 + i % 2}, {"max", 8}, {"g", g}}; }

int rows(Guest& guest) {
  DisplayObject* content = ui::findDeep(guest.app->stage.root(), "scrollerPub/_content");
  if (!content) return -1;
  int n = 0;
  for (const auto& child : content->children()) n += child->name == "elPub" ? 1 : 0;
  return n;
}

struct Cost {
  double us = 0;
  double allocs = 0;
};

// Runs the guest's loop until it is idle, timing it and counting its allocations.
Cost handle(Guest& guest) {
  const uint64_t allocs0 = gAllocs.load(std::memory_order_relaxed);
  const auto start = std::chrono::steady_clock::now();
  while (guest.loop.runReady() > 0) {
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  return {us, static_cast<double>(gAllocs.load(std::memory_order_relaxed) - allocs0)};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool run(int n) {
  constexpr int kEvents = 200;
  ManualClock clock;
  MemoryDatabase database;
  database.write("users/ospite", Json{{"mail", "o@posta.it"}, {"mnt", 100}});
  Guest guest(clock, database);
  guest.app->start();
  guest.loop.advance(clock, 3000);
  if (!testing::tapControl(*guest.app, "cmdPub")) {
    std::fprintf(stderr, "venues_bench: the main menu's venues button cannot be tapped\n");
    return false;
  }
  guest.loop.advance(clock, 500);
  for (int i = 0; i < n; ++i) database.write("pub/" + hostName(i), venue(i, 3));
  guest.loop.advance(clock, 500);
  if (guest.app->Screen != screen::kPub || rows(guest) != n) {
    std::fprintf(stderr, "venues_bench: %d rows on screen %d, %d expected\n", rows(guest), guest.app->Screen, n);
    return false;
  }
  std::vector<double> changeUs, addUs, removeUs;
  double changeAllocs = 0, addAllocs = 0, removeAllocs = 0;
  const int middle = n / 2;
  // Between two published names: inserted in the middle of the list.
  const std::string added = hostName(middle) + "b";
  for (int e = 0; e < kEvents; ++e) {
    database.write("pub/" + hostName(middle) + "/g", 4 + e % 2);
    Cost c = handle(guest);
    changeUs.push_back(c.us);
    changeAllocs += c.allocs;
    database.write("pub/" + added, venue(middle, 2));
    c = handle(guest);
    addUs.push_back(c.us);
    addAllocs += c.allocs;
    database.write("pub/" + added, nullptr);
    c = handle(guest);
    removeUs.push_back(c.us);
    removeAllocs += c.allocs;
  }
  if (rows(guest) != n) {
    std::fprintf(stderr, "venues_bench: %d rows after the changes, %d expected\n", rows(guest), n);
    return false;
  }
  std::printf("  N = %3d   change %8.1f us %7.0f allocs   add %8.1f us %7.0f allocs   remove %8.1f us %7.0f allocs\n",
              n, median(changeUs), changeAllocs / kEvents, median(addUs), addAllocs / kEvents, median(removeUs),
              removeAllocs / kEvents);
  return true;
}

}  // namespace
}  // namespace tarvola

int main() {
  std::printf("venues_bench: one guest on the venues screen with N venues; per event (median time, mean allocations):\n");
  for (int n : {10, 100, 500}) {
    if (!tarvola::run(n)) return 1;
  }
  return 0;
}
