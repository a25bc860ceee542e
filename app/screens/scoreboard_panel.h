#pragma once
// The end-of-game scoreboard `finePartita`, an overlay of the room screen: the title and the
// hand-type banner, the comment `txtCommento` (`txt`, `txt2`), the sides' totals `puntiA` and
// `puntiB` (layout 1), the score list `scrollerPunteggi` with its thirteen rows g0..g12 (name
// `txtUtente`, hand points `txtPuntiPartita`, settlement `txtPunti`, running total
// `txtPuntiTotali`; look 1 for side A or nobody's side, look 2 for side B), the respect box
// `_rispetto` (`txtRisp`, `txtRispTot`), the ready toggle `cmdPronto` and the close button. It
// draws a view of game/scoreboard.h; what its buttons do is the rooms'.
#include <memory>

#include "game/scoreboard.h"
#include "platform/display/display.h"
#include "ui/list_host.h"

namespace tarvola {

class App;

class ScoreboardPanel {
 public:
  // Builds the hidden panel into parent (the room screen's root).
  ScoreboardPanel(App& app, DisplayObject& parent);

  // Fills and opens the panel: the last game, or the room's running totals. The ready toggle shows
  // for a guest, on the frame given (the lobby's ready button: 1 not ready, 2 ready).
  void mostra(const game::RisultatoPartita& risultato, bool totali, bool ospite, int framePronto);
  void chiudi();
  bool aperto() const;
  DisplayObject& root() { return *root_; }

 private:
  void build();
  void riempiRiga(int i, const game::RigaPunteggio& riga, bool totali);

  App& app_;
  std::shared_ptr<Clip> root_;
  ui::ListHost* lista_ = nullptr;
  bool primaVolta_ = true;
};

}  // namespace tarvola
