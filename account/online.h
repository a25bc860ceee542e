#pragma once
// Presence as every reader judges it, and the connection lamp's frame. Pure functions.
#include <cstdint>

namespace tarvola::account {

inline constexpr int64_t kPresenzaStaleS = 30;
inline constexpr int64_t kCodiceOfflineMassimo = 600;  // `t` below this is an offline code

// A user is online when `t` is at least the device time in whole seconds minus 30, and at least
// 600 (every offline code is below 600).
constexpr bool isOnline(int64_t t, int64_t nowSeconds) {
  return t >= nowSeconds - kPresenzaStaleS && t >= kCodiceOfflineMassimo;
}

// `_conn`'s frame for a measured speed in KB/s: above 200 good (1), down to 60 exclusive medium
// (2), 60 or less poor (3). Frame 4 (offline) is not a speed.
constexpr int frameConnessione(double kbPerSecond) {
  if (kbPerSecond > 200) return 1;
  if (kbPerSecond > 60) return 2;
  return 3;
}

}  // namespace tarvola::account
