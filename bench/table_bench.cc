// Frame time of the table's widgets in the SDL back-end, offscreen at 640 x 960, for 8 players:
//   BM_DealFrame   the deal: the hand's places fly from the table's centre to their rest one
//                  after the other, the trump view opens, every seat's ring runs
//   BM_ThrowFrame  the play: the local card thrown to its place while the hand closes the gap,
//                  the seven other cards slide onto their places, the arrow bobs
// Each iteration advances the manual clock by one 16 ms frame (running the tweens) and draws;
// the animations start again when they end. The first frames, which rasterise every picture
// and text, are excluded. Writes table_bench_deal.png and table_bench_throw.png to look at.
// And the table's game at 8 players, eight clients on one in-memory database:
//   BM_BiddingStep    one bidding step (a pass moves dM on) delivered to every client: the
//                     record's handler, from the delivery to the redrawn table, per client
//   BM_GameDealFrame  the local client's frames while the game's own deal animation runs (the
//                     hand, the table suit sign and the buttons fading in), drawn by SDL
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <memory>

#include <nlohmann/json.hpp>

#include "assets/art/pictures.h"
#include "game/room_record.h"
#include "game/rules/deal.h"
#include "game/rules/seats.h"
#include "game/table/table_widgets.h"
#include "game/table_game.h"
#include "platform/display/display.h"
#include "platform/local_store.h"
#include "platform/memory_database.h"
#include "platform/sdl/sdl_backend.h"

