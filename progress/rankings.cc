// The rankings: the first 300 entries of `classifica` ordered by `v` (the respect negated, so the
// most respected come first), medals for the first three places, and the user's own row at the
// bottom with its place or ">300". The query stays subscribed while the screen shows: an entry that
// enters the first 300 meanwhile is appended with the next place.
#include <limits>

#include "platform/display/text.h"
#include "progress/messages.h"
#include "progress/progress.h"
#include "ui/list_host.h"
#include "ui/text_utils.h"

namespace tarvola::progress {

namespace {

constexpr double kSpazioRighe = 20;

void scriviTesto(DisplayObject* row, std::string_view name, const std::string& text) {
  if (!row) return;
  if (auto* field = dynamic_cast<TextField*>(row->getChildByName(name))) field->setText(text);
}

// The place of a row: a medal for the first three, the number from 4 on.
void mostraPosto(DisplayObject* row, int posto, const std::string& testo) {
  if (!row) return;
  const char* medaglie[] = {"_primo", "_secondo", "_terzo"};
  for (int i = 0; i < 3; ++i) {
    if (DisplayObject* m = row->getChildByName(medaglie[i])) m->visible = posto == i + 1;
  }
  scriviTesto(row, "txtPos", posto >= 1 && posto <= 3 ? "" : testo);
}

}  // namespace

void Progress::setUpClassifica() {
  DisplayObject* mio = host_.control("elTuoPunteggio");
  mostraPosto(mio, 0, testi::kFuoriClassifica);
  scriviTesto(mio, "txtUtente", ui::toUpper(host_.utente()));
  scriviTesto(mio, "txtPt", std::to_string(host_.statistiche().risp));
  posizione_ = 1;
  caricaClassifica();
}

void Progress::caricaClassifica() {
  if (auto* list = dynamic_cast<ui::ListHost*>(host_.control("scrollerClassifica"))) list->clearRows();
  posizione_ = 1;
  Database& db = host_.database();
  db.unsubscribe(classificaSub_);
  std::weak_ptr<bool> alive = alive_;
  classificaSub_ = db.subscribeChildAdded("classifica", ChildQuery{"v", kRighe}, [this, alive](const Snapshot& entry) {
    if (!alive.expired()) contcaricaClassifica(entry);
  });
}

void Progress::contcaricaClassifica(const Snapshot& entry) {
  host_.mostraLoading(false);
  // Another client may have published anything under its name: an entry whose `v` is not a whole
  // number has no respect to show and takes no place.
  const Snapshot v = entry.child("v");
  if (!v.isNumber() || v.asInt() == std::numeric_limits<int64_t>::min()) {
    host_.console("classifica: voce senza punteggio " + entry.key());
    return;
  }
  const std::string punti = std::to_string(-v.asInt());
  const std::string nome = ui::toUpper(entry.key());
  const std::string posto = std::to_string(posizione_);
  if (auto* list = dynamic_cast<ui::ListHost*>(host_.control("scrollerClassifica"))) {
    std::shared_ptr<DisplayObject> row = host_.rigaClassifica();
    scriviTesto(row.get(), "txtUtente", nome);
    scriviTesto(row.get(), "txtPt", punti);
    mostraPosto(row.get(), posizione_, posto);
    // The first row at the top of the content, the others 20 units below the one before.
    list->addRow(row, posizione_ == 1 ? 0 : kSpazioRighe);
  }
  if (entry.key() == host_.utente()) {
    DisplayObject* mio = host_.control("elTuoPunteggio");
    mostraPosto(mio, posizione_, posto);
    scriviTesto(mio, "txtUtente", nome);
    scriviTesto(mio, "txtPt", punti);
  }
  ++posizione_;
}

void Progress::lasciaClassifica() {
  host_.database().unsubscribe(classificaSub_);
  classificaSub_ = {};
}

void Progress::tornaAMainMenuDaClassifica() {
  lasciaClassifica();
  host_.vaiAlMainMenu();
}

}  // namespace tarvola::progress
