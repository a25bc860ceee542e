// The bidding's buttons: pass, call, special and the three declarations, the poverella and the
// chi vuole's volunteer. Every write is conditional on the step it was made for (docs/table.md):
// a write that another client's overtook writes nothing and changes nothing here.
#include <nlohmann/json.hpp>

#include "game/rules/cards.h"
#include "game/rules/seats.h"
#include "game/table_game.h"

namespace tarvola::game {

PathValues TableGame::condizioniAsta() const {
  return {{"/id", partenza_->idPartita}, {"/stato", "call"}, {"/trf", trionfoMostrato_}, {"/pov", ""}};
}

void TableGame::scriviTurno(const PathValues& valori, std::function<void()> poi, std::function<void()> superata) {
  if (!partenza_ || !record_) return;
  PathValues condizioni = condizioniAsta();
  condizioni["/dM"] = dM_;
  condizioni["/Ch"] = "";
  condizioni["/tPt"] = "n";
  host_.database().updateIf("stanza/" + partenza_->stanza, condizioni, valori,
                            [this, id = partenza_->idPartita, poi = std::move(poi), superata = std::move(superata)](
                                bool applied, const PathValues&) {
                              if (!partenza_ || partenza_->idPartita != id) return;
                              if (!applied) {
                                host_.console("mossa superata");
                                if (superata) superata();
                                return;
                              }
                              if (poi) poi();
                            });
}

void TableGame::fcmdPassa() {
  if (!attivo("cmdPassa") || !record_ || dM_.empty() || dM_ != host_.utente() || !record_->Ch.empty()) return;
  timers_.annullaInattivita();
  timers_.aggiornaPresenza();
  hoPassato_ = true;
  mostraBottoni(kBottoniAsta, false);
  const Nomi& ord = record_->ord;
  const std::string prossimo = rules::prossimo(ord, dM_);
  // A pass that was not written leaves the player in the bidding.
  auto superata = [this, trf = trionfoMostrato_] {
    if (trionfoMostrato_ == trf) hoPassato_ = false;
  };
  // A pass holding enough trumps is a striscio (counted once the pass is written).
  const bool striscio = rules::numeroCarteDelSeme(cMan_, trf_) >= rules::cartePerStriscio(static_cast<int>(ord.size()));
  auto passato = [this, striscio] {
    if (!striscio) return;
    ++host_.statistiche().str;
    host_.msgBoxTav(testi::kStriscio);
  };
  if (prossimo != primoDiMano_) {
    scriviTurno(aggiornamentoPassa(prossimo), passato, superata);
  } else if (ord.size() == 3) {
    // Everybody passed at three: the first bidder moves on and the last passer deals again,
    // once for this hand (the deal requires the hand's trump card still in the record).
    const std::string nuovo = rules::prossimo(ord, PrP_);
    scriviTurno(aggiornamentoNuovoPrimo(nuovo), [this, nuovo, passato, trf = trionfoMostrato_] {
      if (!partenza_) return;
      passato();
      distribuisci(nuovo, {{"/id", partenza_->idPartita}, {"/stato", "call"}, {"/trf", trf}, {"/PrP", nuovo}});
    }, superata);
  } else {
    scriviTurno(aggiornamentoLiscio(prossimo), passato, superata);
  }
}

void TableGame::fcmdChiama() {
  if (!attivo("cmdChiama") || !record_ || dM_.empty() || dM_ != host_.utente() || !record_->Ch.empty()) return;
  timers_.annullaInattivita();
  timers_.aggiornaPresenza();
  timers_.avviaInattivita();
  mostraBottoni(kBottoniAsta, false);
  scriviTurno(aggiornamentoChiama(host_.utente()), [this] { impostaPenalita(rules::MomentoPenalita::Chiama); });
}

bool TableGame::possoDichiarare() const {
  // Before anybody has called, by a player still in the bidding of a hand that allows it.
  return record_ && record_->stato == "call" && record_->Ch.empty() && record_->tPt == "n" &&
         record_->pov.empty() && !hoPassato_ && !dichiarazioneInviata_;
}

void TableGame::fcmdSpecial() {
  if (!attivo("cmdSpecial") || !possoDichiarare()) return;
  for (const char* nome : kBottoniSpeciali) {
    if (DisplayObject* b = host_.control(nome)) b->visible = !b->visible;
  }
}

void TableGame::fcmdSola() {
  if (!attivo("cmdSola") || !possoDichiarare()) return;
  if (!stoPerChiamareLaSola_) {
    stoPerChiamareLaSola_ = true;
    setStato(testi::kAvvisoSola);
    return;
  }
  stoPerChiamareLaSola_ = false;
  dichiara("sl");
}

void TableGame::fcmdColonna() {
  if (!attivo("cmdColonna") || !possoDichiarare()) return;
  if (!rules::possoFareColonna(cMan_, trf_)) {
    host_.msgBoxTav(testi::kNoColonna);
    return;
  }
  if (!stoPerChiamareColonna_) {
    stoPerChiamareColonna_ = true;
    setStato(testi::kAvvisoColonna);
    return;
  }
  stoPerChiamareColonna_ = false;
  dichiara("cl");
}

void TableGame::fcmdChiVuole() {
  if (!attivo("cmdChiVuole") || !possoDichiarare()) return;
  if (!stoPerChiamareChiVuole_) {
    stoPerChiamareChiVuole_ = true;
    setStato(testi::kAvvisoChiVuole);
    return;
  }
  stoPerChiamareChiVuole_ = false;
  dichiara("css");
}

void TableGame::dichiara(const std::string& tPt) {
  timers_.annullaInattivita();
  timers_.aggiornaPresenza();
  if (tPt != "sl") timers_.avviaInattivita();
  mostraBottoni({"cmdChiama", "cmdPassa", "cmdSola", "cmdColonna", "cmdChiVuole"}, false);
  dichiarazioneInviata_ = true;
  // "wsl" only while nobody has called, declared or claimed a poverella in this hand: of two
  // declarations, or a declaration and a pass or a call, that cross, the first to arrive stands.
  PathValues condizioni = condizioniAsta();
  condizioni["/Ch"] = "";
  condizioni["/tPt"] = "n";
  const std::string trf = trionfoMostrato_;
  host_.database().updateIf(
      "stanza/" + partenza_->stanza, condizioni, {{"/stato", "wsl"}},
      [this, id = partenza_->idPartita, tPt, trf](bool applied, const PathValues&) {
        if (!partenza_ || partenza_->idPartita != id || trionfoMostrato_ != trf) return;
        if (!applied) {
          host_.console("mossa superata");
          dichiarazioneInviata_ = false;
          return;
        }
        impostaPenalita(tPt == "sl"   ? rules::MomentoPenalita::Sola
                        : tPt == "cl" ? rules::MomentoPenalita::Colonna
                                      : rules::MomentoPenalita::ChiVuole);
        dichiarazione_ = host_.loop().after(kRitardoDichiarazioneMs, [this, id, tPt, trf] {
          if (!partenza_ || partenza_->idPartita != id || !record_) return;
          const Nomi& ord = record_->ord;
          const std::string utente = host_.utente();
          // A sola in a monte game: the declarer sees the monte (and exchanges nothing).
          if (tPt == "sl" && record_->isCmp != "si") {
            if (table::TableWidgets* w = host_.widgets()) {
              w->mostraMonte.loadMostraMonte(monte_);
              w->mostraMonte.show();
            }
          }
          const Aggiornamento valori = tPt == "css" ? aggiornamentoChiVuole(utente, ord)
                                                    : aggiornamentoSolaColonna(tPt, utente, ord, primoDiMano_);
          host_.database().updateIf("stanza/" + partenza_->stanza,
                                    {{"/id", id}, {"/stato", "wsl"}, {"/trf", trf}}, valori,
                                    [this](bool applied, const PathValues&) {
                                      if (!applied) {
                                        host_.console("mossa superata");
                                        return;
                                      }
                                      // The bidding is over: the play opens this player's turns.
                                      timers_.annullaInattivita();
                                    });
        });
      });
}

void TableGame::fcmdPoverella() {
  if (!attivo("cmdPoverella") || !record_ || !partenza_ || hoPassato_) return;
  const RecordStanza& r = *record_;
  if (!r.pov.empty() || r.tPt != "n" || !rules::hoLaPoverella(cMan_, trf_)) return;
  // The poverella is written for the hand as this client sees it: in the bidding, or in the play
  // before the first card (no card on the table, nothing taken). A call, a monte choice or a card
  // that crossed it wins, and the poverella writes nothing.
  PathValues condizioni{{"/id", partenza_->idPartita}, {"/pov", ""}, {"/tPt", "n"}, {"/PrP", r.PrP}};
  if (r.stato == "call") {
    condizioni["/stato"] = "call";
    condizioni["/trf"] = trionfoMostrato_;
  } else if (r.stato == "stPt") {
    condizioni["/stato"] = "stPt";
    for (const auto& [nome, g] : r.pls) {
      if (!g.cG.empty()) return;
      condizioni["/pls/" + nome + "/cG"] = "";
      condizioni["/pls/" + nome + "/cPrs"] = nlohmann::json::array({""});
    }
  } else {
    return;
  }
  timers_.annullaInattivita();
  mostraBottoni(kBottoniAsta, false);
  const std::string nuovo = rules::prossimo(r.ord, r.PrP);
  host_.database().updateIf("stanza/" + partenza_->stanza, condizioni, aggiornamentoPoverella(nuovo, host_.utente()),
                            [this, id = partenza_->idPartita](bool applied, const PathValues&) {
                              if (!partenza_ || partenza_->idPartita != id) return;
                              if (!applied) host_.console("mossa superata");
                            });
}

void TableGame::fcmdGiocoIo() {
  if (!record_ || !partenza_) return;
  const RecordStanza& r = *record_;
  const std::string utente = host_.utente();
  if (r.stato != "stPt" || r.tPt != "css" || !r.dM.empty() || r.Ch == utente || volontarioInviato_) return;
  if (DisplayObject* b = host_.control("cmdGiocoIo")) b->visible = false;
  volontarioInviato_ = true;
  // The first volunteer leads: the lead is taken only while it is still free.
  host_.database().updateIf("stanza/" + partenza_->stanza,
                            {{"/id", partenza_->idPartita}, {"/stato", "stPt"}, {"/tPt", "css"}, {"/dM", ""}, {"/Ch", r.Ch}},
                            aggiornamentoGiocoIo(utente), [this, id = partenza_->idPartita](bool applied, const PathValues&) {
                              if (!partenza_ || partenza_->idPartita != id) return;
                              if (!applied) host_.console("mossa superata");
                            });
}

}  // namespace tarvola::game
