/*
 * Builds uniform reals from a 32-bit engine and turns any such source into bounded integers or
 * 32-bit words, clamping stray values first.
 */
#include "game/rules/random.h"

#include <cmath>

namespace tarvola::rules {

Random casualeDa(std::mt19937& engine) {
  return [&engine]() {
    // 27 + 26 bits: the classic 53-bit construction, always strictly below 1.
    const std::uint64_t a = engine() >> 5;
    // Drawn in its own statement after a, so a seeded engine repeats the same numbers.
    const std::uint64_t b = engine() >> 6;
    return (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) * (1.0 / 9007199254740992.0);
  };
}

static double clampUnit(double x) {
  if (!(x >= 0.0)) return 0.0;  // NaN or negative
  if (x >= 1.0) return std::nextafter(1.0, 0.0);
  return x;
}

int interoCasuale(const Random& r, int n) {
  // Returns without drawing, so the source does not advance.
  if (n <= 1) return 0;
  int v = static_cast<int>(std::floor(clampUnit(r()) * n));
  return v >= n ? n - 1 : v;
}

RandomBits::result_type RandomBits::operator()() {
  return static_cast<result_type>(std::floor(clampUnit(r_()) * 4294967296.0));
}

}  // namespace tarvola::rules
