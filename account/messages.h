#pragma once
// The accounts' own texts, exactly as the user reads them.
namespace tarvola::account::testi {

inline constexpr const char* kUsernameCorto = "L'username deve contenere almeno 4 caratteri";
inline constexpr const char* kUsernameVietato = "L'username contiene dei caratteri non consentiti";
inline constexpr const char* kPasswordCorta = "Inserire una password di almeno 4 caratteri";
inline constexpr const char* kMailNonValida = "Inserire una mail valida";
inline constexpr const char* kUsernameOccupato = "Username già utilizzato da un altro utente";
inline constexpr const char* kUsernameVuoto = "inserisci un username valido";
inline constexpr const char* kUtenteNonTrovato = "utente non trovato";
inline constexpr const char* kPasswordErrata = "password errata";
// The service checks no password of a name after too many failed attempts, for a few seconds.
inline constexpr const char* kTroppiTentativi = "troppi tentativi falliti: riprova tra qualche secondo";
// The store names a user this device is not logged in as any more.
inline constexpr const char* kAccessoScaduto = "Accesso scaduto: inserisci di nuovo username e password";
inline constexpr const char* kLoginOk = "login ok";  // console line
inline constexpr const char* kAggiornaApp = "è necessario aggiornare l'app!";
inline constexpr const char* kPenalitaInizio = "Hai abbandonato un tavolo in gioco, pertanto hai perso ";
inline constexpr const char* kPenalitaMezzo = " punti di rispetto e ";
inline constexpr const char* kPenalitaFine = " monete";
inline constexpr const char* kManutenzione =
    "Il sistema è in manutenzione, chiudi l'app e riprova tra qualche minuto";
inline constexpr const char* kManutenzioneTemporanea =
    "Il sistema è in manutenzione temporanea, attendi qualche istante";
inline constexpr const char* kOnline = "Il sistema è online! Arrassati responsabilmente";

}  // namespace tarvola::account::testi
