/*
 * Runs the local player's hand: its layout, selection by tap, the throw of a played card and the
 * turn arrow. A tap reaches fselCarta, which selects a card, puts it back or reports a play
 * through onGioca; giocaCarta starts the throw, and finisciLancioCarta hands the card over to seat
 * 0's place. Between those two, iDaLanciare_ marks the place in flight, and mano_ gives the hand
 * size that resting positions are computed from. setPostoSeat0 has to come before a throw if the
 * card is to appear on the table.
 */
#include "game/table/hand_display.h"

#include <algorithm>

#include "assets/art/art.h"
#include "assets/art/palette.h"
#include "game/rules/legality.h"
#include "game/table/table_cards.h"

namespace tarvola::table {

HandDisplay::HandDisplay(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host)
    : DisplayObject("carteDisplay"), tweens_(tweens), host_(host) {
  for (int i = 0; i < kMaxCarteInMano; ++i) {
    auto place = make<CardView>(metrics, "c" + std::to_string(i));
    CardView* raw = place.get();
    // The listener keeps a raw pointer: a shared one, stored in the place's own listener, would
    // keep the place alive for good.
    place->addTouchListener(TouchPhase::Release, [this, raw](TouchEvent&) { fselCarta(*raw); });
    places_[i] = addChild(place);
  }
  spot_ = addChild(make<CardView>(metrics, "c"));
  spot_->visible = false;
  cS_ = addChild(make<CardView>(metrics, "cS"));
  cartaChiamata_ = addChild(make<CardView>(metrics, "cartaChiamata"));
  // The arrow: a gold pointer bobbing above the hand while it is the local player's turn.
  freccia_ = addChild(make<Picture>(54, 54, [](cairo_t* cr, double w, double) {
    art::drawIcon(cr, art::Icon::Arrow, w);
  }, 27, 27));
  freccia_->name = "freccia";
  freccia_->alpha = 0;
  freccia_->y = -260;
  freccia_->touchEnabled = false;
  lblMonte_ = addChild(make<TextField>(metrics, "lblMonte"));
  lblMonte_->setFont({kFontBebas, 28, false});
  lblMonte_->setColor(art::kGoldLight);
  lblMonte_->setAlign(TextAlign::Center);
  lblMonte_->setBoxSize(520, 36);
  lblMonte_->x = -260;
  lblMonte_->y = -245;  // above the local seat, under the monte chooser
  lblMonte_->setText("Scegli le carte da lasciare nel monte");
  lblMonte_->visible = false;
  lblMonte_->touchEnabled = false;
}

void HandDisplay::setPostoSeat0(TableCardPlace* place) { seat0_ = place; }

// The result is in place order, so its k-th entry takes the k-th layout position. Skipping hidden
// places is what lets the hand close its gaps.
std::vector<CardView*> HandDisplay::postiVisibili(int except) const {
  std::vector<CardView*> out;
  for (int i = 0; i < kMaxCarteInMano; ++i)
    if (places_[i]->visible && i != except) out.push_back(places_[i]);
  return out;
}

void HandDisplay::showCarte(const std::vector<std::string>& mano) {
  mano_ = mano;
  resCarte(mano);
  const LayoutMano l = layoutMano(static_cast<int>(mano.size()));
  selCarta_.clear();
  iDaLanciare_ = -1;
  for (int i = 0; i < kMaxCarteInMano; ++i) {
    CardView& p = *places_[i];
    // Also stops the tweens resCarte has just started, which would otherwise go on moving a place
    // after it is set outright below.
    tweens_.killTweensOf(&p);
    // Places past the new hand stay hidden and keep their old code; the last loop shows the
    // others, because setCarta reveals a named place.
    p.visible = false;
    p.setScuro(false);
    p.rotation = 0;
    if (i < static_cast<int>(l.posizioni.size())) {
      p.x = l.posizioni[i].x;
      p.y = l.posizioni[i].y;
      p.scaleX = p.scaleY = l.scala;
    }
  }
  for (size_t i = 0; i < mano.size() && i < places_.size(); ++i) places_[i]->setCarta(mano[i]);
}

void HandDisplay::resCarte(const std::vector<std::string>& mano) {
  const LayoutMano l = layoutMano(static_cast<int>(mano.size()));
  const auto visibili = postiVisibili();
  for (size_t k = 0; k < visibili.size() && k < l.posizioni.size(); ++k)
    tweens_.to(visibili[k], 0.1, {.x = l.posizioni[k].x, .y = l.posizioni[k].y, .rotation = 0, .scale = l.scala});
}

void HandDisplay::updateCarte(const std::vector<std::string>& mano) {
  mano_ = mano;
  const LayoutMano l = layoutMano(static_cast<int>(mano.size()));
  // The thrown place is still visible while it flies. Counted here, it would take up a layout
  // position and be pulled back into the hand.
  const auto visibili = postiVisibili(iDaLanciare_);
  for (size_t k = 0; k < visibili.size() && k < l.posizioni.size(); ++k)
    tweens_.to(visibili[k], 0.3, {.x = l.posizioni[k].x, .y = l.posizioni[k].y, .scale = l.scala},
               {.delay = 0.6});
}

double HandDisplay::tilt() { return tiltCasuale(host_); }

void HandDisplay::giocaCarta(const std::string& carta, const std::vector<std::string>& resto) {
  spot_->setCarta(carta);
  spot_->visible = false;  // the card lands on seat 0's place, which shows it at the end
  if (seat0_) {
    seat0_->card().setCarta(carta);
    seat0_->card().visible = false;
  }
  resetScuri();
  int found = -1;
  // The visibility test matters because a place hidden by an earlier throw still holds its code.
  for (int i = 0; i < kMaxCarteInMano; ++i)
    if (places_[i]->visible && places_[i]->carta() == carta) found = i;
  // One angle serves the flight and seat 0's card, so the card does not turn at the moment of the
  // handover.
  const double t = tilt();
  spot_->rotation = t;
  if (seat0_) seat0_->card().rotation = t;
  selCarta_.clear();
  fermaFreccia();
  // Set before updateCarte below, which reads it to leave this place out.
  iDaLanciare_ = found;
  if (found >= 0) {
    CardView& p = *places_[found];
    tweens_.killTweensOf(&p);
    setChildIndex(&p, numChildren() - 1);  // flies above the rest of the hand
    tweens_.to(&p, 0.4, {.x = spot_->x, .y = spot_->y, .rotation = t, .scale = spot_->scaleX},
               {.ease = Ease::QuadOut, .onComplete = [this] { finisciLancioCarta(); }});
  } else {
    // No visible place holds the card, so there is nothing to fly and it appears on the table at
    // once.
    finisciLancioCarta();
  }
  host_.suonoGioca();
  updateCarte(resto);
}

void HandDisplay::finisciLancioCarta() {
  if (seat0_) {
    seat0_->visible = true;
    seat0_->alpha = 1;
    seat0_->card().visible = true;
  }
  if (iDaLanciare_ >= 0) {
    CardView& p = *places_[iDaLanciare_];
    p.visible = false;
    p.rotation = 0;
    // The places were the first children added, so place i belongs at child index i; giocaCarta
    // had lifted this one to the top.
    setChildIndex(&p, iDaLanciare_);
  }
  iDaLanciare_ = -1;
}

void HandDisplay::controllaCarteGiocabili() {
  const std::string r = requisito_ ? requisito_() : "0_";
  for (CardView* p : places_) p->setScuro(!p->carta().empty() && !rules::giocabile(p->carta(), r));
  for (CardView* p : places_) {
    if (p->visible && !selCarta_.empty() && p->carta() == selCarta_ && p->scuro()) {
      // Clearing the selection also makes the condition fail for the remaining places, so resCarte
      // runs at most once.
      selCarta_.clear();
      resCarte();
    }
  }
}

void HandDisplay::resetScuri() {
  for (CardView* p : places_) p->setScuro(false);
}

// The arrow is left out on purpose of the check: it moves all through the turn and would block
// each tap.
bool HandDisplay::siStaMovendoQualcheCarta() const {
  if (tweens_.isTweening(spot_)) return true;
  return std::any_of(places_.begin(), places_.end(), [&](CardView* p) { return tweens_.isTweening(p); });
}

void HandDisplay::fselCarta(CardView& p) {
  const std::string x = p.carta();
  if (x.empty() || !p.visible) return;
  if (stoFacendoMonte) {
    if (tweens_.isTweening(&p)) return;
    if (onCartaMonte) onCartaMonte(p);
    return;
  }
  const bool moving = siStaMovendoQualcheCarta();
  // The same tap out of turn, or on a dimmed card, falls through and puts the card back instead.
  if (x == selCarta_ && turnoDiGioco_ && !p.scuro() && !moving) {
    if (onGioca) onGioca(x);
    return;
  }
  if (moving) return;
  // Lowers a card selected earlier, so two cards do not stand raised together.
  resCarte();
  if (x == selCarta_) {
    host_.suonoSel();
    selCarta_.clear();
    return;
  }
  selCarta_ = x;
  const std::string r = requisito_ ? requisito_() : "0_";
  if (rules::giocabile(x, r)) {
    // resCarte has just started moving this place to its rest, and that tween would compete with
    // the rise for y.
    tweens_.killTweensOf(&p);
    // Its resting place is where resCarte sends it; rise 25 above that.
    const LayoutMano l = layoutMano(static_cast<int>(mano_.size()));
    const auto visibili = postiVisibili();
    double restY = p.y;
    for (size_t k = 0; k < visibili.size() && k < l.posizioni.size(); ++k)
      if (visibili[k] == &p) restY = l.posizioni[k].y;
    // In a hand of six the upper row rests at -80, so a card selected there rises to -105.
    tweens_.to(&p, 0.1, {.y = restY - 25, .rotation = 0, .scale = l.scala});
    host_.suonoSel();
  } else {
    selCarta_.clear();
  }
}

void HandDisplay::avviaFrecciaTra(int ms) {
  // A new call replaces a start still pending instead of adding a second one.
  frecciaTO_.cancel();
  frecciaTO_ = tweens_.loop().after(ms, [this] { animaFreccia(); });
}

void HandDisplay::animaFreccia() {
  frecciaAttiva_ = true;
  tweens_.killTweensOf(freccia_);
  freccia_->alpha = 1;
  freccia_->y = -260;
  contanimaFreccia(true);
}

void HandDisplay::contanimaFreccia(bool down) {
  // Each leg starts the opposite one when it completes; the cleared flag is what ends the chain.
  if (!frecciaAttiva_) return;
  tweens_.to(freccia_, 1, {.y = down ? -230.0 : -260.0},
             {.ease = Ease::SineInOut, .onComplete = [this, down] { contanimaFreccia(!down); }});
}

void HandDisplay::fermaFreccia() {
  frecciaTO_.cancel();
  frecciaAttiva_ = false;
  tweens_.killTweensOf(freccia_);
  freccia_->alpha = 0;
}

}  // namespace tarvola::table
