#pragma once
// Token bucket for one connection's incoming frames: `rate` frames per second on average, bursts
// of up to `burst`. The session asks before reading the next frame and, when told to wait, stops
// reading for that long: a fast sender is slowed by TCP back-pressure, and nothing is dropped.
#include <algorithm>
#include <cstdint>

namespace tarvola::server {

class RateLimiter {
 public:
  RateLimiter(double rate, double burst) : rate_(rate), burst_(std::max(1.0, burst)), tokens_(burst_) {}

  // Takes one token at nowMs (a steady clock). Returns 0 when the frame may be read now, otherwise
  // how many milliseconds to wait before asking again.
  int64_t take(int64_t nowMs) {
    if (rate_ <= 0) return 0;  // unlimited
    if (last_ >= 0) tokens_ = std::min(burst_, tokens_ + (nowMs - last_) * rate_ / 1000.0);
    last_ = nowMs;
    if (tokens_ >= 1) {
      tokens_ -= 1;
      return 0;
    }
    return std::max<int64_t>(1, static_cast<int64_t>((1 - tokens_) * 1000.0 / rate_ + 0.999));
  }

 private:
  double rate_;
  double burst_;
  double tokens_;
  int64_t last_ = -1;
};

}  // namespace tarvola::server
