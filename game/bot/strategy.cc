#include "game/bot/strategy.h"

#include <algorithm>
#include <cmath>

#include "game/rules/legality.h"
#include "game/rules/trick.h"

namespace tarvola::bot {
namespace {

using rules::cifra;
using rules::seme;

// What a card is worth to hold: its rank among the strong cards, and more as a trump.
double valore(const Carta& c, char trf) {
  static constexpr double kRango[] = {0, 0, 0, 0, 0, 1, 2, 3, 5, 6};
  const int d = cifra(c);
  double v = (d >= 0 && d <= 9) ? kRango[d] : 0;
  if (seme(c) == trf) v += 2.5 + d / 4.0;
  return v;
}

// The average of `valore` over the deck, for one card of a random hand.
double valoreMedio() {
  double somma = 0;
  const Carte deck = rules::mazzo();
  for (const Carta& c : deck) somma += valore(c, 'c');
  return somma / static_cast<double>(deck.size());
}

// One of the candidates, drawn when several are equally good.
Carta uno(const Carte& candidati, const Dado& dado) {
  if (candidati.size() == 1 || !dado) return candidati.front();
  const double x = std::clamp(dado(), 0.0, 0.999999);
  return candidati[static_cast<size_t>(x * static_cast<double>(candidati.size()))];
}

// The cards whose key is smallest (by `chiave`, lower is better).
template <typename F>
Carte migliori(const Carte& carte, F chiave) {
  Carte out;
  double best = 0;
  for (const Carta& c : carte) {
    const double k = chiave(c);
    if (out.empty() || k < best - 1e-9) {
      out = {c};
      best = k;
    } else if (std::abs(k - best) <= 1e-9) {
      out.push_back(c);
    }
  }
  return out;
}

int puntiInTavola(const rules::CarteATerra& t) {
  int p = 0;
  for (const auto& [nome, c] : t) p += rules::puntiCarta(c);
  return p;
}

int carteInTavola(const rules::CarteATerra& t) {
  int k = 0;
  for (const auto& [nome, c] : t) k += rules::isCarta(c) ? 1 : 0;
  return k;
}

}  // namespace

const char* nome(Puntata p) {
  switch (p) {
    case Puntata::Passa: return "passa";
    case Puntata::Chiama: return "chiama";
    case Puntata::Sola: return "sola";
    case Puntata::Colonna: return "colonna";
    case Puntata::ChiVuole: return "chi vuole";
    case Puntata::Poverella: return "poverella";
  }
  return "";
}

double forzaMano(const Carte& mano, char trf, int giocatori) {
  if (mano.empty()) return 0;
  double somma = 0;
  int briscole = 0;
  for (const Carta& c : mano) {
    somma += valore(c, trf);
    briscole += seme(c) == trf ? 1 : 0;
  }
  // Length in trumps wins tricks beyond the cards' own rank.
  const double attesi = static_cast<double>(mano.size()) / 4.0;
  somma += std::max(0.0, briscole - attesi) * 1.5;
  // 1.0 is an average hand; the fewer the players, the more of the deck one hand holds.
  const double media = valoreMedio() * static_cast<double>(mano.size());
  (void)giocatori;
  return somma / media;
}

Puntata decidiPuntata(const Carte& mano, char trf, int giocatori, bool isCmp, bool mioTurno) {
  if (rules::hoLaPoverella(mano, trf)) return Puntata::Poverella;
  if (!mioTurno) return Puntata::Passa;
  const double f = forzaMano(mano, trf, giocatori);
  if (rules::possoFareColonna(mano, trf) && f >= 1.6) return Puntata::Colonna;
  // Playing alone needs much more than calling: with a companion the caller shares the burden.
  if (f >= (isCmp ? 2.6 : 2.4)) return Puntata::Sola;
  if (f >= (isCmp ? 1.35 : 1.5)) return Puntata::Chiama;
  return Puntata::Passa;
}

Scambio scegliScambio(const Carte& mano, const Carte& monte, char trf) {
  Scambio s;
  if (mano.empty() || monte.empty()) return s;
  Carte daMonte = monte, daMano = mano;
  std::stable_sort(daMonte.begin(), daMonte.end(),
                   [trf](const Carta& a, const Carta& b) { return valore(a, trf) > valore(b, trf); });
  std::stable_sort(daMano.begin(), daMano.end(),
                   [trf](const Carta& a, const Carta& b) { return valore(a, trf) < valore(b, trf); });
  const size_t k = std::min(daMonte.size(), daMano.size());
  for (size_t i = 0; i < k; ++i) {
    if (i > 0 && valore(daMonte[i], trf) <= valore(daMano[i], trf)) break;
    s.prendi.push_back(daMonte[i]);
    s.metti.push_back(daMano[i]);
  }
  return s;
}

Carta scegliCompagno(const Carte& mano, const Carte& offerte, char trf) {
  Carte libere;
  for (const Carta& c : offerte) {
    if (std::find(mano.begin(), mano.end(), c) == mano.end()) libere.push_back(c);
  }
  if (libere.empty()) return "";
  // The trump suit's card first; then the suit the hand is longest in, where a partner's top card
  // makes the caller's own cards good.
  auto chiave = [&](const Carta& c) {
    if (seme(c) == trf) return -100.0;
    return -static_cast<double>(rules::numeroCarteDelSeme(mano, seme(c)));
  };
  return migliori(libere, chiave).front();
}

Carta scegliCarta(const rules::VistaTavolo& v, const Carte& giocabili, const Dado& dado) {
  if (giocabili.empty()) return "";
  if (giocabili.size() == 1) return giocabili.front();
  const char trf = v.trf;
  const int n = static_cast<int>(v.giocatoriStanza.size());
  auto leader = v.carteATerra.find(v.primoDiMano);
  const bool apro = leader == v.carteATerra.end() || !rules::isCarta(leader->second);
  // The cheapest card to give away: few points, low rank, not a trump.
  auto costo = [trf](const Carta& c) {
    return rules::puntiCarta(c) * 10.0 + cifra(c) + (seme(c) == trf ? 60.0 : 0.0);
  };

  if (apro) {
    const int briscole = rules::numeroCarteDelSeme(v.cMan, trf);
    const bool capo = std::find(v.cMan.begin(), v.cMan.end(), std::string{'9', trf}) != v.cMan.end();
    if (capo && briscole * 2 >= static_cast<int>(v.cMan.size())) {
      // Long in trumps with the top one: draw the others' trumps.
      return migliori(giocabili, [trf](const Carta& c) { return seme(c) == trf ? -cifra(c) : 100.0; }).front();
    }
    // A top card of a plain suit wins unless somebody has none of that suit left and trumps it.
    Carte capi;
    for (const Carta& c : giocabili) {
      if (cifra(c) == 9 && seme(c) != trf) capi.push_back(c);
    }
    if (!capi.empty()) return uno(capi, dado);
    return uno(migliori(giocabili, costo), dado);
  }

  const rules::Vincente ora = rules::vincenteMano(v);
  const bool amicoVince = !ora.giocatore.empty() && ora.giocatore != v.utente && rules::mioAmico(v, ora.giocatore);
  const bool ultimo = carteInTavola(v.carteATerra) >= n - 1;
  const int punti = puntiInTavola(v.carteATerra);

  if (amicoVince) {
    // A partner's trick: load it with points when it is safe (the partner's card is a trump or a top
    // card, or nobody plays after this card).
    const bool sicura = ultimo || seme(ora.carta) == trf || cifra(ora.carta) >= 8;
    if (sicura) {
      return uno(migliori(giocabili, [trf](const Carta& c) {
                   return -rules::puntiCarta(c) * 10.0 + (seme(c) == trf ? 30.0 : 0.0) + cifra(c) / 10.0;
                 }), dado);
    }
    return uno(migliori(giocabili, costo), dado);
  }

  // Cards that would take the trick as it stands.
  Carte vincenti;
  for (const Carta& c : giocabili) {
    rules::CarteATerra t = v.carteATerra;
    t[v.utente] = c;
    if (rules::vincenteMano(t, v.primoDiMano, trf).giocatore == v.utente) vincenti.push_back(c);
  }
  if (!vincenti.empty()) {
    // Every trick is worth a point, and the winning card comes back with it. Last to play, the
    // cheapest winner is enough; earlier, the strongest, so that the ones after cannot take it back.
    if (ultimo) return uno(migliori(vincenti, costo), dado);
    const Carta forte = migliori(vincenti, [trf](const Carta& c) {
                          return -(cifra(c) + (seme(c) == trf ? 10.0 : 0.0));
                        }).front();
    const bool tiene = seme(forte) == trf || cifra(forte) >= 8;
    if (tiene) return forte;
    if (punti >= 2) return uno(migliori(vincenti, costo), dado);
  }
  return uno(migliori(giocabili, costo), dado);
}

}  // namespace tarvola::bot
