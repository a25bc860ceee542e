/*
 * Turns generated samples into mixer chunks once, then plays them by index. The constructor wraps
 * the samples of a sound in an in-memory WAV file and lets SDL_mixer convert it. Its flags record
 * how far the setup got, which decides what play and stop may do and what the destructor must
 * undo.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstring>
#include <vector>

namespace tarvola {

namespace {

// A mono 16-bit WAV file in memory, so that the mixer converts it to the device's format.
std::vector<uint8_t> wavFile(const Pcm& pcm) {
  // WAV numbers are little-endian, so bytes are written low first whatever the machine's order.
  auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  auto put16 = [](std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  uint32_t dataBytes = uint32_t(pcm.samples.size() * 2);
  std::vector<uint8_t> v;
  v.reserve(44 + dataBytes);
  for (char c : std::string_view("RIFF")) v.push_back(uint8_t(c));
  // The RIFF size leaves out its own first 8 bytes. For 100 samples dataBytes is 200, this field
  // is 236 and the file has 244 bytes.
  put32(v, 36 + dataBytes);
  for (char c : std::string_view("WAVEfmt ")) v.push_back(uint8_t(c));
  put32(v, 16);
  put16(v, 1);  // PCM
  put16(v, 1);  // mono
  put32(v, uint32_t(pcm.sampleRate));
  // Bytes per second: one channel of two bytes per sample.
  put32(v, uint32_t(pcm.sampleRate * 2));
  put16(v, 2);
  put16(v, 16);
  for (char c : std::string_view("data")) v.push_back(uint8_t(c));
  put32(v, dataBytes);
  for (int16_t s : pcm.samples) put16(v, uint16_t(s));
  return v;
}

}  // namespace

struct SdlAudio::Impl {
  bool subsystem = false;
  bool mixerOpen = false;
  std::string error;
  std::array<Mix_Chunk*, kSoundCount> chunks{};
};

SdlAudio::SdlAudio(const std::function<Pcm(Sound)>& makeSound) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    d.error = std::string("no audio: ") + SDL_GetError();
    return;
  }
  d.subsystem = true;
  // The mixer counts its openings, so several instances share one device.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    d.error = std::string("no audio device: ") + Mix_GetError();
    return;
  }
  d.mixerOpen = true;
  Mix_AllocateChannels(16);
  for (int i = 0; i < kSoundCount; ++i) {
    std::vector<uint8_t> wav = wavFile(makeSound(static_cast<Sound>(i)));
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
    // The 1 makes SDL_mixer close rw. The chunk holds its own converted copy, so wav may end with
    // this iteration. A sound that fails to load stays null and play() returns -1 for it.
    d.chunks[i] = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  }
}

SdlAudio::~SdlAudio() {
  Impl& d = *impl_;
  // Chunks must be freed while the mixer is still open.
  for (Mix_Chunk* c : d.chunks)
    if (c) Mix_FreeChunk(c);
  if (d.mixerOpen) Mix_CloseAudio();
  if (d.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::ok() const { return impl_->mixerOpen; }
const std::string& SdlAudio::error() const { return impl_->error; }

int SdlAudio::play(Sound s) {
  int i = static_cast<int>(s);
  if (!impl_->mixerOpen || i < 0 || i >= kSoundCount || !impl_->chunks[i]) return -1;
  int channel = Mix_PlayChannel(-1, impl_->chunks[i], 0);
  if (channel < 0) {
    // Every channel busy: the newest sound matters more than the oldest one still playing.
    int oldest = Mix_GroupOldest(-1);
    // The freed channel is named explicitly, so the new sound takes exactly that place.
    if (oldest >= 0) {
      Mix_HaltChannel(oldest);
      channel = Mix_PlayChannel(oldest, impl_->chunks[i], 0);
    }
  }
  return channel;
}

void SdlAudio::stop(int channel) {
  if (impl_->mixerOpen && channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudio::stopAll() {
  if (impl_->mixerOpen) Mix_HaltChannel(-1);
}

}  // namespace tarvola
