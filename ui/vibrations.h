#pragma once
// Haptic feedback, each doing nothing when `isVibrazione` is off. Android plays a pattern of
// pause and pulse lengths (ms); iOS fires the generator of its kind and prepares it again.
#include <vector>

#include "ui/ui_context.h"

namespace tarvola::ui {

class Vibrations {
 public:
  static inline const std::vector<int> kSel{0, 7};
  static inline const std::vector<int> kImpatto{0, 15};
  static inline const std::vector<int> kTurno{0, 15, 15, 30};
  static inline const std::vector<int> kSola{0, 15, 15, 30, 15, 15, 30, 15, 15, 30};

  explicit Vibrations(UiContext& ui) : ui_(ui) {}
  // Prepares the three generators (start-up).
  void prepara();
  void vibraSel();
  void vibraImpatto();
  void vibraTurno();
  void vibraSola();

 private:
  bool enabled() const;
  void pulse(const std::vector<int>& pattern, HapticKind kind);

  UiContext& ui_;
};

}  // namespace tarvola::ui
