#pragma once
// The spinning coin `moneta` of the loading overlays: a clip of 8 frames that turn the coin
// around its vertical axis, stepped every 70 ms on the loop while it spins.
#include <memory>

#include "platform/display/display.h"

namespace tarvola::ui {

class SpinningCoin {
 public:
  static constexpr int kFrames = 8;
  static constexpr int64_t kFrameMs = 70;
  SpinningCoin(EventLoop& loop, double size);
  ~SpinningCoin();
  SpinningCoin(const SpinningCoin&) = delete;
  SpinningCoin& operator=(const SpinningCoin&) = delete;

  const std::shared_ptr<Clip>& clip() const { return clip_; }
  void play();
  void stop();  // back on the first frame
  bool spinning() const { return timer_.active(); }

 private:
  EventLoop& loop_;
  std::shared_ptr<Clip> clip_;
  TimerHandle timer_;
};

}  // namespace tarvola::ui
