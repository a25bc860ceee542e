// Seat order: `prossimo`, `precedente` and the seat labels of `refreshOrdineGiocatori`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvola::rules {

using Giocatori = std::vector<std::string>;

// Surrounding white space removed.
std::string trim(std::string_view s);
// ASCII lower case.
std::string minuscolo(std::string_view s);

// The name after N in the seat order (after the last, the first). N is lower-cased, both sides trimmed
// before comparing. N not seated: the first name. Empty list: "". The result is trimmed.
std::string prossimo(const Giocatori& giocatoriStanza, std::string_view n);
// The name before N (before the first, the last); N not seated: "".
std::string precedente(const Giocatori& giocatoriStanza, std::string_view n);
// Seat index of N (same matching as prossimo), or -1.
int indiceGiocatore(const Giocatori& giocatoriStanza, std::string_view n);
// Names of seats 0..numeroSedili-1 as `refreshOrdineGiocatori` fills them: seat 0 the local player,
// seat k = prossimo(seat k-1). Lower case; the display upper-cases them.
std::vector<std::string> ordineSedili(const Giocatori& giocatoriStanza, std::string_view utente, int numeroSedili);
// The seat order rotated to start at `primo` (whole circle, n names); unchanged when primo is not seated.
Giocatori giroDa(const Giocatori& giocatoriStanza, std::string_view primo);

}  // namespace tarvola::rules
