#pragma once
// The window's main loop: input, the app's loop, and frames drawn only when they would differ
// (RedrawGate), paced to the display, with the thread asleep in between.
//
// Each turn: pump the window's events into the stage, run the work due on the event loop, then
// draw if the stage changed (or the window asks to be drawn again) and a frame interval has passed
// since the last frame; otherwise wait for work (a post, a timer falling due) for at most one frame
// interval while something still changes and kIdlePollMs when nothing does, so that input is
// still read promptly. A static screen so costs a few wake-ups a second and no drawing at all.
#include <cstdint>
#include <functional>

#include "platform/display/redraw_gate.h"
#include "platform/event_loop.h"
#include "platform/sdl/sdl_backend.h"

namespace tarvola {

struct FrameLoopStats {
  int64_t turns = 0;   // times round the loop
  int64_t frames = 0;  // frames drawn
  int64_t drawMicros = 0;     // time spent drawing them (render and present)
  int64_t longestDrawMicros = 0;
};

class SdlFrameLoop {
 public:
  static constexpr int64_t kIdlePollMs = 16;

  SdlFrameLoop(SdlBackend& backend, EventLoop& loop, Stage& stage) : backend_(backend), loop_(loop), stage_(stage) {}

  // Runs until the window is closed, the app quits (SdlBackend::requestQuit), or stop() says so;
  // the app is left running then (the caller closes it with requestQuit when it means to).
  void run(const std::function<bool()>& stop);
  // One turn without waiting: draws when a frame is due. For the benchmark and tests.
  void turn();
  const FrameLoopStats& stats() const { return stats_; }
  void resetStats() { stats_ = {}; }

 private:
  // How long the thread may sleep now.
  int64_t waitMs() const;

  SdlBackend& backend_;
  EventLoop& loop_;
  Stage& stage_;
  RedrawGate gate_;
  FrameLoopStats stats_;
  int64_t lastFrameMs_ = -1'000'000;
  bool frameWanted_ = true;
};

}  // namespace tarvola
