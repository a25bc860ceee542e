/*
 * Builds the Italian sentences shown to the user in rooms and venues. Fixed texts are inline
 * constants, so every source file including this header shares one object for each; texts that
 * carry a figure or a name are functions returning a new string on each call. The functions insert
 * their arguments unchecked, so the caller must pass the final value.
 */
#pragma once
// The rooms' texts, as the user reads them.
#include <string>

namespace tarvola::rooms::testi {

inline const std::string kNoPnt =
    "Il proprietario del locale non riesce ad avviare la partita,\nImposta il tuo stato su pronto!";
inline std::string noMnt(int minimo) {
  return "Non tutti i giocatori hanno " + std::to_string(minimo) +
         " monete per giocare con il costo partita selezionato";
}
// Promises that the scores can still be consulted, so it fits only where they remain reachable;
// kChiuso makes no such promise.
inline const std::string kChiusoConPunteggi =
    "Il locale è stato chiuso dal proprietario, puoi solo consultare i punteggi.";
inline const std::string kChiuso = "Il locale è stato chiuso dal proprietario.";
inline const std::string kEspulso = "Sei stato espulso dal locale!";
// The name ends the sentence, so an empty one leaves it hanging after "di ".
inline std::string erroreIngresso(const std::string& nomeRiga) {
  return "Errore durante l'ingresso nel locale di " + nomeRiga;
}
inline std::string minimoPerGiocare(int monete) {
  return "MINIMO PER GIOCARE: " + std::to_string(monete) + " MONETE";
}
inline std::string soloIlProprietario(const std::string& header) {
  return "Solo il proprietario del locale, " + header + ", può iniziare una nuova partita";
}
inline const std::string kNonPronti = "Non tutti i giocatori sono pronti.";
// The 3 is written into the text, so a change to the minimum number of players must be repeated
// here; lastMax in Rooms also starts at 3.
inline const std::string kServonoTre = "Servono almeno 3 giocatori per iniziare una partita!";
inline const std::string kNessunaPartita = "Non è stata disputata alcuna partita";
inline std::string giocatori(int n) { return std::to_string(n) + " Giocatori"; }

// Venues.
inline const std::string kHostOffline = "Il proprietario del locale è offline";
inline const std::string kLocaleChiuso = "Il locale è chiuso";
inline const std::string kLocalePieno = "Il locale è pieno";
// With monete 20 the text ends in "un minimo di 20 monete".
inline std::string minimoAccesso(int monete) {
  return "Per accedere a questo locale bisogna avere un minimo di " + std::to_string(monete) + " monete";
}
inline const std::string kNonPubblico = "Il locale non è più pubblico";
inline const std::string kStannoGiocando = "I giocatori del locale stanno giocando, impossibile accedere";
// Starts in lower case, unlike the full sentences above.
inline std::string localeDi(const std::string& host) { return "locale di " + host; }

}  // namespace tarvola::rooms::testi
