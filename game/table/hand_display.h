#pragma once
// The hand display (`carteDisplay`): the local player's hand at the bottom of the table, up to
// twelve card places `c0`..`c11` in hand order, the played-card spot `c`, the card views `cS`
// (the trump card, or the called card shown to the others) and `cartaChiamata` (the called card
// shown to the caller), the arrow `freccia` and the label `lblMonte`.
//
// What the table's state machine calls:
//   hand.showCarte(cMan);                       // a new hand: lay out and show
//   hand.setRequisito([&] { return rules::cartaGiocabile(vista); });  // the legality rule
//   hand.setTurnoDiGioco(true);                 // the play button shows: a second tap plays
//   hand.onGioca = [&](const std::string& c) { fcmdGiocaCarta(c); };
//   hand.controllaCarteGiocabili();             // at the start of the local play turn
//   hand.avviaFrecciaTra(3000); hand.fermaFreccia();
//   hand.giocaCarta("9c", cManWithout9c);       // throw to seat 0's table-card place
//   hand.stoFacendoMonte = true; hand.onCartaMonte = ...;   // taps choose cards to put down
//   hand.selCarta(), hand.siStaMovendoQualcheCarta()
// Taps on a place are refused while any card moves (during the monte exchange: while the tapped
// card moves), so the layout never has two targets at once.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/table/card_view.h"
#include "game/table/hand_layout.h"
#include "game/table/table_host.h"
#include "platform/display/display.h"

namespace tarvola::table {

class TableCardPlace;

class HandDisplay : public DisplayObject {
 public:
  HandDisplay(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host);
  // The arrow's pending start goes with the display (a table left during a turn).
  ~HandDisplay() override { frecciaTO_.cancel(); }

  // ---- the hand ------------------------------------------------------------------------
  void showCarte(const std::vector<std::string>& mano);
  // Every visible place back to its resting position for a hand of that size, in 0.1 s.
  void resCarte(const std::vector<std::string>& mano);
  void resCarte() { resCarte(mano_); }
  // After a throw: the other visible places close the gap over 0.3 s after 0.6 s.
  void updateCarte(const std::vector<std::string>& mano);
  // Throws the played card to seat 0's table-card place; `resto` is the hand without it.
  void giocaCarta(const std::string& carta, const std::vector<std::string>& resto);
  void finisciLancioCarta();
  // Dims what the requirement refuses, drops a selection that became dimmed.
  void controllaCarteGiocabili();
  void resetScuri();
  bool siStaMovendoQualcheCarta() const;

  // ---- selection -----------------------------------------------------------------------
  // The current requirement (`cartaGiocabile()`), asked at each tap and check; "0_" when unset.
  void setRequisito(std::function<std::string()> requisito) { requisito_ = std::move(requisito); }
  void setTurnoDiGioco(bool playButtonShown) { turnoDiGioco_ = playButtonShown; }
  const std::string& selCarta() const { return selCarta_; }
  void clearSelezione() { selCarta_.clear(); }
  void fselCarta(CardView& place);  // the tap handler of the twelve places
  std::function<void(const std::string&)> onGioca;          // second tap on the selection
  bool stoFacendoMonte = false;
  std::function<void(CardView&)> onCartaMonte;              // taps during the monte exchange

  // ---- the arrow -------------------------------------------------------------------------
  void avviaFrecciaTra(int ms);  // `frecciaTO`
  void animaFreccia();
  void contanimaFreccia(bool down);
  void fermaFreccia();

  // ---- parts -----------------------------------------------------------------------------
  CardView& place(int i) { return *places_.at(i); }
  CardView& spot() { return *spot_; }
  CardView& cS() { return *cS_; }
  CardView& cartaChiamata() { return *cartaChiamata_; }
  DisplayObject& freccia() { return *freccia_; }
  TextField& lblMonte() { return *lblMonte_; }
  const std::vector<std::string>& mano() const { return mano_; }
  // Seat 0's table-card place: the thrown card lands on it (the spot is moved onto it).
  void setPostoSeat0(TableCardPlace* place);
  int iDaLanciare() const { return iDaLanciare_; }

 private:
  std::vector<CardView*> postiVisibili(int except = -1) const;
  double tilt();

  TweenEngine& tweens_;
  TableHost& host_;
  std::array<CardView*, kMaxCarteInMano> places_{};
  CardView* spot_ = nullptr;
  CardView* cS_ = nullptr;
  CardView* cartaChiamata_ = nullptr;
  DisplayObject* freccia_ = nullptr;
  TextField* lblMonte_ = nullptr;
  TableCardPlace* seat0_ = nullptr;
  std::vector<std::string> mano_;
  std::string selCarta_;
  int iDaLanciare_ = -1;
  bool turnoDiGioco_ = false;
  bool frecciaAttiva_ = false;
  std::function<std::string()> requisito_;
  TimerHandle frecciaTO_;
};

}  // namespace tarvola::table
