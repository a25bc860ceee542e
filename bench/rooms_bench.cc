// A lobby of eight where one member toggles its ready flag: what one toggle costs the table.
// Eight headless Apps on one in-memory database and one manual clock, each connection counted:
// the database calls issued (writes, conditional ones included, and reads), the subscription
// deliveries received, the JSON bytes of both (what the wire carries as values, framing aside),
// and the time each client's loop spends handling the toggle. Prints the figures per toggle.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/house_ads.h"
#include "bench/counting_database.h"
#include "platform/memory_database.h"

namespace tarvola {
namespace {

struct Client {
  Client(ManualClock& clock, MemoryDatabase& database, const std::string& name)
      : loop(clock), db(database.connect(loop)), ads(loop) {
    // A device already logged in as its user, as after a registration.
    db.inner().setUser(name);
    store.set("utente", name);
    app = std::make_unique<App>(Services{loop, db, store, backend, audio, haptics, ads, {}, {}, nullptr, nullptr});
  }
  EventLoop loop;
  CountingDatabase db;
  MemoryLocalStore store;
  HeadlessBackend backend;
  SilentAudio audio;
  NullHaptics haptics;
  HouseAds ads;
  std::unique_ptr<App> app;
  double handlerUs = 0;
};

int run() {
  constexpr int kMembers = 8;
  constexpr int kToggles = 200;
  ManualClock clock;
  MemoryDatabase database;
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<EventLoop*> loops;
  for (int i = 0; i < kMembers; ++i) {
    clients.push_back(std::make_unique<Client>(clock, database, "giocatore" + std::to_string(i)));
    loops.push_back(&clients.back()->loop);
  }
  // Their accounts: a record with coins, which the profile loads (the login itself is not measured).
  for (int i = 0; i < kMembers; ++i) {
    database.write("users/giocatore" + std::to_string(i), Json{{"mail", "g@posta.it"}, {"mnt", 100}});
  }
  for (auto& c : clients) c->app->start();
  advanceLoops(clock, loops, 3000);
  // The presence the rows poll: everybody online.
  for (int i = 0; i < kMembers; ++i) {
    database.write("users/giocatore" + std::to_string(i) + "/oL/t", clock.nowMs() / 1000);
  }
  clients[0]->app->rooms().fcmdCreaStanza();
  advanceLoops(clock, loops, 500);
  for (int i = 1; i < kMembers; ++i) {
    clients[static_cast<size_t>(i)]->app->rooms().entraComeOspite("giocatore0", 0);
    advanceLoops(clock, loops, 1000);
  }
  advanceLoops(clock, loops, 2000);
  if (clients[0]->app->rooms().giocatoriStanza.size() != kMembers) {
    std::fprintf(stderr, "rooms_bench: the lobby did not fill (%zu of %d)\n",
                 clients[0]->app->rooms().giocatoriStanza.size(), kMembers);
    return 1;
  }
  for (auto& c : clients) c->db.counts = {};
  Client& toggler = *clients[3];
  for (int t = 0; t < kToggles; ++t) {
    toggler.app->rooms().fcmdPronto();
    // Every loop until nothing is left: each client's share of the handling, timed.
    for (bool busy = true; busy;) {
      busy = false;
      for (auto& c : clients) {
        const auto start = std::chrono::steady_clock::now();
        const int ran = c->loop.runReady();
        c->handlerUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        busy = busy || ran > 0;
      }
    }
  }
  Counts total;
  for (auto& c : clients) {
    total.writes += c->db.counts.writes;
    total.reads += c->db.counts.reads;
    total.deliveries += c->db.counts.deliveries;
    total.bytesUp += c->db.counts.bytesUp;
    total.bytesDown += c->db.counts.bytesDown;
  }
  const double n = kToggles;
  std::printf("rooms_bench: a lobby of %d, one member toggles ready %d times; per toggle:\n", kMembers, kToggles);
  std::printf("  database writes issued      %6.2f  (reads %.2f)\n", total.writes / n, total.reads / n);
  std::printf("  events delivered            %6.2f  (to %d clients)\n", total.deliveries / n, kMembers);
  std::printf("  JSON bytes up / down        %6.0f / %.0f\n", total.bytesUp / n, total.bytesDown / n);
  double sum = 0, worst = 0;
  for (auto& c : clients) {
    const double us = c->handlerUs / n;
    sum += us;
    worst = std::max(worst, us);
  }
  std::printf("  handler time per client     %6.1f us mean, %.1f us the slowest (the toggler %.1f us)\n",
              sum / kMembers, worst, toggler.handlerUs / n);
  return 0;
}

}  // namespace
}  // namespace tarvola

int main() { return tarvola::run(); }
