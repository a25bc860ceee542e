// Synthesised sounds and the recording fakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/audio_synth.h"
#include "platform/haptics.h"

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

TEST(Fakes, RecordWhatWasAsked) {
  SilentAudio audio;
  int ch = audio.play(Sound::sTimerScadendo);
  audio.stop(ch);
  audio.stop(-1);
  EXPECT_EQ(audio.played(), std::vector<Sound>{Sound::sTimerScadendo});
  EXPECT_EQ(audio.stopped(), std::vector<int>{ch});
  RecordingHaptics haptics;
  haptics.vibrate({0, 15, 15, 30});
  haptics.feedback(HapticKind::Impact);
  haptics.prepare(HapticKind::Impact);
  EXPECT_EQ(haptics.patterns(), (std::vector<std::vector<int>>{{0, 15, 15, 30}}));
  EXPECT_EQ(haptics.calls().size(), 3u);
}

}  // namespace
}  // namespace tarvola
