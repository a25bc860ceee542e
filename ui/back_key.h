#pragma once
// The Back key `fOnKeyDown`. It acts only while neither the invitation dialog `_invitoRicevuto`
// nor the request-to-play dialog `_chiediRicevuto` shows; then it first closes the settings
// dialog `_impostazioniTavolo` when open, and otherwise runs the action of the current screen's
// row of the table the App gives. Acting consumes the key (the platform's default, leaving the
// app, is suppressed); a screen without a row leaves the key to the platform.
#include <functional>
#include <map>

#include "platform/display/stage.h"

namespace tarvola::ui {

class BackKey {
 public:
  using Action = std::function<void()>;
  // root: where the dialogs are looked for; screen: the current screen number.
  BackKey(const DisplayObject& root, std::function<int()> screen) : root_(root), screen_(std::move(screen)) {}

  // The row of one screen number.
  void setRow(int screen, Action action) { rows_[screen] = std::move(action); }
  void setRows(int from, int to, const Action& action) {
    for (int s = from; s <= to; ++s) rows_[s] = action;
  }
  bool hasRow(int screen) const { return rows_.count(screen) > 0; }

  void fOnKeyDown(KeyEvent& event);

 private:
  const DisplayObject& root_;
  std::function<int()> screen_;
  std::map<int, Action> rows_;
};

// Hides the first of the named objects that is shown (searched below root); true when one was.
bool hideFirstVisible(const DisplayObject& root, std::initializer_list<const char*> names);

}  // namespace tarvola::ui
