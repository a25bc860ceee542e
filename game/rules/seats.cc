/*
 * Walks a circular list of names. indiceGiocatore() does the matching for the other lookups, and
 * the neighbours follow by index arithmetic modulo the list size. ordineSedili() chains
 * prossimo(), while giroDa() rotates the list itself.
 */
#include "game/rules/seats.h"

#include <cctype>

namespace tarvola::rules {

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string minuscolo(std::string_view s) {
  std::string r(s);
  for (auto& ch : r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return r;
}

int indiceGiocatore(const Giocatori& g, std::string_view n) {
  const std::string cercato = trim(minuscolo(n));
  for (std::size_t i = 0; i < g.size(); ++i) {
    // Only the sought name is lower-cased, so seated names must already be stored in lower case to
    // match.
    if (trim(g[i]) == cercato) return static_cast<int>(i);
  }
  return -1;
}

std::string prossimo(const Giocatori& g, std::string_view n) {
  if (g.empty()) return "";
  const int i = indiceGiocatore(g, n);
  if (i < 0) return trim(g.front());
  return trim(g[(static_cast<std::size_t>(i) + 1) % g.size()]);
}

std::string precedente(const Giocatori& g, std::string_view n) {
  const int i = indiceGiocatore(g, n);
  if (i < 0) return "";
  // Adding the size before subtracting 1 keeps the unsigned value from wrapping: index 0 of 4
  // gives 3. An empty list has already returned above, before the modulo.
  return trim(g[(static_cast<std::size_t>(i) + g.size() - 1) % g.size()]);
}

std::vector<std::string> ordineSedili(const Giocatori& g, std::string_view utente, int numeroSedili) {
  std::vector<std::string> sedili;
  if (numeroSedili <= 0) return sedili;
  sedili.push_back(trim(minuscolo(utente)));
  // With more seats than players the names start over.
  for (int k = 1; k < numeroSedili; ++k) sedili.push_back(prossimo(g, sedili.back()));
  return sedili;
}

Giocatori giroDa(const Giocatori& g, std::string_view primo) {
  const int i = indiceGiocatore(g, primo);
  if (i < 0) return g;
  Giocatori r;
  // Names are copied as stored, without the trimming prossimo() does.
  for (std::size_t k = 0; k < g.size(); ++k) r.push_back(g[(static_cast<std::size_t>(i) + k) % g.size()]);
  return r;
}

}  // namespace tarvola::rules
