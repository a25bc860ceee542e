#pragma once
// Every widget of the table for n players (3..8), laid out on one parent in the order they are
// drawn: the table-card places, the seats, the trump view and the table suit sign, the hand
// display, then the overlays. The table screen builds one; the table's state machine drives it:
//
//   TableWidgets w(stage.textMetrics(), tweens, host, n, offSetY);
//   w.addTo(screenRoot);
//   w.etichettaSedili(ord, utente);       // refreshOrdineGiocatori: seat k = prossimo(seat k-1)
//   w.seat(k) / w.posto(k)                // Seat and TableCardPlace of seat k (0: local player)
//   w.seatDi("anna")                      // the seat showing a player, nullptr if none
//   w.hand, w.trionfo, w.semeTavolo      // HandDisplay, TrumpView, TableSuitSign
//   w.distribuzione                       // DealAnimation: the deck where the trump view lies
//   w.avviaDistribuzione(piano)           // the deal's card backs, each to its seat
//   w.scegliMonte, w.scegliCompagno, w.mostraMonte, w.mostraCartePrese, w.impostazioni, w.abbandona
//   w.offline.giocatoreOffline            // the first player seen gone
//   w.salvaPosizioniCarte()               // the places' positions, as the layout left them
#include <memory>
#include <string>
#include <vector>

#include "game/table/deal_animation.h"
#include "game/table/hand_display.h"
#include "game/table/overlays.h"
#include "game/table/seat.h"
#include "game/table/seat_layout.h"
#include "game/table/table_cards.h"

namespace tarvola::table {

class TableWidgets {
 public:
  TableWidgets(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host, int players, double offSetY = 0);
  TableWidgets(const TableWidgets&) = delete;
  TableWidgets& operator=(const TableWidgets&) = delete;

  void addTo(DisplayObject& parent);
  int players() const { return players_; }

  void etichettaSedili(const std::vector<std::string>& ord, const std::string& utente);
  Seat& seat(int k) { return *seats_.at(k); }
  TableCardPlace& posto(int k) { return *places_.at(k); }
  Seat* seatDi(const std::string& nome);
  TableCardPlace* postoDi(const std::string& nome);
  void stopTuttiITimer();
  // The positions of the table-card places after the layout (the trick animation returns them there).
  const std::vector<Point>& posizioniCarte() const { return posizioniCarte_; }
  void salvaPosizioniCarte();
  // Starts the deal animation by the plan: a card for another seat comes to rest on that seat's
  // table-card place, turned like it; one for the local player on its place in the hand display
  // (laid out for the hand the plan deals).
  void avviaDistribuzione(const PianoDistribuzione& piano);

  OfflineRecord offline;
  std::shared_ptr<HandDisplay> handPtr;
  HandDisplay& hand;
  std::shared_ptr<TrumpView> trionfoPtr;
  TrumpView& trionfo;
  std::shared_ptr<TableSuitSign> semePtr;
  TableSuitSign& semeTavolo;
  std::shared_ptr<DealAnimation> distribuzionePtr;
  DealAnimation& distribuzione;
  std::shared_ptr<MonteChooser> scegliMontePtr;
  MonteChooser& scegliMonte;
  std::shared_ptr<CompanionChooser> scegliCompagnoPtr;
  CompanionChooser& scegliCompagno;
  std::shared_ptr<MonteViewer> mostraMontePtr;
  MonteViewer& mostraMonte;
  std::shared_ptr<TakenCardsViewer> mostraCartePresePtr;
  TakenCardsViewer& mostraCartePrese;
  std::shared_ptr<TableSettingsPanel> impostazioniPtr;
  TableSettingsPanel& impostazioni;
  std::shared_ptr<AbandonDialog> abbandonaPtr;
  AbandonDialog& abbandona;

 private:
  int players_;
  std::vector<std::shared_ptr<Seat>> seats_;
  std::vector<std::shared_ptr<TableCardPlace>> places_;
  std::vector<Point> posizioniCarte_;
};

}  // namespace tarvola::table
