/*
 * Turns the taken cards of a finished hand into points, picks one of four settlement cases and
 * writes the result in units, which applicaResoconto() later multiplies by the stake.
 * punteggioMano() runs in a fixed order: the sides, the points, the liscio losers, the unit, then
 * the case, each step reading the ones before. Each case is built so that the units add up to 0,
 * which keeps coins from appearing or vanishing. Abandoned tables, pending penalties and the final
 * sound are handled by separate functions that do not use the hand result directly.
 */
#include "game/rules/settlement.h"

#include <algorithm>

#include "game/rules/scoring.h"

namespace tarvola::rules {

namespace {

// An empty name is never a member, so placeholder sides collect no points.
bool contiene(const std::vector<std::string>& v, const std::string& n) {
  return !n.empty() && std::find(v.begin(), v.end(), n) != v.end();
}

int membri(const std::vector<std::string>& v) {
  return static_cast<int>(std::count_if(v.begin(), v.end(), [](const std::string& s) { return !s.empty(); }));
}

std::string suffissoTipo(const std::string& tPt) {
  if (tPt == "sl") return " la sola";
  if (tPt == "cl") return " la colonna";
  if (tPt == "css") return " il chi vuole giocare";
  return "";
}

const char* kPareggio = "Partita terminata in pareggio";

}  // namespace

EsitoMano punteggioMano(const StatoFineMano& s) {
  EsitoMano e;
  const int n = static_cast<int>(s.giocatoriStanza.size());

  // The sides that the points and the settlement use.
  const bool soloControTutti = s.tPt == "sl" || s.tPt == "cl" || s.tPt == "css";
  auto preseChiamante = [&]() {
    auto it = s.cPrs.find(s.Ch);
    return it == s.cPrs.end() ? 0 : numeroCarte(it->second);
  };
  // A companion hand that reaches case 4 with no known partner (the called card was never dealt, e.g. with
  // the developer test switch, or the recorded partner is not seated or is the caller himself) is settled as
  // the caller alone against all, as in case 1; case 4 would otherwise pay a partner nobody is.
  const bool compagnoNoto = !s.cmp.empty() && s.cmp != s.Ch && contiene(s.giocatoriStanza, s.cmp);
  // Must mirror the branches of step 5: it is true exactly when the last branch would be reached.
  // A caller with fewer than 3 cards stays out, so case 3 applies to him even without a known
  // partner.
  const bool casoQuattro = s.isCmp && !soloControTutti && s.tPt != "ls" && preseChiamante() >= 3;
  const bool chiamanteDaSolo = casoQuattro && !compagnoNoto;
  // Work on copies: the points, the cappotto and case 1 must all see the same rebuilt sides.
  std::vector<std::string> latoA = s.sqA, latoB = s.sqB;
  if (chiamanteDaSolo) {
    latoA = {s.Ch};
    latoB.clear();
    for (const auto& g : s.giocatoriStanza) {
      if (g != s.Ch) latoB.push_back(g);
    }
  }

  // Step 2: points per player, the maximum, the sides' totals.
  for (const auto& g : s.giocatoriStanza) e.puntiPartita[g] = 0;
  for (const auto& [nome, prese] : s.cPrs) e.puntiPartita[nome] = contaPunti(prese, n);
  int massimo = 0;
  bool primo = true;
  for (const auto& [nome, punti] : e.puntiPartita) {
    if (primo || punti > massimo) massimo = punti;
    primo = false;
    if (contiene(latoA, nome)) e.puntiA += punti;
    if (contiene(latoB, nome)) e.puntiB += punti;
  }

  // Step 3: the liscio losers, walking the seats from the first bidder.
  const Giocatori giro = giroDa(s.giocatoriStanza, s.PrP);
  // Several players may share the maximum; the first one met from PrP loses. With p0, p1 and p2
  // tied and PrP = p2, the loser is p2.
  for (const auto& g : giro) {
    if (e.puntiPartita[g] == massimo) {
      e.perdenteLiscio = g;
      break;
    }
  }
  // Starts below any real total, so a second loser is found even when the others have 0 points.
  int massimo2 = -1;
  for (const auto& g : giro) {
    if (g != e.perdenteLiscio) massimo2 = std::max(massimo2, e.puntiPartita[g]);
  }
  for (const auto& g : giro) {
    if (g != e.perdenteLiscio && e.puntiPartita[g] == massimo2) {
      e.secondoperdenteLiscio = g;
      break;
    }
  }

  // Step 4: the unit.
  int u = 1;
  if (s.tPt == "sl") u = 2;
  if (s.tPt == "cl") u = 3;
  if (s.tPt == "css") u = 4;
  // Members are counted without placeholders, so a hand with placeholder sides gets no extra unit
  // although its puntiB is 0.
  if (e.puntiB == 0 && membri(latoB) > 1) {
    u += 1;
    e.cappotto = true;
  }
  e.unita = u;

  // Step 5: the settlement.
  for (const auto& g : s.giocatoriStanza) e.resoconto[g] = 0;
  auto tutti = [&](int v) {
    for (const auto& g : s.giocatoriStanza) e.resoconto[g] = v;
  };

  if (!s.isCmp || soloControTutti || chiamanteDaSolo) {
    e.caso = 1;
    // The single caller wins or loses u from each of the n - 1 others. With n = 4 and u = 1 a win
    // gives +3 and three times -1; a draw gives 0 everywhere.
    const int segno = e.puntiA > e.puntiB ? 1 : (e.puntiA < e.puntiB ? -1 : 0);
    for (const auto& a : latoA) {
      if (!a.empty()) e.resoconto[a] = segno * u * (n - 1);
    }
    for (const auto& b : latoB) {
      if (!b.empty()) e.resoconto[b] = -segno * u;
    }
    if (segno > 0) {
      e.commentoFinale = s.Ch + " ha vinto" + suffissoTipo(s.tPt);
      if (e.puntiB == 0) e.commentoFinale += " con cappotto";
    } else if (segno < 0) {
      e.commentoFinale = s.Ch + " ha perso" + suffissoTipo(s.tPt);
    } else {
      e.commentoFinale = kPareggio;
    }
    // Liscio has no sides, so this overwrites what the comparison above wrote: the loser pays 1 to
    // each other player.
    if (s.tPt == "ls") {
      tutti(1);
      if (!e.perdenteLiscio.empty()) e.resoconto[e.perdenteLiscio] = -(n - 1);
      e.commentoFinale = e.perdenteLiscio + " ha perso il Liscio";
    } else if (!s.Ch.empty()) {
      const int minimo = minimoPunti(n);
      const bool base = preseChiamante() < 3;
      const bool sottoMinimo = e.puntiPartita[s.Ch] < minimo;
      if (base || sottoMinimo) {
        // Doubling the whole map keeps the sum at 0. It happens once even when both conditions
        // hold, and it also doubles a win made with fewer than 3 cards.
        for (auto& [nome, v] : e.resoconto) v *= 2;
        e.deviSuonareMacarena = true;
      }
      if (base) {
        e.commentoFinale = s.Ch + " non si è fatto la base";
        e.nonSiEFattoLaBase = true;
      }
      // Comes after the base message on purpose of order: when both apply, the minimum message is
      // the one that stays. With 8 players the minimum is 0, so this cannot apply.
      if (sottoMinimo) e.commentoFinale = s.Ch + " non ha fatto il minimo di " + std::to_string(minimo) + " punti";
    }
  } else if (s.tPt == "ls") {
    e.caso = 2;
    tutti(1);
    int primo = -(n - 1), secondo = 0;  // outside 5..8 (never happens): the monte game's liscio rule
    // The two losers together pay what the other n - 2 players receive: with 7 players, 3 + 2 = 5
    // times 1.
    switch (n) {
      case 5: primo = -2; secondo = -1; break;
      case 6: primo = -3; secondo = -1; break;
      case 7: primo = -3; secondo = -2; break;
      case 8: primo = -4; secondo = -2; break;
    }
    if (!e.perdenteLiscio.empty()) e.resoconto[e.perdenteLiscio] = primo;
    if (secondo != 0 && !e.secondoperdenteLiscio.empty()) e.resoconto[e.secondoperdenteLiscio] = secondo;
    e.commentoFinale = e.perdenteLiscio + " e " + e.secondoperdenteLiscio + " hanno perso il Liscio";
  } else if (preseChiamante() < 3) {
    e.caso = 3;
    tutti(2);
    // The caller pays 2 to each of the others, the partner included, whatever the points say.
    e.resoconto[s.Ch] = -2 * (n - 1);
    e.commentoFinale = s.Ch + " non si è fatto la base";
    e.deviSuonareMacarena = true;
    e.nonSiEFattoLaBase = true;
  } else {
    e.caso = 4;
    if (e.puntiA > e.puntiB) {
      // Write the opponents' amount to everyone first, then overwrite the pair. With n = 6 and u =
      // 1 the caller gets 3 and the partner 1, matching the four opponents at -1.
      tutti(-u);
      e.resoconto[s.Ch] = u * (n - 3);
      e.resoconto[s.cmp] = u;
      e.commentoFinale = s.Ch + " e " + s.cmp + " hanno vinto";
      if (e.puntiB == 0) e.commentoFinale += " con cappotto";
    } else if (e.puntiA < e.puntiB) {
      tutti(u);
      e.resoconto[s.Ch] = -u * (n - 3);
      e.resoconto[s.cmp] = -u;
      e.commentoFinale = s.Ch + " e " + s.cmp + " hanno perso";
    } else {
      // The zeroes written at the start of step 5 are the result.
      e.commentoFinale = kPareggio;
    }
  }
  return e;
}

// The unit is one higher than that of the same hand type played out: 2 instead of 1 for a normal
// hand, 5 instead of 4 for "css".
EsitoAbbandono resocontoAbbandono(const Giocatori& g, const std::string& tPt, const std::string& Abb,
                                  const std::string& Off) {
  EsitoAbbandono e;
  if (tPt == "sl") e.unita = 3;
  else if (tPt == "cl") e.unita = 4;
  else if (tPt == "css") e.unita = 5;
  const int n = static_cast<int>(g.size());
  for (const auto& p : g) e.resoconto[p] = 0;
  // Returns before a payer is set, with a 0 for each player.
  if (Off == "_err") {
    e.commentoFinale = "Problema nell'avvio della partita, nessuna penalità";
    return e;
  }
  e.pagante = Off.empty() ? Abb : Off;
  e.commentoFinale = Off.empty() ? Abb + " ha abbandonato il tavolo" : Abb + " ha chiuso il tavolo perchè " + Off + " è offline";
  for (const auto& p : g) e.resoconto[p] = e.unita;
  // Must follow the loop, which has just credited the payer too. The sum is 0 only when the payer
  // is one of g: with n = 5 and unit 4, -16 against four times +4.
  e.resoconto[e.pagante] = -(n - 1) * e.unita;
  return e;
}

int applicaResoconto(const std::map<std::string, int>& resoconto, int lastPosta, const std::string& utente,
                     std::map<std::string, int>& punteggiCumulativi, std::map<std::string, int>& moneteGiocatori) {
  // Names missing from either map start at 0. The amounts are added, so a settlement must be
  // applied once per hand.
  for (const auto& [nome, unita] : resoconto) {
    punteggiCumulativi[nome] += unita;
    moneteGiocatori[nome] += unita * lastPosta;
  }
  auto it = resoconto.find(utente);
  return it == resoconto.end() ? 0 : it->second * lastPosta;
}

SuonoFinale suonoFinale(bool macarena, const std::string& tPt, int r) {
  // The failure tune comes before the sign of the result, so it plays even for players who gained.
  if (macarena) return SuonoFinale::Macarena;
  if (r == 0) return SuonoFinale::Nessuno;
  if (r < 0) return SuonoFinale::Perso;
  // Looks only at the local gain, so opponents who beat a lone caller hear this sound as well.
  if (tPt == "sl" || tPt == "cl" || tPt == "css") return SuonoFinale::SolaVinta;
  return SuonoFinale::Vinto;
}

std::string nomeSuono(SuonoFinale s) {
  switch (s) {
    case SuonoFinale::Nessuno: return "";
    case SuonoFinale::Macarena: return "macarena";
    case SuonoFinale::SolaVinta: return "suonaSolaVinta";
    case SuonoFinale::Vinto: return "suonaVinto";
    case SuonoFinale::Perso: return "suonaPerso";
  }
  return "";
}

int penalita(MomentoPenalita m, int n, int stake) {
  switch (m) {
    // Does not grow with the number of players, unlike the amounts below, which match what a payer
    // would lose in resocontoAbbandono() for the same kind of hand.
    case MomentoPenalita::Distribuzione: return 2 * stake;
    case MomentoPenalita::Chiama: return (n - 1) * 2 * stake;
    case MomentoPenalita::Sola: return (n - 1) * 3 * stake;
    case MomentoPenalita::Colonna: return (n - 1) * 4 * stake;
    case MomentoPenalita::ChiVuole: return (n - 1) * 5 * stake;
    case MomentoPenalita::Azzera: return 0;
  }
  return 0;
}

}  // namespace tarvola::rules
