/*
 * Alternates event pumping, a turn and a bounded sleep; turn() leaves its verdict in frameWanted_
 * and the last frame's start in lastFrameMs_, from which waitMs() sizes the sleep.
 */
#include "platform/sdl/sdl_frame_loop.h"

#include <algorithm>
#include <chrono>

namespace tarvola {

namespace {

int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t steadyMs() { return steadyMicros() / 1000; }

}  // namespace

void SdlFrameLoop::turn() {
  ++stats_.turns;
  loop_.runReady();
  if (backend_.takeRedrawRequest()) gate_.invalidate();
  frameWanted_ = backend_.shown() && gate_.needsFrame(stage_);
  if (!frameWanted_) return;
  const int64_t now = steadyMs();
  // Returning early leaves frameWanted_ true, so waitMs() sleeps only the remainder: at 60 Hz, 10
  // ms after a frame, 16 - 10 = 6 ms.
  if (now - lastFrameMs_ < 1000 / backend_.refreshRate()) return;
  const int64_t before = steadyMicros();
  backend_.render(stage_);
  const int64_t took = steadyMicros() - before;
  stats_.drawMicros += took;
  stats_.longestDrawMicros = std::max(stats_.longestDrawMicros, took);
  gate_.drawn(stage_);
  // The time taken before render(), so drawing counts towards the interval instead of lengthening
  // it.
  lastFrameMs_ = now;
  ++stats_.frames;
}

int64_t SdlFrameLoop::waitMs() const {
  if (!frameWanted_) return kIdlePollMs;
  const int64_t interval = 1000 / backend_.refreshRate();
  return std::clamp<int64_t>(lastFrameMs_ + interval - steadyMs(), 1, interval);
}

void SdlFrameLoop::run(const std::function<bool()>& stop) {
  while (backend_.pumpEvents(stage_)) {
    if (stop && stop()) break;
    turn();
    if (backend_.quitRequested()) break;
    loop_.waitForWork(std::chrono::milliseconds(waitMs()));
  }
}

}  // namespace tarvola
