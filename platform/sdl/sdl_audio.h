#pragma once
// Audio through SDL_mixer: every Sound is made once at construction by the given maker (the app
// hands in its synthesised effects, assets/sounds.h) and kept as a chunk.
// When no audio device opens (a server, a CI machine) the object stays silent and ok() is false;
// play() then returns -1. Several instances may exist; the mixer is opened once and shared.
// When every channel is busy, the oldest sound still playing makes room for the new one.
#include <functional>
#include <memory>
#include <string>

#include "platform/audio.h"

namespace tarvola {

class SdlAudio final : public Audio {
 public:
  // makeSound gives the samples of each Sound.
  explicit SdlAudio(const std::function<Pcm(Sound)>& makeSound);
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
