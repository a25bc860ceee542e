#pragma once
// The deal animation (`carteAnimInit`): the deck in the middle of the table and the four card
// backs that fly from it to the players, packet after packet, as the deal plan says
// (deal_plan.h). Each back leaves the top of the deck, glides to its seat's table-card place (the
// local player's: its place in the hand display) turning to face that player, lifts a little on
// the way and fades out as it lands; the deck grows thinner with every card that leaves it. Each
// card is announced by the selection sound 200 ms before it flies.
//
//   anim.setMazzo({320, 350});            // the deck lies where the trump view lies
//   anim.prepara(40);                     // a new hand: the whole deck shows, nothing flies
//   anim.avvia(piano, mete);              // initAnimazione: the flights, on the loop's clock
//   anim.termina(false);                  // monte game: gone at once (the trump view takes over)
//   anim.termina(true);                   // companion game: fades out over 1 s after 0.3 s
//
// The positions follow the loop's clock exactly: the animation wakes at every start, landing and
// sound of the plan and every 16 ms while a card flies, so on a manual clock it is the same at
// every run. Stopped by ferma() and when the widget goes (the table screen left).
#include <functional>
#include <memory>
#include <vector>

#include "game/table/card_view.h"
#include "game/table/deal_plan.h"
#include "game/table/table_host.h"
#include "platform/display/display.h"

namespace tarvola::table {

// Where a card dealt to a seat comes to rest, in the coordinates of the animation's parent.
struct MetaCarta {
  Point posizione;
  double rotazione = 0;
  double scala = 1;
};

class DealAnimation : public DisplayObject {
 public:
  // The layers the deck is drawn with when full; fewer as it thins.
  static constexpr int kStrati = 8;

  DealAnimation(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host);
  ~DealAnimation() override;

  void setMazzo(Point centro);
  Point mazzo() const { return mazzo_; }
  // Shows the deck with `carte` cards and no card in flight; a deal still running stops.
  void prepara(int carte);
  // Deals by the plan from now on: meta(volo) is where the card of that flight comes to rest.
  void avvia(PianoDistribuzione piano, const std::function<MetaCarta(const VoloCarta&)>& meta);
  // The end of the deal: the clip hides at once, or fades out (1 s after 0.3 s) and then hides.
  void termina(bool dissolvi);
  // Stops and hides everything (a new game, the table left).
  void ferma();

  bool inCorso() const { return inCorso_; }
  int nelMazzo() const { return nelMazzo_; }
  const PianoDistribuzione& piano() const { return piano_; }
  // The four flying backs (0..3) and the deck's top card.
  CardView& dorso(int i) { return *dorsi_.at(i); }
  const DisplayObject& cimaDelMazzo() const { return *strati_.back(); }

 private:
  void passo();
  void mostra(int64_t t);
  void mostraMazzo(int carte);
  Point cima() const;

  TweenEngine& tweens_;
  TableHost& host_;
  Point mazzo_;
  DisplayObject* pila_ = nullptr;
  std::vector<DisplayObject*> strati_;
  std::vector<CardView*> dorsi_;
  PianoDistribuzione piano_;
  std::vector<MetaCarta> mete_;      // one per flight
  std::vector<Point> partenze_;     // where each flight leaves the deck
  size_t suoniFatti_ = 0;
  int64_t inizioMs_ = 0;
  int nelMazzo_ = 0;
  int totale_ = 0;
  bool inCorso_ = false;
  TimerHandle timer_;
};

}  // namespace tarvola::table
