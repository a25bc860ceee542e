// The play requirement (`cartaGiocabile`), the team test (`mioAmico`) and the playability test.
#pragma once

#include <string>
#include <string_view>

#include "game/rules/table_view.h"

namespace tarvola::rules {

// A play requirement: a minimum digit and a suit letter or '_' for any suit. Exchanged as "6c", "0_".
struct Requisito {
  int minimo = 0;
  char seme = '_';
  std::string codice() const;
  static Requisito da(std::string_view codice);  // a malformed code reads as "0_"
  bool qualsiasi() const { return seme == '_'; }
};

// N is on the local player's side: the side is sqA when it contains utente, else sqB.
bool mioAmico(const VistaTavolo& v, std::string_view n);

// The requirement for the local player now, by the legality rule, steps 1 to 5 below:
//  1. no card led yet: any card ("0_");
//  2. the player holds the led suit: that suit, and above the highest card of it on the table when he can
//     beat it, nobody has trumped and the trick's winner is not on his side; else any card of that suit;
//  3. he holds no card of the led suit but holds trumps and the winner is not on his side: a trump above
//     the highest trump on the table when the trick has been trumped (any card when he cannot beat it),
//     else any trump;
//  4. otherwise any card;
//  5. the leader has no entry on the table: any card.
std::string cartaGiocabile(const VistaTavolo& v);

// Is `carta` playable under the requirement?
bool giocabile(std::string_view carta, const Requisito& r);
inline bool giocabile(std::string_view carta, std::string_view requisito) {
  return giocabile(carta, Requisito::da(requisito));
}
// The cards of `mano` that are playable under the requirement, in hand order.
Carte carteGiocabili(const Carte& mano, std::string_view requisito);

}  // namespace tarvola::rules
