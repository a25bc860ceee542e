// A whole hand at eight players (a companion game everybody passes into a liscio): what each
// trick costs the table. Eight headless Apps on one in-memory database and one manual clock, each
// connection counted: the database calls issued (writes, conditional ones included), the
// subscription deliveries received, the JSON bytes of both (the values as the handlers receive
// them: the whole room record on every delivery), and the time the clients' loops spend on the
// hand. Prints the figures per trick, and the record's size for scale.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/screens/table_screen.h"
#include "assets/house_ads.h"
#include "bench/counting_database.h"
#include "game/rules/deal.h"
#include "platform/memory_database.h"

namespace tarvola {
namespace {

struct Client {
  Client(ManualClock& clock, MemoryDatabase& database, const std::string& name)
      : loop(clock), db(database.connect(loop)), ads(loop) {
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
};

struct Tavolo {
  ManualClock clock;
  MemoryDatabase database;
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<EventLoop*> loops;
  double cpuUs = 0;

  // Runs the clients' due work for ms of the clock, timing it.
  void avanza(int64_t ms) {
    const auto start = std::chrono::steady_clock::now();
    advanceLoops(clock, loops, ms);
    cpuUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  Client* diTurno() {
    const auto& r = clients[0]->app->tavolo.record();
    if (!r) return nullptr;
    for (auto& c : clients) {
      if (c->app->utente == r->dM) return c.get();
    }
    return nullptr;
  }
};

table::TableWidgets* widgets(Client& c) {
  auto* s = dynamic_cast<TableScreen*>(c.app->currentScreen());
  return s ? &s->widgets() : nullptr;
}

int run() {
  constexpr int kGiocatori = 8;
  Tavolo t;
  for (int i = 0; i < kGiocatori; ++i) {
    t.clients.push_back(std::make_unique<Client>(t.clock, t.database, "giocatore" + std::to_string(i)));
    t.loops.push_back(&t.clients.back()->loop);
    t.database.write("users/giocatore" + std::to_string(i), Json{{"mail", "g@posta.it"}, {"mnt", 100}});
  }
  for (auto& c : t.clients) c->app->start();
  t.avanza(3000);
  for (int i = 0; i < kGiocatori; ++i) {
    t.database.write("users/giocatore" + std::to_string(i) + "/oL/t", t.clock.nowMs() / 1000);
  }
  t.clients[0]->app->rooms().fcmdCreaStanza();
  t.avanza(500);
  for (int i = 1; i < kGiocatori; ++i) {
    t.clients[static_cast<size_t>(i)]->app->rooms().entraComeOspite("giocatore0", 0);
    t.avanza(1000);
  }
  t.avanza(2000);
  for (int i = 1; i < kGiocatori; ++i) t.clients[static_cast<size_t>(i)]->app->rooms().fcmdPronto();
  t.avanza(6000);
  t.clients[0]->app->rooms().fcmdStartPartita();
  t.avanza(12000);  // the countdown, the deal and its animation
  const auto& dato = t.clients[0]->app->tavolo.record();
  if (!dato || dato->stato != "call") {
    std::fprintf(stderr, "play_bench: the hand was not dealt\n");
    return 1;
  }
  // Everybody passes (a pass waits for its button to have faded in).
  for (int k = 0; k < 60 && t.clients[0]->app->tavolo.record()->stato == "call"; ++k) {
    Client* c = t.diTurno();
    if (!c) return 1;
    c->app->tavolo.gioco().fcmdPassa();
    t.avanza(500);
  }
  t.avanza(300);
  if (t.clients[0]->app->tavolo.record()->stato != "stPt") {
    std::fprintf(stderr, "play_bench: the liscio did not start (%s, dM %s)\n",
                 t.clients[0]->app->tavolo.record()->stato.c_str(), t.clients[0]->app->tavolo.record()->dM.c_str());
    return 1;
  }
  const auto dims = rules::dimensioniMano(kGiocatori, true);
  const int prese = dims ? dims->k : 0;
  for (auto& c : t.clients) c->db.counts = {};
  t.cpuUs = 0;
  size_t recordMax = 0;
  for (int p = 0; p < prese; ++p) {
    for (int j = 0; j < kGiocatori; ++j) {
      Client* c = t.diTurno();
      table::TableWidgets* w = c ? widgets(*c) : nullptr;
      if (!w) return 1;
      int scelta = -1;
      for (int i = 0; i < 12 && scelta < 0; ++i) {
        if (w->hand.place(i).visible && !w->hand.place(i).carta().empty() && !w->hand.place(i).scuro()) scelta = i;
      }
      if (scelta < 0) return 1;
      w->hand.fselCarta(w->hand.place(scelta));
      t.avanza(150);
      c->app->tavolo.gioco().gioco().fcmdGiocaCarta();
      t.avanza(300);
      recordMax = std::max(recordMax, t.database.peek("stanza/giocatore0").toJson().dump().size());
    }
    t.avanza(2600);  // the trick gathered, the winner leads
  }
  t.avanza(3000);
  Counts total;
  for (auto& c : t.clients) {
    total.writes += c->db.counts.writes;
    total.reads += c->db.counts.reads;
    total.deliveries += c->db.counts.deliveries;
    total.bytesUp += c->db.counts.bytesUp;
    total.bytesDown += c->db.counts.bytesDown;
    total.bytesDelta += c->db.counts.bytesDelta;
  }
  int scritte = 0;
  for (auto& c : t.clients) scritte += c->app->tavolo.gioco().gioco().preseScritte();
  const double n = prese;
  std::printf("play_bench: a hand of %d players, %d tricks of %d cards (%d tricks booked); per trick:\n",
              kGiocatori, prese, kGiocatori, scritte);
  std::printf("  database writes issued      %7.2f  (reads %.2f)\n", total.writes / n, total.reads / n);
  std::printf("  events delivered            %7.2f  (to %d clients)\n", total.deliveries / n, kGiocatori);
  std::printf("  JSON bytes up / down        %7.0f / %.0f  (the room record at most %zu bytes)\n",
              total.bytesUp / n, total.bytesDown / n, recordMax);
  std::printf("  of which changed (JSON patch) %6.0f  (what a wire of deltas carries)\n", total.bytesDelta / n);
  std::printf("  client CPU, all %d clients  %7.0f us (%.0f us per client)\n", kGiocatori, t.cpuUs / n,
              t.cpuUs / n / kGiocatori);
  return 0;
}

}  // namespace
}  // namespace tarvola

int main() { return tarvola::run(); }
