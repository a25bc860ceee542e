#pragma once
// The stored lists of names (`amici`, `richieste`): comma-separated strings, "" when empty. The
// pure functions that read and change them, and the one way a list is written: a conditional
// update that requires the list as it was read and, when another client changed it first, applies
// the same change to what it found and tries again. So two clients that change one list at the
// same moment both keep their change.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database.h"

namespace tarvola::social {

// Split at single commas ("" gives {""}, "a,,b" gives {"a", "", "b"}).
std::vector<std::string> dividi(std::string_view lista);
// The friend list as the screens use it: split, sorted as text, adjacent duplicates removed.
std::vector<std::string> normalizza(std::string_view lista);
bool contiene(std::string_view lista, std::string_view nome);
// The list without every occurrence of nome, the others in their order.
std::string senza(std::string_view lista, std::string_view nome);
// The list with nome appended ("" becomes nome).
std::string con(std::string_view lista, std::string_view nome);

// What a change makes of the list it finds: the new text, or nothing to leave it as it is.
// `attuale` is nullopt when nothing was read there (no such record, or the read failed).
using Modifica = std::function<std::optional<std::string>(const std::optional<std::string>& attuale)>;
// How a change ended: `scritto` the new text was written; `letto` what the list held when the
// change was decided (nullopt: nothing was read).
struct EsitoLista {
  bool scritto = false;
  std::optional<std::string> letto;
};

// Reads the list at path once, applies modifica and writes the result only if the list still
// holds what was read; on a conflict the change is applied again to what was found, up to
// `tentativi` times. done runs once, on the loop.
void cambiaLista(Database& db, const std::string& path, Modifica modifica, std::function<void(EsitoLista)> done,
                 int tentativi = 8);

}  // namespace tarvola::social
