// The random source of the rules (the shuffle, the deal and the prize draw): a uniform number in [0, 1),
// injected by the caller.
// Tests pass a seeded std::mt19937 through casualeDa(); the app injects the platform's source.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace tarvola::rules {

// A fresh uniform real in [0, 1) on every call.
using Random = std::function<double()>;

// A Random backed by a 32-bit engine (53 random bits per number). The engine must outlive the result.
Random casualeDa(std::mt19937& engine);

// Whole number in [0, n) from one draw of r (n > 0). Used wherever the rules draw "a whole number from 1 to n
// uniformly" (then + 1).
int interoCasuale(const Random& r, int n);

// Adapts a Random to the UniformRandomBitGenerator concept so that std::shuffle can use it.
// Each call draws one number from r and returns its top 32 bits.
class RandomBits {
 public:
  using result_type = std::uint32_t;
  explicit RandomBits(const Random& r) : r_(r) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()();

 private:
  const Random& r_;
};

}  // namespace tarvola::rules
