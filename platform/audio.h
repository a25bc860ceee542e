#pragma once
// Sound effects. The app's sounds are synthesised at start-up (assets/sounds.h) and
// played through this interface: SDL_mixer on the desktop (platform/sdl/sdl_audio.h), a silent
// recorder in tests. Whether a sound may play (the isSound / isMusica settings) is the caller's
// business; this layer plays what it is asked to.
#include <cstdint>
#include <string>
#include <vector>

namespace tarvola {

// The sounds of the app, named as the app names them.
enum class Sound {
  sGioca,          // a card thrown on the table: a flick and a slap
  sSel,            // a card picked or put back: a soft click
  sPresa,          // a trick gathered: a slide of cards
  sEntrato,        // someone joined the lobby: a rising two-note
  sUscito,         // someone left: a falling two-note
  sMacarena,       // end-of-game jingle when the caller failed: a comic tune
  sChiamata,       // a call announced
  sLiscio,         // "liscio": a shuffle
  sSola,           // a "sola" announced: a fanfare
  sPerso,          // lost: a falling minor jingle
  sVinto,          // won: a rising major jingle
  sSolaVinta,      // a "sola", "colonna" or "chi vuole" won: a longer fanfare
  sCss,            // a "chi vuole" announced
  sCl,             // a "colonna" announced
  sMsg,            // a chat message or emoticon: a chime
  sInv,            // an invitation or request to play: an alert
  sTimerScadendo,  // the turn timer is running out: ticking
  sRuota,          // the prize wheel: a tick per segment
  sMonete,         // coins won: a jingle of coins
};
inline constexpr int kSoundCount = static_cast<int>(Sound::sMonete) + 1;
const char* soundName(Sound s);  // "sGioca", …

// Mono 16-bit PCM.
struct Pcm {
  int sampleRate = 44100;
  std::vector<int16_t> samples;
  double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

class Audio {
 public:
  virtual ~Audio() = default;
  // Plays s once; returns a channel for stop(), or -1 when it could not play.
  virtual int play(Sound s) = 0;
  // Stops what plays on the channel (nothing if it has finished or is -1).
  virtual void stop(int channel) = 0;
  virtual void stopAll() = 0;
};

// Plays nothing; remembers what was asked (tests read played()).
class SilentAudio final : public Audio {
 public:
  int play(Sound s) override;
  void stop(int channel) override;
  void stopAll() override { stoppedAll_ = true; }
  const std::vector<Sound>& played() const { return played_; }
  const std::vector<int>& stopped() const { return stopped_; }
  bool stoppedAll() const { return stoppedAll_; }
  void clear() { played_.clear(); stopped_.clear(); stoppedAll_ = false; }

 private:
  std::vector<Sound> played_;
  std::vector<int> stopped_;
  bool stoppedAll_ = false;
};

}  // namespace tarvola
