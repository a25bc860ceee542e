// The room record `stanza/<host>` as a typed view, and the multi-path updates that the clients write
// into it (maps of path relative to the record, with a leading "/", to JSON; null removes a key,
// which is how an empty array is written).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/rules/deal.h"
#include "game/rules/settlement.h"

namespace tarvola::game {

using Nomi = std::vector<std::string>;
using Aggiornamento = std::map<std::string, nlohmann::json>;

// Player entry `pls/<name>`.
struct VoceGiocatore {
  std::vector<std::string> cMan;   // "" in a fresh entry reads as empty
  std::vector<std::string> cPrs;   // the placeholder [""] is kept as delivered
  std::string cG;
  std::string pnt;
  std::optional<int> mnt;          // absent = a failed entry (the host expels it from the room lobby)
  std::string del;
  std::string msg;
};

struct RecordStanza {
  std::string stato, init;
  std::optional<int> id, pub, mod, max, pst;
  std::string m;
  Nomi ord;
  std::string isCmp, dM, Pr, PrP, tPt, Ch, cmpC, cmp;
  Nomi sqA, sqB;                   // absent = empty; [""] kept
  std::string trf;                 // the trump card's code
  std::vector<std::string> monte;
  std::string pov, Abb, Off;
  std::map<std::string, VoceGiocatore> pls;
  std::map<std::string, int> ptCum;  // ptCum/<name>/ptg: the string "0" or an integer, read as an integer

