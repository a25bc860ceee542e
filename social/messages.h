/*
 * Supplies the Italian sentences of the inbox and friends screens. Those that mention a player are
 * functions that join the name to fixed text; the rest are constants. For an incoming message the
 * inbox picks one by kind and passes it to the host as a message box or, at the table, a
 * notification. Being inline, each constant is one object however many sources include it.
 */
#pragma once
// The social texts, as the user reads them.
#include <string>

namespace tarvola::social::testi {

// The inbox.
inline std::string staGiocando(const std::string& nome) { return nome + " sta giocando!"; }
// Shown at the table, where no dialog opens and the inviter is told "occupato".
inline std::string tiStaInvitando(const std::string& nome) { return nome + " ti sta invitando a giocare"; }
// Shown for an ask that arrives at the table; in a room the dialog appears instead.
inline std::string vuoleGiocare(const std::string& nome) { return nome + " vuole giocare con te!"; }
inline std::string pieno(const std::string& host) { return "Il tavolo con " + host + " è pieno!"; }
inline std::string rifiutato(const std::string& host) { return host + " ha rifiutato la tua richiesta!"; }
inline std::string richiestaAmicizia(const std::string& nome) {
  return nome + " ti ha inviato una richiesta d'amicizia!";
}
inline std::string amiciziaAccettata(const std::string& nome) {
  return nome + " ha accettato la tua richiesta d'amicizia!";
}
inline std::string cancellato(const std::string& nome) { return nome + " ti ha cancellato dagli amici!"; }
// Also used when the room's "stato" is not one that can be entered.
inline const std::string kPartitaIniziata = "La partita è iniziata, impossibile accedere";
inline const std::string kLocalePieno = "Il locale è pieno, impossibile accedere";
// For the host who says Yes too late; the requester gets "noChiedi" and so reads the text of
// rifiutato.
inline const std::string kStaCominciando = "La partita sta cominciando, impossibile accettare";
inline const std::string kPienoAccettare = "Il locale è pieno, impossibile accettare";
// Our own: the invited room is gone (its record reads absent).
inline const std::string kLocaleNonEsiste = "Il locale non esiste più, impossibile accedere";
inline std::string inGioco(const std::string& nome) { return nome + " è in gioco ed ha ricevuto una notifica!"; }

// Friends.
inline const std::string kListaVuota = "La tua lista amici è vuota!";
inline const std::string kNessunaRichiesta = "Non hai richieste di amicizia";
inline const std::string kNomeNonValido = "Inserisci un nome utente valido";
inline std::string giaAmico(const std::string& nome) { return nome + " è già un tuo amico"; }
inline std::string richiestaDa(const std::string& nome) {
  return "Hai già una richiesta di amicizia dall'utente " + nome;
}
inline const std::string kUtenteNonTrovato = "utente non trovato";
inline const std::string kInvitoInviatoConSuccesso = "L'invito è stato inviato con successo!";
inline const std::string kInvitoInviato = "invito inviato!";
inline const std::string kGiaInviata = "Questa richiesta d'amicizia è stata già inviata!";
// The three suffixes begin with a space, so a name can be put directly before them.
inline const std::string kSuffissoEliminato = " eliminato!";
inline const std::string kSuffissoRifiutato = " rifiutato!";
inline const std::string kSuffissoAccettato = " accettato!";

}  // namespace tarvola::social::testi
