#include "assets/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tarvola {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A float buffer that sounds are mixed into, then converted to 16-bit with a soft limit.
class Mix {
 public:
  explicit Mix(int rate) : rate_(rate) {}

  // A tone with a short attack and an exponential decay; `harmonics` adds a few overtones
  // for a warmer, bell- or brass-like colour.
  void tone(double at, double freq, double dur, double amp, double decay = 6, int harmonics = 1,
            double attack = 0.005) {
    size_t start = index(at), n = size_t(dur * rate_);
    grow(start + n);
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / rate_;
      double env = std::min(1.0, t / attack) * std::exp(-decay * t);
      double fade = std::min(1.0, (dur - t) / 0.01);  // no click at the end
      double v = 0;
      for (int h = 1; h <= harmonics; ++h) v += std::sin(kTwoPi * freq * h * t) / (h * h);
      buf_[start + i] += amp * env * fade * v;
    }
  }
  // A pitch sweep from f0 to f1 (a "wah" or a whoosh tone).
  void sweep(double at, double f0, double f1, double dur, double amp, double decay = 2) {
    size_t start = index(at), n = size_t(dur * rate_);
    grow(start + n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / rate_;
      double f = f0 + (f1 - f0) * (t / dur);
      phase += kTwoPi * f / rate_;
      double env = std::min(1.0, t / 0.01) * std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.02);
      buf_[start + i] += amp * env * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
  }
  // Noise through a one-pole low-pass (brightness 0..1), shaped by attack and decay.
  void noise(double at, double dur, double amp, double brightness, double decay, double attack = 0.002) {
    size_t start = index(at), n = size_t(dur * rate_);
    grow(start + n);
    double lp = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / rate_;
      double white = nextRandom() * 2 - 1;
      lp += brightness * (white - lp);
      double env = std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.005);
      buf_[start + i] += amp * env * lp;
    }
  }

  Pcm finish() {
    Pcm p;
    p.sampleRate = rate_;
    p.samples.reserve(buf_.size());
    for (double v : buf_) p.samples.push_back(int16_t(std::lround(std::tanh(v) * 30000)));
    return p;
  }

 private:
  size_t index(double at) const { return size_t(std::max(0.0, at) * rate_); }
  void grow(size_t n) {
    if (buf_.size() < n) buf_.resize(n, 0.0);
  }
  double nextRandom() {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed_ >> 11) / double(1ULL << 53);
  }

  int rate_;
  std::vector<double> buf_;
  uint64_t seed_ = 0x5eed1234abcdULL;
};

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }
// Semitones from A4 of a few notes used below.
constexpr int C5 = 3, D5 = 5, E5 = 7, F5 = 8, G5 = 10, A5 = 12, B5 = 14, C6 = 15, E6 = 19, G6 = 22;
constexpr int A4 = 0, G4 = -2, E4 = -5, C4 = -9, Eb5 = 6, Bb4 = 1;

void arpeggio(Mix& m, double at, std::initializer_list<int> notes, double step, double len,
              double amp, int harmonics = 3) {
  double t = at;
  for (int n : notes) {
    m.tone(t, note(n), len, amp, 4, harmonics);
    t += step;
  }
}

}  // namespace

