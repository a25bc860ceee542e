#pragma once
// The app's sound effects, synthesised from tones and noise (nothing is recorded or copied).
// Deterministic: the same sound gives the same samples on every run.
#include "platform/audio.h"

namespace tarvola {

Pcm synthesizeSound(Sound s, int sampleRate = 44100);

}  // namespace tarvola
