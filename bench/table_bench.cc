// Frame time of the table's widgets in the SDL back-end, offscreen at 640 x 960, for 8 players:
//   BM_DealFrame   the deal: the hand's places fly from the table's centre to their rest one
//                  after the other, the trump view opens, every seat's ring runs
//   BM_ThrowFrame  the play: the local card thrown to its place while the hand closes the gap,
//                  the seven other cards slide onto their places, the arrow bobs
// Each iteration advances the manual clock by one 16 ms frame (running the tweens) and draws;
// the animations start again when they end. The first frames, which rasterise every picture
// and text, are excluded. Writes table_bench_deal.png and table_bench_throw.png to look at.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/art/pictures.h"
#include "game/table/table_widgets.h"
#include "platform/display/display.h"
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

}  // namespace
}  // namespace tarvola

BENCHMARK_MAIN();
