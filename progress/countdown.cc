/*
 * Splits milliseconds into hours, minutes and seconds, each computed from the parts before it.
 */
#include "progress/countdown.h"

#include <cmath>

namespace tarvola::progress {

Countdown scomponi(int64_t ms) {
  const double t = static_cast<double>(ms);
  Countdown c;
  c.nH = static_cast<int>(std::trunc(t / 3600000.0));
  // For 3725000 ms, |60 - 62.08| gives 2 minutes, leaving 5 seconds.
  c.nM = static_cast<int>(std::trunc(std::fabs(c.nH * 60.0 - t / 60000.0)));
  c.nS = static_cast<int>(std::trunc(t / 1000.0 - c.nH * 3600.0 - c.nM * 60.0));
  return c;
}

}  // namespace tarvola::progress
