#pragma once
// The load tool waits on other processes (the clients' threads, the measured server) by polling,
// always with a bound.
#include <chrono>
#include <thread>

namespace tarvola::load {

// Polls pred every 20 ms until it holds (true) or timeout passes (false).
template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tarvola::load