Pcm synthesizeSound(Sound s, int rate) {
  Mix m(std::clamp(rate, 8000, 96000));
  switch (s) {
    case Sound::sSel:  // a soft click of card on card
      m.noise(0, 0.03, 0.5, 0.6, 120);
      m.tone(0, 1800, 0.03, 0.25, 150);
      break;
    case Sound::sGioca:  // a flick and a slap on the felt
      m.noise(0, 0.06, 0.5, 0.8, 60);
      m.noise(0.05, 0.12, 0.9, 0.25, 40);
      m.tone(0.05, 140, 0.1, 0.4, 35);
      break;
    case Sound::sPresa:  // cards sliding together
      m.noise(0, 0.28, 0.5, 0.35, 8, 0.05);
      m.noise(0.2, 0.1, 0.6, 0.3, 40);
      break;
    case Sound::sLiscio:  // a riffle shuffle
      for (int i = 0; i < 10; ++i) m.noise(i * 0.035, 0.04, 0.5, 0.5, 70);
      m.noise(0.36, 0.1, 0.7, 0.3, 30);
      break;
    case Sound::sEntrato:
      m.tone(0, note(E5), 0.18, 0.4, 8, 3);
      m.tone(0.12, note(A5), 0.3, 0.4, 6, 3);
      break;
    case Sound::sUscito:
      m.tone(0, note(A5), 0.18, 0.4, 8, 3);
      m.tone(0.12, note(E5), 0.3, 0.4, 6, 3);
      break;
    case Sound::sChiamata:
      arpeggio(m, 0, {C5, E5, G5}, 0.09, 0.4, 0.3);
      break;
    case Sound::sSola:  // a short brass fanfare
      arpeggio(m, 0, {G4, C5, E5, G5}, 0.11, 0.35, 0.3, 5);
      m.tone(0.44, note(C6), 0.6, 0.35, 3, 5);
      break;
    case Sound::sCl:
      arpeggio(m, 0, {A4, D5, F5, A5}, 0.1, 0.35, 0.3, 5);
      m.tone(0.4, note(D5), 0.6, 0.25, 3, 5);
      break;
    case Sound::sCss:
      arpeggio(m, 0, {E5, G5, B5, E6}, 0.08, 0.35, 0.28, 4);
      break;
    case Sound::sVinto:  // rising major
      arpeggio(m, 0, {C5, E5, G5, C6}, 0.12, 0.45, 0.3, 3);
      m.tone(0.48, note(E6), 0.7, 0.25, 3, 3);
      break;
    case Sound::sSolaVinta:  // a longer fanfare with a final chord
      arpeggio(m, 0, {C5, E5, G5, C6, G5, C6}, 0.1, 0.35, 0.28, 5);
      for (int n : {C5, E5, G5, C6}) m.tone(0.62, note(n), 0.9, 0.18, 2.5, 5);
      m.tone(0.62, note(G6), 0.9, 0.08, 3, 2);
      break;
    case Sound::sPerso:  // falling minor
      arpeggio(m, 0, {G5, Eb5, C5, G4}, 0.16, 0.5, 0.3, 3);
      break;
    case Sound::sMacarena:  // a comic "wah wah wah waaah"
      m.sweep(0, note(C5), note(Bb4), 0.3, 0.3, 1);
      m.sweep(0.32, note(Bb4), note(A4), 0.3, 0.3, 1);
      m.sweep(0.64, note(A4), note(G4 - 1), 0.3, 0.3, 1);
      m.sweep(0.96, note(G4 - 1), note(E4 - 3), 0.9, 0.3, 0.8);
      break;
    case Sound::sMsg:  // a two-partial chime
      m.tone(0, note(E6), 0.6, 0.3, 6, 1);
      m.tone(0, note(E6) * 2.76, 0.3, 0.08, 12, 1);
      m.tone(0.09, note(B5), 0.6, 0.25, 6, 1);
      break;
    case Sound::sInv:  // an alert: two double beeps
      for (int i = 0; i < 2; ++i) {
        m.tone(i * 0.3, note(A5), 0.1, 0.35, 10, 2);
        m.tone(i * 0.3 + 0.12, note(E6), 0.12, 0.35, 10, 2);
      }
      break;
    case Sound::sTimerScadendo:  // a clock ticking for two seconds
      for (int i = 0; i < 8; ++i) {
        m.tone(i * 0.25, i % 2 ? 1500 : 1200, 0.03, 0.4, 120);
        m.noise(i * 0.25, 0.02, 0.2, 0.7, 150);
      }
      break;
    case Sound::sRuota:  // one peg of the wheel
      m.tone(0, 2200, 0.025, 0.35, 180);
      m.noise(0, 0.02, 0.25, 0.8, 200);
      break;
    case Sound::sMonete: {  // coins: bright pings at irregular moments
      const double at[] = {0, 0.05, 0.11, 0.14, 0.22, 0.27, 0.35};
      const double f[] = {3100, 3700, 2900, 4200, 3400, 3900, 3000};
      for (int i = 0; i < 7; ++i) {
        m.tone(at[i], f[i], 0.25, 0.18, 14, 1);
        m.tone(at[i], f[i] * 1.52, 0.15, 0.06, 20, 1);
      }
      break;
    }
  }
  (void)C4;
  (void)E4;
  return m.finish();
}

}  // namespace tarvola
