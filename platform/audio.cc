/*
 * Maps sounds to their names and keeps the silent player's record of calls.
 */
#include "platform/audio.h"

namespace tarvola {

const char* soundName(Sound s) {
  // Indexed by the enum's value, so the order must match Sound.
  static constexpr const char* kNames[kSoundCount] = {
      "sGioca", "sSel",  "sPresa", "sEntrato", "sUscito", "sMacarena", "sChiamata",
      "sLiscio", "sSola", "sPerso", "sVinto", "sSolaVinta", "sCss", "sCl",
      "sMsg", "sInv", "sTimerScadendo", "sRuota", "sMonete"};
  int i = static_cast<int>(s);
  return (i >= 0 && i < kSoundCount) ? kNames[i] : "";
}

int SilentAudio::play(Sound s) {
  played_.push_back(s);
  return static_cast<int>(played_.size());  // a distinct channel per play
}

void SilentAudio::stop(int channel) {
  // Skips -1, the channel of a play that failed.
  if (channel >= 0) stopped_.push_back(channel);
}

}  // namespace tarvola
