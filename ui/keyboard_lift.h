#pragma once
// The keyboard lift (Android, where the soft keyboard covers the lower screen). When the
// keyboard opens over the place of the last touch release (`lstY`, with a 50-unit margin), every
// top-level element of the current screen rises by the overlap in 0.15 s, its former y kept in
// `ktmpY`; when the keyboard hides they return. `ktmpY` is keyed by the element itself rather
// than by its name, so that elements without a name (backgrounds) each keep their own place.
#include <map>
#include <string>

#include "ui/ui_context.h"

namespace tarvola::ui {

class KeyboardLift {
 public:
  explicit KeyboardLift(UiContext& ui) : ui_(ui) {}
  // screen: the current screen's root; keyboardTopPx: the keyboard's top edge in screen pixels.
  void onKeyboardShow(DisplayObject& screen, double keyboardTopPx);
  void onKeyboardHide(DisplayObject& screen);
  bool schermRipos() const { return schermRipos_; }

 private:
  UiContext& ui_;
  std::map<const DisplayObject*, double> ktmpY_;
  bool schermRipos_ = false;
};

}  // namespace tarvola::ui
