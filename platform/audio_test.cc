// The silent audio and the recording haptics remember what was asked of them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"
#include "platform/haptics.h"

namespace tarvola {
namespace {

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
