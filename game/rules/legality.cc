/*
 * Works out what a player must play from the table and the hand, as a two-character code of
 * minimum digit and suit. cartaGiocabile builds the code, and carteGiocabili parses it back and
 * filters the hand with it.
 */
#include "game/rules/legality.h"

#include <algorithm>

#include "game/rules/trick.h"

namespace tarvola::rules {

// The minimum must lie in 0..9 to fit one digit, which is all that da() reads back.
std::string Requisito::codice() const { return std::string{static_cast<char>('0' + minimo), seme}; }

Requisito Requisito::da(std::string_view c) {
  Requisito r;
  // A malformed code yields the default requirement instead of an error.
  if (c.size() != 2 || c[0] < '0' || c[0] > '9') return r;
  if (c[1] == '_') return r;  // any suit always has minimum 0
  if (c[1] != 'c' && c[1] != 'b' && c[1] != 's' && c[1] != 'd') return r;
  r.minimo = c[0] - '0';
  r.seme = c[1];
  return r;
}

bool mioAmico(const VistaTavolo& v, std::string_view n) {
  // A user not found in sqA is taken to be on sqB.
  const auto& lato = std::find(v.sqA.begin(), v.sqA.end(), v.utente) != v.sqA.end() ? v.sqA : v.sqB;
  return std::find(lato.begin(), lato.end(), n) != lato.end();
}

std::string cartaGiocabile(const VistaTavolo& v) {
  const std::string libero = "0_";
  auto it = v.carteATerra.find(v.primoDiMano);
  if (it == v.carteATerra.end()) return libero;  // step 5: no leader entry
  const Carta& l = it->second;
  if (!isCarta(l)) return libero;  // step 1
  const char s = seme(l);
  const char t = v.trf;
  const std::string w = vincenteMano(v).giocatore;
  const std::string ucciso = chiHaUcciso(v);
  if (hoUnaCartaDelSeme(v.cMan, s)) {  // step 2
    const int val = valoreDellaCartaDelSemeMaggiore(v.carteATerra, s);
    // The duty to beat falls away when a friend is winning or chiHaUcciso names someone; following
    // suit remains.
    if (hoUnaCartaDelSemeMaggiore(v.cMan, s, val) && ucciso.empty() && !mioAmico(v, w)) {
      return Requisito{val, s}.codice();
    }
    return Requisito{0, s}.codice();
  }
  if (hoUnaCartaDelSeme(v.cMan, t) && !mioAmico(v, w)) {  // step 3
    if (!ucciso.empty()) {
      const int val = valoreDellaCartaDelSemeMaggiore(v.carteATerra, t);
      // A trump is required here only if it can beat those on the table; otherwise the play is
      // free.
      if (hoUnaCartaDelSemeMaggiore(v.cMan, t, val)) return Requisito{val, t}.codice();
      return libero;
    }
    return Requisito{0, t}.codice();
  }
  return libero;  // step 4
}

bool giocabile(std::string_view carta, const Requisito& r) {
  if (r.qualsiasi()) return cifra(carta) >= r.minimo;
  return seme(carta) == r.seme && cifra(carta) >= r.minimo;
}

Carte carteGiocabili(const Carte& mano, std::string_view requisito) {
  const Requisito r = Requisito::da(requisito);
  Carte out;
  for (const auto& c : mano) {
    // Empty entries are skipped before their suit or digit is read.
    if (!c.empty() && giocabile(c, r)) out.push_back(c);
  }
  return out;
}

}  // namespace tarvola::rules
