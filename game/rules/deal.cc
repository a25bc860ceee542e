/*
 * Deals a hand from a 40-card deck. iniziaPartita shuffles the canonical deck and passes it to
 * distribuisci, which looks up the sizes, takes out cards, then cuts the monte and the players'
 * blocks by position. iniziaNuovaMano repeats that whole path while the trump card matches the
 * previous one.
 */
#include "game/rules/deal.h"

#include <algorithm>

#include "game/rules/deck.h"

namespace tarvola::rules {

// Each cell uses up the deck: n * k + m equals 40 less the removed cards, as in 7 * 5 + 0 = 40 -
// 5. Change k, m and tolte together.
std::optional<DimensioniMano> dimensioniMano(int n, bool isCmp, bool test) {
  DimensioniMano d;
  if (!isCmp) {
    switch (n) {
      case 3: d.k = 12; d.m = 4; break;
      case 4: d.k = 9; d.m = 4; break;
      case 5: d.k = 7; d.m = 5; break;
      case 6: d.k = 6; d.m = 4; break;
      case 7: d.k = 5; d.m = 5; break;
      default: return std::nullopt;
    }
  } else {
    switch (n) {
      case 5: d.k = 8; break;
      case 6:
        d.k = 6;
        d.tolte = {"0c", "0d", "0s", "0b"};
        d.messaggio = "Nel mazzo mancano tutti i due";
        break;
      case 7:
        d.k = 5;
        d.tolte = {"0c", "0d", "0s", "0b", "1b"};
        d.messaggio = "Nel mazzo mancano tutti i due e il tre di mazze";
        break;
      case 8: d.k = 5; break;
      default: return std::nullopt;
    }
  }
  // Only k shrinks; the monte size and the removals stay, so part of the deck is left undealt.
  if (test) d.k = 2;
  return d;
}

std::string decidiIsCmp(int mod, int n) { return ((mod == 1 || n <= 4) && n < 8) ? "no" : "si"; }

std::optional<Distribuzione> distribuisci(Carte deck, const Giocatori& g, bool isCmp, const std::string& PrP,
                                          bool test) {
  const int n = static_cast<int>(g.size());
  auto dim = dimensioniMano(n, isCmp, test);
  if (!dim || deck.size() != 40) return std::nullopt;
  Distribuzione out;
  out.dimensioni = *dim;
  // Removal must come before any slicing, because the blocks are cut by position.
  for (const auto& t : dim->tolte) {
    auto it = std::find(deck.begin(), deck.end(), t);
    if (it != deck.end()) deck.erase(it);  // closes the gap, the rest keeps its order
  }
  const int k = dim->k, m = dim->m;
  if (!isCmp) {
    // Hands are cut from the front and the monte from the back. With 3 players, hands take 0..35
    // and the monte 36..39.
    out.monte.assign(deck.end() - m, deck.end());  // positions 40 - m .. 39
    out.briscola = deck.back();                    // position 39, the monte's last card
  }
  for (int i = 0; i < n; ++i) {
    out.carteGiocatore.emplace_back(deck.begin() + i * k, deck.begin() + i * k + k);
  }
  if (isCmp) {
    int titolare = indiceGiocatore(g, precedente(g, PrP));
    // An unknown or empty first bidder may yield no seat, and a negative index must not reach the
    // block lookup below.
    if (titolare < 0) titolare = n - 1;
    out.titolareBriscola = titolare;
    out.briscola = out.carteGiocatore[titolare].back();  // position k - 1 of its block, before sorting
  }
  for (int i = 0; i < n; ++i) out.tracce.push_back("Carte " + g[i] + ": " + joinCarte(out.carteGiocatore[i]));
  out.tracce.push_back("Monte: " + joinCarte(out.monte));
  out.tracce.push_back("Briscola: " + out.briscola);
  // Moved last, since the cuts above still read from the deck.
  out.mazzo = std::move(deck);
  return out;
}

std::optional<Distribuzione> iniziaPartita(const Giocatori& g, bool isCmp, const std::string& PrP, const Random& r,
                                           bool test) {
  // Checked before shuffling, so a refused deal draws nothing from r.
  if (!dimensioniMano(static_cast<int>(g.size()), isCmp, test)) return std::nullopt;
  Carte deck = mazzo();
  const std::string traccia = mischiaCarte(deck, r);
  auto out = distribuisci(std::move(deck), g, isCmp, PrP, test);
  if (out) out->tracce.insert(out->tracce.begin(), traccia);
  return out;
}

std::optional<Distribuzione> iniziaNuovaMano(const Giocatori& g, bool isCmp, const std::string& PrP, const Random& r,
                                             const Carta& briscolaPrecedente, bool test) {
  auto d = iniziaPartita(g, isCmp, PrP, r, test);
  // One shuffle in forty repeats the trump card; a handful of shuffles never all do with a real
  // random source, and the bound keeps a broken one from looping.
  for (int volte = 0; d && !briscolaPrecedente.empty() && d->briscola == briscolaPrecedente && volte < 64; ++volte) {
    // r carries on from where the last shuffle left it, so each try sees new draws. After 64
    // retries the latest deal is returned as it is.
    d = iniziaPartita(g, isCmp, PrP, r, test);
  }
  return d;
}

}  // namespace tarvola::rules
