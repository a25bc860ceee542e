#pragma once
// Haptic feedback. Android plays patterns of alternating pause and pulse lengths (ms); iOS fires
// one of three prepared generators. The desktop has no vibration: NullHaptics; tests use
// RecordingHaptics to see what the app asked for.
#include <string>
#include <vector>

namespace tarvola {

enum class HapticKind { Selection, Impact, Notification };

class Haptics {
 public:
  virtual ~Haptics() = default;
  // Android: pause, pulse, pause, pulse… in milliseconds.
  virtual void vibrate(const std::vector<int>& patternMs) = 0;
  // iOS: fire the generator of that kind.
  virtual void feedback(HapticKind kind) = 0;
  // iOS: make the generator ready for its next use (cheap; may do nothing).
  virtual void prepare(HapticKind kind) = 0;
};

class NullHaptics final : public Haptics {
 public:
  void vibrate(const std::vector<int>&) override {}
  void feedback(HapticKind) override {}
  void prepare(HapticKind) override {}
};

class RecordingHaptics final : public Haptics {
 public:
  struct Call {
    enum class Type { Vibrate, Feedback, Prepare } type;
    std::vector<int> pattern;  // for Vibrate
    HapticKind kind = HapticKind::Selection;  // for Feedback and Prepare
  };
  void vibrate(const std::vector<int>& patternMs) override;
  void feedback(HapticKind kind) override;
  void prepare(HapticKind kind) override;
  const std::vector<Call>& calls() const { return calls_; }
  // Only the vibration patterns, in order.
  std::vector<std::vector<int>> patterns() const;
  void clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
};

}  // namespace tarvola
