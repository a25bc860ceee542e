// The synthesised sound effects: one for every Sound, audible, short and the same on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "assets/sounds.h"

namespace tarvola {
namespace {

TEST(AudioSynth, EverySoundIsAudibleShortAndDeterministic) {
  std::set<std::string> names;
  for (int i = 0; i < kSoundCount; ++i) {
    Sound s = static_cast<Sound>(i);
    Pcm pcm = synthesizeSound(s);
    names.insert(soundName(s));
    EXPECT_GT(pcm.seconds(), 0.01) << soundName(s);
    EXPECT_LT(pcm.seconds(), 3.0) << soundName(s);
    int peak = 0;
    for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 3000) << soundName(s);  // audible
    EXPECT_EQ(synthesizeSound(s).samples, pcm.samples) << soundName(s);
  }
  EXPECT_EQ(names.size(), size_t(kSoundCount));
  EXPECT_STREQ(soundName(Sound::sTimerScadendo), "sTimerScadendo");
}

}  // namespace
}  // namespace tarvola
