// The caller's chooser after a call: the monte exchange (monte game) and the companion choice
// (companion game). Both confirmations write "stPt" only while the record is still at this
// caller's call in this hand with no poverella (docs/table.md).
#include <algorithm>

#include <nlohmann/json.hpp>

#include "game/rules/cards.h"
#include "game/table_game.h"

namespace tarvola::game {
namespace {

constexpr double kSpostamentoScelta = 25;

bool contiene(const std::vector<std::string>& v, const std::string& c) { return std::find(v.begin(), v.end(), c) != v.end(); }

void togli(std::vector<std::string>& v, const std::string& c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it != v.end()) v.erase(it);
}

}  // namespace

void TableGame::apriScelta(const RecordStanza& r) {
  table::TableWidgets* w = host_.widgets();
  if (!w || sceltaInviata_) return;
  if (r.isCmp == "si") {
    if (w->scegliCompagno.visible) return;
    w->scegliCompagno.show(cMan_, [this](const std::string&) { fcmdConfermaCompagno(); });
    return;
  }
  if (w->scegliMonte.visible) return;
  cartaDaPrendereDalMonte_.clear();
  cartaDaMettereNelMonte_.clear();
  w->scegliMonte.show(monte_, [this](const std::vector<std::string>&) { fcmdConfermaMonte(); });
  w->hand.lblMonte().visible = true;
  w->hand.stoFacendoMonte = true;
  stoFacendoMonte_ = true;
  // The chooser and the hand's label say what to do: the status line makes room for the label.
  if (DisplayObject* stato = host_.control("lblStato")) stato->visible = false;
}

void TableGame::chiudiScelte() {
  table::TableWidgets* w = host_.widgets();
  if (DisplayObject* stato = host_.control("lblStato")) stato->visible = true;
  if (w) {
    w->scegliMonte.hide();
    w->scegliCompagno.hide();
    w->hand.lblMonte().visible = false;
    w->hand.stoFacendoMonte = false;
    if (stoFacendoMonte_) {
      // The cards chosen to put down come back up.
      w->hand.resetScuri();
      w->hand.resCarte();
    }
  }
  stoFacendoMonte_ = false;
  cartaDaPrendereDalMonte_.clear();
  cartaDaMettereNelMonte_.clear();
}

bool TableGame::cartaMontePresa(const std::string& carta, bool sceglie) {
  if (!stoFacendoMonte_) return false;
  if (sceglie) {
    if (cartaDaPrendereDalMonte_.size() >= monte_.size()) return false;
    cartaDaPrendereDalMonte_.push_back(carta);
  } else {
    togli(cartaDaPrendereDalMonte_, carta);
  }
  host_.suona(TableGameHost::Suono::Sel);
  return true;
}

void TableGame::cartaManoPerMonte(table::CardView& carta) {
  if (!stoFacendoMonte_) return;
  const std::string c = carta.carta();
  TweenEngine& tw = host_.tweens();
  if (contiene(cartaDaMettereNelMonte_, c)) {
    togli(cartaDaMettereNelMonte_, c);
    tw.to(&carta, 0.1, {.y = carta.y - kSpostamentoScelta});
    carta.setScuro(false);
  } else if (cartaDaMettereNelMonte_.size() < monte_.size()) {
    cartaDaMettereNelMonte_.push_back(c);
    tw.to(&carta, 0.1, {.y = carta.y + kSpostamentoScelta});
    carta.setScuro(true);
  } else {
    return;
  }
  host_.suona(TableGameHost::Suono::Sel);
}

void TableGame::fcmdConfermaMonte() {
  if (!stoFacendoMonte_ || !record_ || !partenza_) return;
  if (cartaDaPrendereDalMonte_.size() != cartaDaMettereNelMonte_.size() || cartaDaPrendereDalMonte_.empty()) {
    host_.msgBoxTav(testi::kMonteSbagliato);
    return;
  }
  // The new monte: the monte cards not taken in their order, then the cards put down in the
  // order chosen; the hand takes the chosen monte cards and is put in hand order again.
  std::vector<std::string> nuovoMonte = monte_, nuovaMano = cMan_;
  for (size_t i = 0; i < cartaDaPrendereDalMonte_.size(); ++i) {
    togli(nuovoMonte, cartaDaPrendereDalMonte_[i]);
    nuovoMonte.push_back(cartaDaMettereNelMonte_[i]);
    togli(nuovaMano, cartaDaMettereNelMonte_[i]);
    nuovaMano.push_back(cartaDaPrendereDalMonte_[i]);
  }
  nuovaMano = rules::ordinacMan(nuovaMano, trf_);
  const std::vector<std::string> vecchiaMano = cMan_, vecchioMonte = monte_;
  chiudiScelte();
  sceltaInviata_ = true;
  // The hand lives in this client from here on: the play takes it from cMan().
  cMan_ = nuovaMano;
  monte_ = nuovoMonte;
  if (table::TableWidgets* w = host_.widgets()) {
    w->hand.showCarte(cMan_);
    w->hand.resetScuri();
  }
  const std::string utente = host_.utente();
  PathValues condizioni = condizioniAsta();
  condizioni["/Ch"] = utente;
  const std::string trf = trionfoMostrato_;
  host_.database().updateIf(
      "stanza/" + partenza_->stanza, condizioni, aggiornamentoMonte(utente, record_->ord, primoDiMano_, nuovoMonte),
      [this, id = partenza_->idPartita, trf, vecchiaMano, vecchioMonte](bool applied, const PathValues&) {
        if (!partenza_ || partenza_->idPartita != id) return;
        if (applied) {
          // The bidding is over: the play opens this player's turns.
          timers_.annullaInattivita();
          return;
        }
        host_.console("mossa superata");
        if (trionfoMostrato_ != trf) return;
        // Not written (a poverella came first): the hand and the monte are as they were.
        sceltaInviata_ = false;
        cMan_ = vecchiaMano;
        monte_ = vecchioMonte;
        if (table::TableWidgets* w = host_.widgets()) w->hand.showCarte(cMan_);
      });
}

void TableGame::fcmdConfermaCompagno() {
  table::TableWidgets* w = host_.widgets();
  if (!w || !record_ || !partenza_ || sceltaInviata_ || !w->scegliCompagno.visible) return;
  const std::string carta = w->scegliCompagno.selCarta();
  if (carta.empty()) {
    host_.msgBoxTav(testi::kScegliManiglia);
    return;
  }
  if (contiene(cMan_, carta)) {
    host_.msgBoxTav(testi::kManigliaInMano);
    return;
  }
  w->scegliCompagno.hide();
  sceltaInviata_ = true;
  PathValues condizioni = condizioniAsta();
  condizioni["/Ch"] = host_.utente();
  host_.database().updateIf("stanza/" + partenza_->stanza, condizioni, aggiornamentoCompagno(primoDiMano_, carta),
                            [this, id = partenza_->idPartita, trf = trionfoMostrato_](bool applied, const PathValues&) {
                              if (!partenza_ || partenza_->idPartita != id) return;
                              if (applied) {
                                timers_.annullaInattivita();
                                return;
                              }
                              host_.console("mossa superata");
                              if (trionfoMostrato_ == trf) sceltaInviata_ = false;
                            });
}

}  // namespace tarvola::game
