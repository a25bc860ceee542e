// The game as a desktop program. Prints:
//  - start-up: the real program (`tarvola --headless ... --exit-on-screen 1`), process start, its
//    own service's start and the App's start-up included, to the login screen; on a fresh data
//    folder (cold: a new device signs in after the 1000 ms wait) and on one that holds the
//    device's credential (warm: the target is under 300 ms);
//  - idle: a window on a still screen (the rules) for a few seconds of real time, through the
//    window's main loop (SdlFrameLoop): the CPU it takes in % of one core (target: under 2 %) and
//    the frames it drew (0 once drawn);
//  - animated: the main menu, whose stars and sheen always run: CPU, frames per second and the
//    time of one frame (target: under 4 ms).
// The window goes through SDL's offscreen video driver, so no display is needed; run it from a
// Release build (scripts/bench).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/database_account_backend.h"
#include "app/app.h"
#include "app/memory_fallback_database.h"
#include "assets/house_ads.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_frame_loop.h"

namespace tarvola {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the program to its login screen; the wall time in ms, or -1 when it failed.
double startToLogin(const fs::path& data) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(TARVOLA_PROGRAM, TARVOLA_PROGRAM, "--headless", "20000", "--exit-on-screen", "1", "--port", "0", "--data",
            data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = millisSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void printRuns(const char* what, std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  std::printf("%-34s median %7.1f ms   best %7.1f ms   worst %7.1f ms   (%zu runs)\n", what, runs[runs.size() / 2],
              runs.front(), runs.back(), runs.size());
}

void startUp() {
  const fs::path base = fs::temp_directory_path() / ("tarvola_desktop_bench_" + std::to_string(::getpid()));
  std::vector<double> cold, warm;
  for (int i = 0; i < 5; ++i) {
    fs::remove_all(base);
    cold.push_back(startToLogin(base));
  }
  for (int i = 0; i < 10; ++i) warm.push_back(startToLogin(base));
  fs::remove_all(base);
  if (std::count(cold.begin(), cold.end(), -1.0) || std::count(warm.begin(), warm.end(), -1.0)) {
    std::printf("start-up: the program failed (is %s built?)\n", TARVOLA_PROGRAM);
    return;
  }
  printRuns("start-up to login, cold folder", cold);
  printRuns("start-up to login, warm folder", warm);
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A window on the screen the app shows after `enter`, for `seconds` of real time.
void window(const char* what, int screenNumber, double seconds) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SdlBackend backend({.offscreen = false, .width = 640, .height = 960});
  if (!backend.ok()) {
    std::printf("%s: no window: %s\n", what, backend.error().c_str());
    return;
  }
  SystemClock clock;
  EventLoop loop(clock);
  MemoryFallbackDatabase db(loop);
  MemoryLocalStore store;
  if (screenNumber == screen::kMainMenu) {
    // A registered player, so that the main menu stays (as the screenshot mode does it).
    db.connection().signInAnonymously({});
    account::DatabaseAccountBackend registration(db.connection(), loop, account::PasswordHashCost::minimum());
    bool done = false;
    registration.registerUser("giocatore", "giocatore", "giocatore@posta.it",
                              [&](account::RegisterOutcome) { done = true; });
    loop.runUntil([&] { return done; }, std::chrono::seconds(5));
    store.set("utente", "giocatore");
  }
  SilentAudio audio;
  NullHaptics haptics;
  HouseAds ads(loop);
  App app(Services{loop, db.connection(), store, backend, audio, haptics, ads, DeviceFacts{{640, 960, 160}}, {},
                   nullptr, nullptr, nullptr, account::PasswordHashCost::minimum()});
  app.start();
  loop.runUntil([&] { return app.Screen == screen::kLogin || app.Screen == screen::kMainMenu; },
                std::chrono::seconds(5));
  if (app.Screen != screenNumber) app.gotoScreen(screenNumber);
  SdlFrameLoop measured(backend, loop, app.stage);
  // The screen's entrance is not what is measured: one second to settle first.
  auto settle = Clock::now();
  measured.run([&] { return millisSince(settle) > 1000; });
  measured.resetStats();
  const double cpu0 = cpuSeconds();
  const auto start = Clock::now();
  measured.run([&] { return millisSince(start) > seconds * 1000; });
  const double wall = millisSince(start) / 1000;
  const double cpu = cpuSeconds() - cpu0;
  const FrameLoopStats& s = measured.stats();
  const int64_t drawn = s.frames;
  std::printf("%-34s screen %2d  CPU %5.2f %% of one core   %6.1f frames/s   %lld frames in %.1f s", what, app.Screen, 100 * cpu / wall,
              drawn / wall, static_cast<long long>(drawn), wall);
  if (drawn > 0) {
    std::printf("   frame %.2f ms (longest %.2f ms)", s.drawMicros / 1000.0 / drawn,
                s.longestDrawMicros / 1000.0);
  }
  std::printf("\n");
}

}  // namespace
}  // namespace tarvola

int main() {
  tarvola::startUp();
  tarvola::window("idle window, the rules", tarvola::screen::kRegole, 5);
  tarvola::window("animated window, the main menu", tarvola::screen::kMainMenu, 5);
  return 0;
}
