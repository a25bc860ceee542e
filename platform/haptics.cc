/*
 * Appends every haptic request to one list, so different kinds of call keep their relative order,
 * and filters the vibrations out on demand.
 */
#include "platform/haptics.h"

namespace tarvola {

// Selection merely fills the kind field, which has no meaning for vibrations.
void RecordingHaptics::vibrate(const std::vector<int>& patternMs) {
  calls_.push_back({Call::Type::Vibrate, patternMs, HapticKind::Selection});
}
void RecordingHaptics::feedback(HapticKind kind) { calls_.push_back({Call::Type::Feedback, {}, kind}); }
void RecordingHaptics::prepare(HapticKind kind) { calls_.push_back({Call::Type::Prepare, {}, kind}); }

std::vector<std::vector<int>> RecordingHaptics::patterns() const {
  std::vector<std::vector<int>> out;
  for (auto& c : calls_)
    if (c.type == Call::Type::Vibrate) out.push_back(c.pattern);
  return out;
}

}  // namespace tarvola
