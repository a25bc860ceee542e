/*
 * Builds the whole phrase table anew on each call, with one entry depending on the hour passed in.
 */
#include "social/quick_phrases.h"

namespace tarvola::social {

// The test is strict: 15 still gives "Buongiorno", 16 gives "Buonasera". Hours after midnight,
// such as 2, give "Buongiorno" too.
FrasiRapide msgUte(int ora) {
  return {{
      {"Ciao", "Salve", ora > 15 ? "Buonasera" : "Buongiorno", "Ultima mano", "Chiamo giro", "Devo scappare"},
      {"Che rimonta!", "Beh beh beh", "Monte carico!", "HAHAHAHAHAHAH", "Piccola macarena", "Cappotto!"},
      {"Bella giocata!", "Ottima partita!", "Ben Fatto!", "Sei in gamba!", "Facile facile", "Grazie!"},
      {"Ho sbagliato...", "Non ho trionfi", "Mi dispiace...", "Ops!", "Colpa mia", "Sono stanco"},
      {"è il tuo turno!", "Occhio...", "Più in fretta?", "Sto aspettando", "Tic... tac...", "Forza!"},
      {"Non mi faccio la base", "Che mossa è?!", "Tutta fortuna!", "Che brutte carte...", "Non ho sorte",
       "Non so se ti conviene"},
  }};
}

}  // namespace tarvola::social
