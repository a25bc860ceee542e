#pragma once
// Account checks of tarvola-db: the operator credential for `operator` and the failure budget of
// `login`/`operator` attempts (docs/protocol.md section 5); the stored-password check itself is
// shared with the in-memory database (db/stored_password.h). Nothing here logs or keeps a secret.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvola::server {

// The operator credential as a keyed-hash digest; compared in constant time.
class OperatorCredential {
 public:
  // Empty credential: operator access disabled.
  void set(std::string_view credential);
  bool enabled() const { return digest_.has_value(); }
  bool matches(std::string_view candidate) const;

 private:
  std::optional<std::array<unsigned char, 32>> digest_;
};

// Failed login and operator attempts of one connection: a token bucket of `burst` failures,
// refilled at `perSecond`. Only failures take tokens.
class FailureBudget {
 public:
  FailureBudget(double perSecond, double burst) : rate_(perSecond), burst_(burst), tokens_(burst) {}
  // Whether an attempt may be checked at nowMs.
  bool allows(int64_t nowMs) {
    refill(nowMs);
    return tokens_ >= 1;
  }
  void failed(int64_t nowMs) {
    refill(nowMs);
    if (tokens_ >= 1) tokens_ -= 1;
  }
  // Refilled to the whole burst: remembering it changes nothing.
  bool full(int64_t nowMs) {
    refill(nowMs);
    return tokens_ >= burst_;
  }

 private:
  void refill(int64_t nowMs) {
    if (last_ >= 0 && nowMs > last_) tokens_ = std::min(burst_, tokens_ + (nowMs - last_) * rate_ / 1000.0);
    if (nowMs > last_) last_ = nowMs;
  }
  double rate_;
  double burst_;
  double tokens_;
  int64_t last_ = -1;
};

}  // namespace tarvola::server
