#pragma once
// Audio through SDL_mixer: every Sound is synthesised once at construction and kept as a chunk.
// When no audio device opens (a server, a CI machine) the object stays silent and ok() is false;
// play() then returns -1. Several instances may exist; the mixer is opened once and shared.
// When every channel is busy, the oldest sound still playing makes room for the new one.
#include <memory>
#include <string>

#include "platform/audio.h"

namespace tarvola {

class SdlAudio final : public Audio {
 public:
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool ok() const;
  const std::string& error() const;
  int play(Sound s) override;
  void stop(int channel) override;
  void stopAll() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvola
