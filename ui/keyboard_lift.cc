/*
 * Raises the children of a screen when the keyboard would cover the last touch, and later returns
 * them to their remembered places.
 */
#include "ui/keyboard_lift.h"

#include <cmath>

#include "ui/tweening.h"

namespace tarvola::ui {

void KeyboardLift::onKeyboardShow(DisplayObject& screen, double keyboardTopPx) {
  const double lstY = ui_.stage.lastReleaseY();
  const double offSetY = ui_.layout.offSetY;
  const double keyboardTop = std::trunc(keyboardTopPx * ui_.layout.molY);
  if (lstY + 50 + offSetY <= keyboardTop) return;
  // With lstY 800, offSetY 0 and the keyboard's top at 600, the lift is 250: a child at y 300 goes
  // to 50.
  const double lift = lstY + 50 - keyboardTop + offSetY;
  for (const DisplayPtr& child : screen.children()) {
    // While the screen is raised, a repeated show must keep the first y, since child->y is then
    // already lifted.
    if (!schermRipos_ || !ktmpY_.count(child.get())) ktmpY_[child.get()] = child->y;
    ui_.tweens.to(child, 0.15, slideY(ktmpY_[child.get()] - lift));
  }
  schermRipos_ = true;
}

void KeyboardLift::onKeyboardHide(DisplayObject& screen) {
  if (!schermRipos_) return;
  for (const DisplayPtr& child : screen.children()) {
    auto it = ktmpY_.find(child.get());
    if (it != ktmpY_.end()) ui_.tweens.to(child, 0.15, slideY(it->second));
  }
  ktmpY_.clear();
  schermRipos_ = false;
}

}  // namespace tarvola::ui
