/*
 * Works out who is taking a trick, finished or still in progress, from a map of player names to
 * cards. Each function makes one pass over the table and skips empty entries before reading their
 * suit or digit. A name with no entry is treated like a player who has not played.
 */
#include "game/rules/trick.h"

namespace tarvola::rules {

static Carta cartaDi(const CarteATerra& carte, const std::string& nome) {
  auto it = carte.find(nome);
  return it == carte.end() ? Carta() : it->second;
}

Vincente vincenteMano(const CarteATerra& carte, const std::string& primoDiMano, char trf) {
  const Carta l = cartaDi(carte, primoDiMano);
  Vincente v{l, primoDiMano};
  // With no led card the suit stays '\0', which closes the first branch below, so only a trump can
  // win. The starting digit is then never compared, because the first trump overwrites it.
  char semeVincente = isCarta(l) ? seme(l) : '\0';
  int cifraVincente = cifra(l);
  for (const auto& [nome, c] : carte) {
    if (!isCarta(c)) continue;  // empty entries never win
    if (semeVincente != '\0' && seme(c) == semeVincente) {
      if (cifra(c) > cifraVincente) {
        cifraVincente = cifra(c);
        v = {c, nome};
      }
    } else if (seme(c) == trf) {
      // The winning suit is not yet trumps: the first trump seen takes over.
      semeVincente = trf;
      cifraVincente = cifra(c);
      v = {c, nome};
    }
  }
  return v;
}

std::string chiHaUcciso(const CarteATerra& carte, const std::string& primoDiMano, char trf) {
  const Carta l = cartaDi(carte, primoDiMano);
  // When trumps are led, playing a higher trump is following suit, so nobody is named even though
  // a trump wins.
  if (isCarta(l) && seme(l) == trf) return "";
  std::string chi;
  // Starts below digit 0 so that a lone "0s" is still found.
  int migliore = -1;
  for (const auto& [nome, c] : carte) {
    if (isCarta(c) && seme(c) == trf && cifra(c) > migliore) {
      migliore = cifra(c);
      chi = nome;
    }
  }
  return chi;
}

int valoreDellaCartaDelSemeMaggiore(const CarteATerra& carte, char s) {
  int v = -1;
  for (const auto& [nome, c] : carte) {
    if (isCarta(c) && seme(c) == s && cifra(c) > v) v = cifra(c);
  }
  return v;
}

}  // namespace tarvola::rules
