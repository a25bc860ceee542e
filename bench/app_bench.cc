// Start-up time to the login screen: constructing an App (with its accounts) and running the
// start-up sequence until the login screen is set up, on a manual clock (so the sign-in's 1000 ms
// wait costs nothing) and with the headless back-end. This is the app's own work; the window,
// fonts and the mixer are measured by the display benchmark.
#include <benchmark/benchmark.h>

#include "account/database_account_backend.h"
#include "app/app.h"
#include "assets/house_ads.h"
#include "platform/memory_database.h"

namespace tarvola {
namespace {

void BM_StartupToLogin(benchmark::State& state) {
  for (auto _ : state) {
    ManualClock clock;
    EventLoop loop(clock);
    MemoryDatabase database;
    auto db = database.connect(loop);
    MemoryLocalStore store;
    HeadlessBackend backend;
    SilentAudio audio;
    NullHaptics haptics;
    HouseAds ads(loop);
    App app(Services{loop, *db, store, backend, audio, haptics, ads, {}, {}, nullptr, nullptr, nullptr,
                     account::PasswordHashCost::minimum()});
    app.start();
    while (app.Screen != screen::kLogin) loop.advance(clock, 100);
    benchmark::DoNotOptimize(app.Screen);
  }
}
BENCHMARK(BM_StartupToLogin)->Unit(benchmark::kMillisecond);

// Entering the main menu again (its whole set-up, controls built anew) as a registered player
// whose profile has loaded.
void BM_MainMenuEntry(benchmark::State& state) {
  ManualClock clock;
  EventLoop loop(clock);
  MemoryDatabase database;
  auto db = database.connect(loop);
  db->signInAnonymously({});
  account::DatabaseAccountBackend registration(*db, loop, account::PasswordHashCost::minimum());
  registration.registerUser("anna", "Segreto1", "anna@posta.it", [](account::RegisterOutcome) {});
  loop.advance(clock, 0);
  MemoryLocalStore store;
  store.set("utente", "anna");
  HeadlessBackend backend;
  SilentAudio audio;
  NullHaptics haptics;
  HouseAds ads(loop);
  App app(Services{loop, *db, store, backend, audio, haptics, ads, {}, {}, nullptr, nullptr, nullptr,
                   account::PasswordHashCost::minimum()});
  app.start();
  loop.advance(clock, 1500);
  if (app.Screen != screen::kMainMenu) {
    state.SkipWithError("the main menu was not reached");
    return;
  }
  for (auto _ : state) {
    app.gotoScreen(screen::kMainMenu);
    loop.runReady();
  }
}
BENCHMARK(BM_MainMenuEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvola
