#include "game/hand_end.h"

#include <nlohmann/json.hpp>

#include "game/rules/counters.h"
#include "game/rules/scoring.h"
#include "game/rules/settlement.h"

namespace tarvola::game {

namespace {
constexpr int64_t kRitardoInterstitial = 1000;
constexpr double kProbabilitaInterstitial = 0.7;
}  // namespace

FineMano::FineMano(TableGameHost& host) : host_(host) {}

// The callbacks hold a weak_ptr to alive_. This object is its only owner, so the pointer expires
// with it and a late callback no longer touches `this`.
FineMano::~FineMano() { *alive_ = false; }

void FineMano::nuovaPartita(const std::string& stanza, int idPartita, bool host) {
  stanza_ = stanza;
  idPartita_ = idPartita;
  sonoHost_ = host;
  // risultato_ keeps the previous game's result, so lasciaIlTavolo has to test controllato_ as
  // well to avoid showing an old one.
  controllato_ = false;
  lasciato_ = false;
  moneteGiocatori_.clear();
  if (!host_.interCaricato()) host_.caricaInter();
}

bool FineMano::chiudiMano(const RecordStanza& r) {
  if (controllato_ || stanza_.empty() || r.id != idPartita_) return false;
  controllato_ = true;
  host_.console("partita finita");
  const std::string me = host_.utente();

  const rules::EsitoMano esito = rules::punteggioMano(statoFineMano(r));

  RisultatoPartita ris;
  ris.tPt = r.tPt;
  ris.puntiA = esito.puntiA;
  ris.puntiB = esito.puntiB;
  ris.puntiPartita = esito.puntiPartita;
  ris.commentoFinale = esito.commentoFinale;
  risultato_ = std::move(ris);
  applica(r, esito.resoconto);

  // The counters of a hand's end (respect was moved with the coins).
  rules::Statistiche& stat = host_.statistiche();
  rules::aggiornaStatistiche(stat, esito, r.tPt, me, r.Ch, r.cmp);
  risultato_->suono = rules::suonoFinale(esito.deviSuonareMacarena, r.tPt, risultato_->resocontoLocale);

  if (sonoHost_) scriviFinePartita(r, {{"/id", idPartita_}}, false);
  host_.salvaProfilo();
  return true;
}

bool FineMano::abbandono(const RecordStanza& r) {
  if (controllato_ || stanza_.empty() || r.id != idPartita_) return false;
  controllato_ = true;
  const std::string me = host_.utente();
  const rules::EsitoAbbandono esito = rules::resocontoAbbandono(r.ord, r.tPt, r.Abb, r.Off);

  // The points as far as the hand went (the scoreboard shows none for an abandon).
  RisultatoPartita ris;
  ris.tPt = "abb";
  const int n = static_cast<int>(r.ord.size());
  for (const auto& [nome, carte] : preseDelRecord(r)) {
    const int punti = rules::contaPunti(carte, n);
    ris.puntiPartita[nome] = punti;
    // When both sides hold just the "" placeholder no seated name matches, and the points stay
    // with the single players.
    if (std::find(r.sqA.begin(), r.sqA.end(), nome) != r.sqA.end()) ris.puntiA += punti;
    if (std::find(r.sqB.begin(), r.sqB.end(), nome) != r.sqB.end()) ris.puntiB += punti;
  }
  ris.commentoFinale = esito.commentoFinale;
  risultato_ = std::move(ris);
  applica(r, esito.resoconto);

  if (r.Abb == me) scriviFinePartita(r, {{"/id", idPartita_}, {"/stato", "abb"}, {"/Abb", me}}, true);
  host_.salvaProfilo();
  return true;
}

void FineMano::applica(const RecordStanza& r, const std::map<std::string, int>& resoconto) {
  const std::string me = host_.utente();
  RisultatoPartita& ris = *risultato_;
  ris.resoconto = resoconto;
  ris.Ch = r.Ch;
  ris.cmp = r.cmp;
  ris.isCmp = r.isCmp == "si";
  ris.tGiocatori = r.ord;
  ris.sqB = r.sqB;
  ris.posta = r.pst.value_or(1);
  for (const auto& [nome, g] : r.pls) ris.pronto[nome] = g.pnt;

  // Running totals and every player's coins from the record, then the settlement on them.
  ris.punteggiCumulativi = r.ptCum;
  for (const std::string& g : r.ord) ris.punteggiCumulativi.emplace(g, 0);
  moneteGiocatori_ = r.monete();
  const int locale = rules::applicaResoconto(resoconto, ris.posta, me, ris.punteggiCumulativi, moneteGiocatori_);
  auto it = resoconto.find(me);
  ris.resocontoLocale = it == resoconto.end() ? 0 : it->second;

  // This client's own coins and respect.
  rules::Statistiche& stat = host_.statistiche();
  rules::aggiornaRispetto(stat, ris.resocontoLocale, ris.posta);
  host_.setMonete(host_.monete() + locale);
  ris.rispettoTotale = stat.risp;

  // The game is settled: a pending penalty for leaving it no longer applies.
  host_.store().set("penalita", 0);
  host_.store().flush();
  if (!me.empty() && host_.inClassifica()) host_.database().set("classifica/" + me + "/v", -stat.risp);
}

void FineMano::scriviFinePartita(const RecordStanza& r, const PathValues& condizioni, bool abbandono) {
  const RisultatoPartita& ris = *risultato_;
  // Takes the totals and coins that applica left in risultato_ and moneteGiocatori_, so it must
  // run after it.
  const PathValues valori = aggiornamentoFinePartita(r.ord, stanza_, ris.punteggiCumulativi, moneteGiocatori_,
                                                     host_.localeEraPubblico(), abbandono);
  std::weak_ptr<bool> alive = alive_;
  host_.database().updateIf("stanza/" + stanza_, condizioni, valori, [this, alive](bool applied, const PathValues&) {
    if (!alive.expired() && !applied) host_.console("risultati non scritti: la partita non è più questa");
  });
}

void FineMano::lasciaIlTavolo() {
  if (!risultato_ || !controllato_ || lasciato_) return;
  lasciato_ = true;
  // The steps below read this copy, whatever tornaAllaStanza does to risultato_ meanwhile.
  const RisultatoPartita ris = *risultato_;
  host_.tornaAllaStanza(ris);
  if (!ris.abbandono()) host_.suonoFinale(ris.suono);
  // An abandon skips the draw altogether; otherwise a draw of 0.65 shows the interstitial and 0.8
  // does not.
  if (ris.abbandono() || host_.random() <= kProbabilitaInterstitial) {
    std::weak_ptr<bool> alive = alive_;
    host_.loop().after(kRitardoInterstitial, [this, alive] {
      if (!alive.expired()) host_.mostraInter();
    });
  }
}

}  // namespace tarvola::game
