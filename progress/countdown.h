#pragma once
// The wheel's countdown as the coins screen shows it: hours, minutes and seconds of the time left,
// each a plain whole number (no leading zeros), the minutes never negative.
#include <cstdint>

namespace tarvola::progress {

struct Countdown {
  int nH = 0, nM = 0, nS = 0;
};
// hours = ms / 3600000 cut; minutes = |hours x 60 - ms / 60000| cut; seconds = ms / 1000 - hours x 3600
// - minutes x 60 cut (cut: towards zero).
Countdown scomponi(int64_t tempoRimanenteMs);

}  // namespace tarvola::progress
