// Frame time of the display framework in the SDL back-end, rendering offscreen at 640 x 960:
//   BM_MainMenuFrame  a menu screen: felt, logo, panels, texts, nine buttons with icons
//   BM_BusyTableFrame a table: 8 seats with plates, names and timer bars, a hand of 12 cards,
//                     8 cards on the table, the trump view, and tweens running on every frame
// Each iteration advances the manual clock by one 16 ms frame (running the tweens) and draws.
// The first frames, which rasterise every picture and text, are excluded (see the warm-up).
// Writes display_bench_menu.png and display_bench_table.png to look at.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>
#include <string>

#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "platform/display/display.h"
#include "platform/sdl/sdl_backend.h"

namespace tarvola {
namespace {

std::shared_ptr<TextField> label(Stage& stage, const std::string& text, double size, Color color,
                                 double w, TextAlign align = TextAlign::Center, const char* font = kFontBebas) {
  auto t = stage.makeTextField();
  t->setFont({font, size, false});
  t->setColor(color);
  t->setAlign(align);
  t->setBoxSize(w, size * 1.5);
  t->setText(text);
  t->touchEnabled = false;
  return t;
}

// A scene and everything that keeps it moving.
struct Scene {
  ManualClock clock;
  EventLoop loop{clock};
  TweenEngine tweens{loop};
  SdlBackend backend{{.offscreen = true, .width = 640, .height = 960}};
  Stage stage{backend.textMetrics()};
  std::function<void()> keepMoving;  // restarts the animations when they end
  void frame() {
    loop.advance(clock, 16);
    if (keepMoving && tweens.activeCount() == 0) keepMoving();
    backend.render(stage);
  }
};

void buildMenu(Scene& s) {
  auto& root = s.stage.root();
  root.addChild(art::feltPicture());
  auto logo = root.addChild(DisplayObject::make<Picture>(
      360, 200, [](cairo_t* cr, double w, double h) { art::drawLogo(cr, w, h); }));
  logo->x = 140;
  logo->y = 40;
  auto header = root.addChild(art::panelPicture(560, 110, art::PanelStyle::Dark));
  header->x = 40;
  header->y = 250;
  auto name = root.addChild(label(s.stage, "ANNA", 40, art::kGoldLight, 300, TextAlign::Left));
  name->x = 70;
  name->y = 268;
  auto coin = root.addChild(art::iconPicture(art::Icon::Coin, 40));
  coin->x = 420;
  coin->y = 292;
  auto coins = root.addChild(label(s.stage, "12.500", 34, art::kCream, 120, TextAlign::Left));
  coins->x = 446;
  coins->y = 272;
  auto respect = root.addChild(label(s.stage, "RISPETTO 1.240 - CAMPIONE DEL BAR", 20, art::kCreamDark,
                                     500, TextAlign::Left, kFontDejaVu));
  respect->x = 70;
  respect->y = 318;
  const char* labels[] = {"CREA STANZA", "AMICI", "LOCALI PUBBLICI", "STATISTICHE", "OBIETTIVI",
                          "CLASSIFICA", "MONETE", "REGOLE"};
  const art::Icon icons[] = {art::Icon::Play, art::Icon::Friends, art::Icon::Chat, art::Icon::Stats,
                             art::Icon::Target, art::Icon::Trophy, art::Icon::Wheel, art::Icon::Rules};
  for (int i = 0; i < 8; ++i) {
    auto b = art::labelledButton(s.stage.textMetrics(), "cmd" + std::to_string(i), 270, 70,
                                 i == 0 ? art::ButtonStyle::Gold : art::ButtonStyle::Green, labels[i]);
    b->x = 40 + (i % 2) * 290;
    b->y = 390 + (i / 2) * 95;
    auto icon = b->addChild(art::iconPicture(icons[i], 44));
    icon->x = 36;
    icon->y = 34;
    root.addChild(b);
  }
  auto settings = root.addChild(DisplayObject::make<Button>("cmdImpostazioni"));
  settings->frame(1)->addChild(art::iconPicture(art::Icon::Settings, 64, false));
  settings->x = 560;
  settings->y = 20;
  // The decorations of the menu keep running: a pulsing star.
  auto star = root.addChild(art::iconPicture(art::Icon::Star, 40));
  star->x = 470;
  star->y = 70;
  s.keepMoving = [&s, star] {
    star->scaleX = star->scaleY = 0;
    s.tweens.to(star, 0.8, {.scale = 1}, {.ease = Ease::BackOut});
  };
}

void buildTable(Scene& s) {
  auto& root = s.stage.root();
  root.addChild(art::feltPicture());
  // Eight seats around the table.
  const double seatPos[8][2] = {{320, 860}, {90, 690}, {70, 450}, {110, 200}, {320, 110},
                                {530, 200}, {570, 450}, {550, 690}};
  std::vector<DisplayObject*> rings;
  for (int i = 0; i < 8; ++i) {
    auto seat = root.addChild(DisplayObject::make<DisplayObject>("us" + std::to_string(i)));
    seat->x = seatPos[i][0] - 80;
    seat->y = seatPos[i][1] - 25;
    auto plate = DisplayObject::make<Clip>("rettangolo", 2);
    plate->frame(1)->addChild(art::seatPlatePicture(160, 44, false));
    plate->frame(2)->addChild(art::seatPlatePicture(160, 44, true));
    plate->gotoAndStop(i == 3 ? 2 : 1);
    seat->addChild(plate);
    std::string player = "GIOCATORE";
    player += char('1' + i);
    auto name = seat->addChild(label(s.stage, player, 26, i == 3 ? art::kInk : art::kCream, 160));
    name->y = 2;
    auto ring = seat->addChild(DisplayObject::make<Picture>(
        150, 10, [](cairo_t* cr, double w, double h) { art::drawTimerBar(cr, w, h, 1); }));
    ring->x = 5;
    ring->y = 46;
    rings.push_back(ring);
    auto conn = seat->addChild(art::iconPicture(art::Icon::Connection1, 22));
    conn->x = 150;
    conn->y = 4;
  }
  // The trump view and the called-suit sign.
  auto trump = root.addChild(art::cardFacesClip("cTrionfo"));
  trump->gotoAndStop(art::cardFaceIndex("9d"));
  trump->x = 320;
  trump->y = 330;
  auto cover = root.addChild(art::cardBackPicture());
  cover->x = 320;
  cover->y = 330;
  // Cards on the table, each tilted.
  std::vector<DisplayObject*> tableCards;
  const char* played[] = {"8c", "3b", "9s", "0d", "5c", "7b", "2s", "6d"};
  for (int i = 0; i < 8; ++i) {
    auto c = root.addChild(art::cardFacesClip("c"));
    c->gotoAndStop(art::cardFaceIndex(played[i]));
    double a = i * std::numbers::pi / 4;
    c->x = 320 + 120 * std::cos(a);
    c->y = 470 + 90 * std::sin(a);
    c->rotation = (i % 2 ? -1 : 1) * (3 + i);
    tableCards.push_back(c);
  }
  // The hand: 12 cards in two rows of 6.
  auto hand = root.addChild(DisplayObject::make<DisplayObject>("carteDisplay"));
  hand->x = 320;
  hand->y = 740;
  const char* cards[] = {"9c", "8c", "4c", "1c", "9b", "6b", "0b", "7s", "5s", "2s", "8d", "3d"};
  std::vector<DisplayObject*> places;
  for (int i = 0; i < 12; ++i) {
    auto c = hand->addChild(art::cardFacesClip("c" + std::to_string(i)));
    c->gotoAndStop(art::cardFaceIndex(cards[i]));
    c->scaleX = c->scaleY = 1.126;
    c->x = (i % 6 - 2.5) * 74;
    c->y = i < 6 ? -71.7 : 41.8;
    places.push_back(c);
  }
  auto arrow = root.addChild(art::iconPicture(art::Icon::Arrow, 50));
  arrow->x = 320;
  arrow->y = 560;
  // Tweens on every frame: a card being thrown and coming back, the table cards sliding in,
  // the turn ring running down, the arrow bobbing.
  s.keepMoving = [&s, places, tableCards, rings, arrow, hand] {
    DisplayObject* thrown = places[(s.loop.uptimeMs() / 1000) % 12];
    s.tweens.to(thrown, 0.4, {.y = thrown->y - 120, .rotation = 8, .scale = 0.9},
                {.ease = Ease::QuadOut, .onComplete = [&s, thrown] {
                   s.tweens.to(thrown, 0.3, {.y = thrown->y + 120, .rotation = 0, .scale = 1.126});
                 }});
    for (auto* c : tableCards) {
      c->y += 30;
      s.tweens.to(c, 0.4, {.y = c->y - 30});
    }
    for (auto* r : rings) {
      r->scaleX = 1;
      s.tweens.to(r, 0.7, {.scaleX = 0.2}, {.ease = Ease::Linear});
    }
    arrow->y = 560;
    s.tweens.to(arrow, 0.7, {.y = 590}, {.ease = Ease::SineInOut});
  };
}

void runFrames(benchmark::State& state, void (*build)(Scene&), const char* png) {
  Scene s;
  if (!s.backend.ok()) {
    state.SkipWithError(s.backend.error().c_str());
    return;
  }
  build(s);
  if (s.keepMoving) s.keepMoving();
  for (int i = 0; i < 120; ++i) s.frame();  // warm-up: every texture exists
  std::string error;
  if (!s.backend.renderToPng(s.stage, png, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) s.frame();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  double perFrame = state.iterations() ? ms / double(state.iterations()) : 0;
  state.counters["ms_per_frame"] = perFrame;  // the target is under 4
}

void BM_MainMenuFrame(benchmark::State& state) { runFrames(state, buildMenu, "display_bench_menu.png"); }
void BM_BusyTableFrame(benchmark::State& state) { runFrames(state, buildTable, "display_bench_table.png"); }

BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BusyTableFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tarvola

BENCHMARK_MAIN();