namespace tarvola {
namespace {

const std::vector<std::string> kNomi = {"giulia", "marco", "chiara", "luca", "sara", "paolo", "elisa", "nico"};
const std::vector<std::string> kMano = {"9d", "5d", "8s", "3c", "0b"};
const std::vector<std::string> kTavolo = {"", "7c", "2c", "9c", "4s", "1c", "6c", "0c"};

struct Scene {
  ManualClock clock;
  EventLoop loop{clock};
  TweenEngine tweens{loop};
  SdlBackend backend{{.offscreen = true, .width = 640, .height = 960}};
  Stage stage{backend.textMetrics()};
  table::QuietTableHost host;
  table::TableWidgets w{stage.textMetrics(), tweens, host, 8};
  Scene() {
    stage.root().addChild(art::feltPicture());
    w.addTo(stage.root());
    w.etichettaSedili(kNomi, "giulia");
    w.semeTavolo.visible = true;
    w.semeTavolo.setSemeTavolo('d');
  }
  void frame() {
    loop.advance(clock, 16);
    backend.render(stage);
  }
};

// The deal: every place starts small at the centre and flies to its rest, 0.12 s apart.
void deal(Scene& s) {
  s.w.hand.showCarte(kMano);
  const auto l = table::layoutMano(static_cast<int>(kMano.size()));
  for (size_t i = 0; i < kMano.size(); ++i) {
    table::CardView& p = s.w.hand.place(static_cast<int>(i));
    p.x = 0;
    p.y = -500;
    p.scaleX = p.scaleY = 0.5;
    s.tweens.to(&p, 0.4, {.x = l.posizioni[i].x, .y = l.posizioni[i].y, .scale = l.scala},
                {.delay = 0.12 * static_cast<double>(i)});
  }
  s.w.trionfo.visible = true;
  s.w.trionfo.setForma(1);
  s.w.trionfo.setTrionfo("2d");
  s.w.trionfo.rimettiSotto();
  s.w.trionfo.mostraTrionfo();
  for (int k = 0; k < 8; ++k) s.w.seat(k).iniziaTimer();
}

void play(Scene& s) {
  s.w.hand.showCarte(kMano);
  for (int k = 0; k < 8; ++k) s.w.posto(k).svuota();
  s.w.hand.giocaCarta("8s", {"9d", "5d", "3c", "0b"});
  for (int k = 1; k < 8; ++k) {
    s.w.posto(k).animaCarta();
    s.w.posto(k).card().setCarta(kTavolo[k]);
  }
  s.w.hand.animaFreccia();
}

void run(benchmark::State& state, void (*cycle)(Scene&), const char* png) {
  Scene s;
  if (!s.backend.ok()) {
    state.SkipWithError(s.backend.error().c_str());
    return;
  }
  int64_t next = 0;
  auto step = [&] {
    if (s.clock.uptimeMs() >= next) {
      cycle(s);
      next = s.clock.uptimeMs() + 1200;  // deal or throw, then again
    }
    s.frame();
  };
  for (int i = 0; i < 160; ++i) step();  // warm-up: every texture exists
  for (int i = 0; i < 20 && s.clock.uptimeMs() + 16 < next; ++i) step();
  std::string error;
  if (!s.backend.renderToPng(s.stage, png, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["ms_per_frame"] = state.iterations() ? ms / double(state.iterations()) : 0;  // target < 4
}

void BM_DealFrame(benchmark::State& state) { run(state, deal, "table_bench_deal.png"); }
void BM_ThrowFrame(benchmark::State& state) { run(state, play, "table_bench_throw.png"); }

BENCHMARK(BM_DealFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ThrowFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One client of the table: its loop, connection, stage and widgets, and the game on them. The
// host answers what the game asks with these and stays silent for the rest.
class Client final : public game::TableGameHost {
 public:
  Client(ManualClock& clock, MemoryDatabase& database, const std::string& nome, DisplayBackend& backend)
      : clock_(clock), nome_(nome), db_(database.connect(loop_)), stage_(backend.textMetrics()),
        w_(stage_.textMetrics(), tweens_, quiet_, 8) {
    db_->signInAnonymously({});
    stage_.root().addChild(art::feltPicture());
    w_.addTo(stage_.root());
    w_.etichettaSedili(kNomi, nome);
  }
  Database& database() override { return *db_; }
  EventLoop& loop() override { return loop_; }
  TweenEngine& tweens() override { return tweens_; }
  double random() override { return 0.37; }
  std::string utente() const override { return nome_; }
  bool modoTest() const override { return false; }
  bool offLineAlTavolo() const override { return false; }
  void setOffLineAlTavolo(bool) override {}
  void vaiAlTavolo(int) override {}
  table::TableWidgets* widgets() override { return &w_; }
  DisplayObject* control(std::string_view) const override { return nullptr; }
  void setStato(const std::string&) override {}
  void msgBox(const std::string&) override {}
  void msgBoxTav(const std::string&) override {}
  void ritiraMsgBoxTav(const std::string&) override {}
  void suona(Suono) override {}
  void vibra(Vibrazione) override {}
  void console(std::string_view) override {}
  LocalStore& store() override { return store_; }
  int monete() const override { return 100; }
  void setMonete(int) override {}
  rules::Statistiche& statistiche() override { return stat_; }
  bool inClassifica() const override { return true; }
  void salvaProfilo() override {}
  bool localeEraPubblico() const override { return false; }
  void suonoFinale(rules::SuonoFinale) override {}
  void tornaAllaStanza(const game::RisultatoPartita&) override {}
  bool interCaricato() const override { return false; }
  void caricaInter() override {}
  void mostraInter() override {}
  void svuotaMessaggiTav() override {}
  void chiudiPartita() override {}

  void advance(int64_t ms) { loop_.advance(clock_, ms); }
  Stage& stage() { return stage_; }

 private:
  ManualClock& clock_;
  std::string nome_;
  EventLoop loop_{clock_};
  TweenEngine tweens_{loop_};
  std::unique_ptr<MemoryConnection> db_;
  Stage stage_;
  table::QuietTableHost quiet_;
  table::TableWidgets w_;
  MemoryLocalStore store_;
  rules::Statistiche stat_;

 public:
  game::TableGame gioco{*this};  // last: it ends its subscription on the connection above
};

// Eight clients at one table, dealt by the host as a game's start does.
struct Table {
  explicit Table(DisplayBackend& local) {
    for (size_t i = 0; i < kNomi.size(); ++i)
      clients.push_back(std::make_unique<Client>(clock, database, kNomi[i], i == 0 ? local : headless));
    nlohmann::json start = nlohmann::json::object();
    for (const auto& [path, value] : game::aggiornamentoStart(42, kNomi, kNomi[0], "si"))
      if (!value.is_null()) start[path.substr(1)] = value;
    database.write("stanza/giulia", start);
    for (size_t i = 0; i < clients.size(); ++i)
      clients[i]->gioco.entra(game::Partenza{"giulia", 42, kNomi, i == 0});
    settle(100);
  }
  void settle(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 4)
      for (auto& c : clients) c->advance(4);
  }
  ManualClock clock;
  MemoryDatabase database;
  HeadlessBackend headless;
  std::vector<std::unique_ptr<Client>> clients;
};

void BM_BiddingStep(benchmark::State& state) {
  HeadlessBackend local;
  Table t(local);
  t.settle(500 + 300 * game::pacchettiAnimazione(8, true) + 3000);  // the deal animation ends
  int k = 0;
  double handler = 0;
  for (auto _ : state) {
    // The turn moves on, as a pass writes it; every client handles the new record.
    k = (k + 1) % 7;
    t.database.write("stanza/giulia/dM", kNomi[static_cast<size_t>(k)]);
    auto start = std::chrono::steady_clock::now();
    for (auto& c : t.clients) c->advance(0);
    handler += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["us_per_client"] = steps ? handler / steps / 8 : 0;
}

void BM_GameDealFrame(benchmark::State& state) {
  SdlBackend backend{{.offscreen = true, .width = 640, .height = 960}};
  if (!backend.ok()) {
    state.SkipWithError(backend.error().c_str());
    return;
  }
  Table t(backend);
  Client& io = *t.clients[0];
  const int durata = 500 + 300 * game::pacchettiAnimazione(8, true) + 800 + 2000;  // to the last fade-in
  int64_t dall = 0;
  auto frame = [&] {
    // A new hand every time the last one has opened: the host deals again.
    if (t.clock.uptimeMs() - dall >= durata) {
      dall = t.clock.uptimeMs();
      t.database.write("stanza/giulia/stato", "start");
    }
    for (auto& c : t.clients) c->advance(16);
    backend.render(io.stage());
  };
  for (int i = 0; i < 200; ++i) frame();  // warm-up: every texture exists
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["ms_per_frame"] = state.iterations() ? ms / double(state.iterations()) : 0;  // target < 4
  std::string error;
  if (!backend.renderToPng(io.stage(), "table_bench_game_deal.png", &error)) std::fprintf(stderr, "%s\n", error.c_str());
}

BENCHMARK(BM_BiddingStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GameDealFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tarvola

BENCHMARK_MAIN();
