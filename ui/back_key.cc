/*
 * Routes a Back press past the dialogs first and then to the row table, looking the dialogs up by
 * name at each press, so none of them has to register here.
 */
#include "ui/back_key.h"

#include "ui/find.h"

namespace tarvola::ui {

void BackKey::fOnKeyDown(KeyEvent& event) {
  if (event.key != Key::Back) return;
  if (isShown(findDeep(root_, "_invitoRicevuto")) || isShown(findDeep(root_, "_chiediRicevuto"))) {
    return;
  }
  if (DisplayObject* settings = findDeep(root_, "_impostazioniTavolo"); isShown(settings)) {
    settings->visible = false;
    event.preventDefault();
    return;
  }
  auto row = rows_.find(screen_());
  if (row == rows_.end()) return;
  event.preventDefault();
  // A row with an empty action still consumes the key, because preventDefault has already run: it
  // blocks Back on its screen.
  if (row->second) row->second();
}

bool hideFirstVisible(const DisplayObject& root, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (DisplayObject* o = findDeep(root, name); isShown(o)) {
      o->visible = false;
      return true;
    }
  }
  return false;
}

}  // namespace tarvola::ui