  bool haTrf() const { return trf.size() >= 2; }
  char semeBriscola() const { return trf.size() >= 2 ? trf[1] : '\0'; }  // the client keeps only the suit
  std::map<std::string, std::string> carteATerra() const;                // name -> cG
  std::map<std::string, std::vector<std::string>> prese() const;         // name -> cPrs
  std::map<std::string, int> monete() const;                             // name -> mnt (when present)
};

// Parse a record as the database delivers it (null or a non-object reads as an empty record). Arrays may
// come as JSON arrays or as objects keyed "0", "1", ...; absent arrays are empty; null elements read as "".
// Numbers may also arrive as numeric strings. Never throws.
RecordStanza parseRecordStanza(const nlohmann::json& j);
// What a closed hand is settled from, as its last "chEnd" record holds it: the seats, every
// seated player's taken cards (none without a list), the sides, the bid and the companion.
rules::StatoFineMano statoFineMano(const RecordStanza& r);
// The taken cards of every seated player as the record holds them (a player without a list has none).
std::map<std::string, rules::Carte> preseDelRecord(const RecordStanza& r);
// Integer conversion as the readers do it: an integer, or the leading integer of a string; else 0.
int intero(const nlohmann::json& v);
// An array as delivered (array or "0","1"-keyed object) -> strings; anything else -> empty.
std::vector<std::string> leggiArray(const nlohmann::json& v);
// How an array is written: null (removal) when empty, else the JSON array.
nlohmann::json scriviArray(const std::vector<std::string>& v);

// ---- Updates (each one multi-path update of the record) ----

// The lobby.
// A fresh player entry `pls/<name>`, as room creation and every kind of joining write it.
nlohmann::json voceNuova(const std::string& pnt, int mnt);
// Room creation: pub 2 (public) or 1, m "", mod 1, max 8, pst 1, the host's fresh entry (pnt "si"),
// ptCum/<host> {ptg: "0"} and stato "attesa".
Aggiornamento aggiornamentoCreaStanza(const std::string& host, bool pubblica, int mnt);
// Joining as a guest: the fresh entry and ptCum/<name> {ptg: punti} (the points carried in, "0" when none).
Aggiornamento aggiornamentoIngresso(const std::string& utente, const std::string& pnt, int mnt,
                                    const nlohmann::json& punti);
// The host's settings; with azzeraPronti (mode or stake changed) every listed member's pnt too:
// "si" for the host, "no" for everybody else.
Aggiornamento aggiornamentoImpostazioni(int pst, int pub, int mod, int max, const Nomi& azzeraPronti,
                                        const std::string& host);
// A member's ready toggle: stato "pronto" and its own pnt.
Aggiornamento aggiornamentoPronto(const std::string& utente, bool pronto);
// The host announces the start: the five-second countdown runs (init "w") and the room is private.
Aggiornamento aggiornamentoAnnuncioInizio();
// The countdown ended with too few players: stato "ripr" and `init` removed, so that the room is a
// lobby again that invitations may enter (a lingering "w" would shut it to them for good).
Aggiornamento aggiornamentoRipresa();
// The venue entry `pub/<host>`: pst, mod, max, g.
Aggiornamento aggiornamentoLocale(int pst, int mod, int max, int g);


// Game start.
Aggiornamento aggiornamentoStart(int id, const Nomi& ord, const std::string& primoGiocatore,
                                 const std::string& isCmp);
// The deal write `mandaCarte`: every hand sorted by ordinacMan with the trump card's suit,
// every cPrs [""], pnt "si" for the host else "no"; stato "call", trf, monte, tPt "n", cmp, cmpC, Ch, pov "",
// empty sides.
Aggiornamento mandaCarte(const rules::Distribuzione& d, const Nomi& giocatoriStanza, const std::string& host);

// The bidding.
Aggiornamento aggiornamentoPassa(const std::string& prossimoDM);
Aggiornamento aggiornamentoChiama(const std::string& chiamante);                      // Ch; the state stays "call"
Aggiornamento aggiornamentoLiscio(const std::string& prossimoDM);                   // last pass, 4+ players
Aggiornamento aggiornamentoNuovoPrimo(const std::string& nuovoPrimo);                // 3 players all pass
Aggiornamento aggiornamentoPoverella(const std::string& nuovoPrimo, const std::string& dichiarante);
Aggiornamento aggiornamentoInizioLiscio(const std::string& Pr);                      // stPt, dM = Pr, [""] sides
// tPt "sl" or "cl": Pr = dM = the declarer when n > 3, else the first bidder primoDiMano.
Aggiornamento aggiornamentoSolaColonna(const std::string& tPt, const std::string& dichiarante,
                                       const Nomi& giocatoriStanza, const std::string& primoDiMano);
Aggiornamento aggiornamentoChiVuole(const std::string& dichiarante, const Nomi& giocatoriStanza);
Aggiornamento aggiornamentoGiocoIo(const std::string& utente);
Aggiornamento aggiornamentoMonte(const std::string& chiamante, const Nomi& giocatoriStanza,
                                 const std::string& primoDiMano, const std::vector<std::string>& nuovoMonte);
Aggiornamento aggiornamentoCompagno(const std::string& primoDiMano, const std::string& cartaChiamata);
// The other players in seat order (the defenders' side).
Nomi altriGiocatori(const Nomi& giocatoriStanza, const Nomi& esclusi);

// Playing a card; with the called card, also cmp and the sides [player, caller] / others.
Aggiornamento aggiornamentoGioca(const std::string& utente, const std::string& carta, const std::string& prossimoDM,
                                 bool cartaChiamata = false, const std::string& chiamante = "",
                                 const Nomi& giocatoriStanza = {});
// The trick closer: chEnd, init "n", every cG "", every cPrs; dM = Pr = winner when cards remain.
Aggiornamento aggiornamentoFinePresa(const std::map<std::string, std::vector<std::string>>& cPrs,
                                     const std::string& vincitore, bool restanoCarte);
// The first play state: the local player's cMan, del, msg, pnt and the record's trf, Abb, Off removed.
Aggiornamento rimozioniPrimoTurno(const std::string& utente);
// The abandon.
Aggiornamento aggiornamentoAbbandono(const std::string& utente, const std::string& giocatoreOffline);
// End of game: written by the host at the last hand end, and by the abandoning player when leaving the
// table (then also every cG "").
Aggiornamento aggiornamentoFinePartita(const Nomi& giocatoriStanza, const std::string& host,
                                       const std::map<std::string, int>& punteggiCumulativi,
                                       const std::map<std::string, int>& moneteGiocatori, bool eraPubblica,
                                       bool abbandono = false);

}  // namespace tarvola::game
