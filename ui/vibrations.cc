/*
 * Turns each named vibration into a device call, checking the user's switch every time. pulse
 * chooses between the two platforms; vibraSola skips that choice and checks the switch itself.
 */
#include "ui/vibrations.h"

namespace tarvola::ui {

bool Vibrations::enabled() const { return ui_.store.getBool("isVibrazione"); }

// Runs whatever the switch says, so turning vibration on later needs no new preparation.
void Vibrations::prepara() {
  ui_.haptics.prepare(HapticKind::Notification);
  ui_.haptics.prepare(HapticKind::Impact);
  ui_.haptics.prepare(HapticKind::Selection);
}

void Vibrations::pulse(const std::vector<int>& pattern, HapticKind kind) {
  if (!enabled()) return;
  if (ui_.IOS) {
    ui_.haptics.feedback(kind);
    // Done after the feedback, to have the generator ready for the next one.
    ui_.haptics.prepare(kind);
  } else {
    ui_.haptics.vibrate(pattern);
  }
}

void Vibrations::vibraSel() { pulse(kSel, HapticKind::Selection); }
void Vibrations::vibraImpatto() { pulse(kImpatto, HapticKind::Impact); }
void Vibrations::vibraTurno() { pulse(kTurno, HapticKind::Notification); }
// The long pattern plays as a pattern on both platforms.
void Vibrations::vibraSola() {
  if (enabled()) ui_.haptics.vibrate(kSola);
}

}  // namespace tarvola::ui
