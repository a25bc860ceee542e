// Starting a game: the host's checks, the announce with its five-second countdown, the opening
// write and the move of every member to the table; the scoreboard buttons of the player panel.
#include <algorithm>
#include <cmath>

#include "game/room_record.h"
#include "game/rules/seats.h"
#include "rooms/conditional_write.h"
#include "rooms/messages.h"
#include "rooms/rooms.h"
#include "ui/text_utils.h"

namespace tarvola::rooms {

namespace {
Json voce(const Json& pls, const std::string& nome, const char* chiave) {
  if (!pls.is_object() || !pls.contains(nome) || !pls[nome].is_object() || !pls[nome].contains(chiave)) {
    return nullptr;
  }
  return pls[nome][chiave];
}
}  // namespace

void Rooms::fcmdStartPartita() {
  // 1.
  const std::string header = ui::trim(intestazione);
  if (header != ui::trim(host_.utente())) {
    host_.msgBox(testi::soloIlProprietario(header));
    return;
  }
  if (avvioChiesto_ || laPartitaStaCominciando) return;
  // 2.
  leggiPulsantiMod();
  // 3. Coins: the stake times the other players.
  const int minimo = lastPosta * (static_cast<int>(giocatoriStanza.size()) - 1);
  for (int j = 0; j < kRighe; ++j) {
    if (!visibile("g" + std::to_string(j))) continue;
    if (game::intero(Json(testo(riga(j, "txtMonete")))) < minimo) {
      host_.msgBox(testi::noMnt(minimo));
      db_.update(base(), {{"/stato", "noMnt"}});
      return;
    }
  }
  // 4. Readiness: every shown lamp ready and online, the host's own included.
  for (int j = 0; j < kRighe; ++j) {
    if (visibile("g" + std::to_string(j)) && frame(riga(j, "stato")) != 3) {
      host_.msgBox(testi::kNonPronti);
      db_.update(base(), {{"/stato", "noPnt"}});
      return;
    }
  }
  // 5.
  if (righeVisibili() < 3) {
    host_.msgBox(testi::kServonoTre);
    return;
  }
  // 6. The announce, decided by the database: every member still ready as checked, and no start
  // announced meanwhile. A member who clears the flag at the same moment stops it.
  PathValues condizioni{{"/init", initVisto_}};
  for (const std::string& p : giocatoriStanza) condizioni["/pls/" + p + "/pnt"] = voce(plsVisto_, p, "pnt");
  avvioChiesto_ = true;
  std::weak_ptr<bool> alive = alive_;
  const std::string room = base();
  scriviSe(db_, room, condizioni, game::aggiornamentoAnnuncioInizio(),
           [this, alive, room](bool applied, const PathValues&) {
             if (alive.expired()) return;
             avvioChiesto_ = false;
             if (room != base()) return;
             if (applied) {
               iniziaConfermato();
             } else {
               host_.msgBox(testi::kNonPronti);
               db_.update(room, {{"/stato", "noPnt"}});
             }
           });
}

void Rooms::iniziaConfermato() {
  std::weak_ptr<bool> alive = alive_;
  annunciati_ = giocatoriStanza;
  inizioTimer_.cancel();
  inizioTimer_ = host_.loop().after(5000, [this, alive] {
    if (!alive.expired()) iniziaPartitaATavolo();
  });
  nascondiControlliInizio();
  laPartitaStaCominciando = true;
  host_.animazioneInizio(true);
  mostra("starting", true);
  attaccaPulsantiMod(false);
  const std::string room = ui::trim(intestazione);
  if (!room.empty()) db_.remove("pub/" + room);
  ilLocaleEraPubblico = lastStanza != 1;
  vaiAFrame("cmdStanza", 1);
  lastStanza = 1;
}

void Rooms::ripresa(const std::string& messaggio) {
  host_.msgBox(messaggio);
  // Back to the lobby as it was before the start: `init` goes (the room may be joined again) and
  // a public room is published again.
  PathValues valori = game::aggiornamentoRipresa();
  if (ilLocaleEraPubblico) {
    valori["/pub"] = 2;
    lastStanza = 2;
    pubblica(static_cast<int>(giocatoriStanza.size()));
  }
  db_.update(base(), valori);
}

void Rooms::iniziaPartitaATavolo() {
  // 1.
  if (righeVisibili() <= 2) {
    ripresa(testi::kServonoTre);
    return;
  }
  // A member who arrived during the countdown has not confirmed: back to the lobby.
  for (const std::string& p : giocatoriStanza) {
    if (std::find(annunciati_.begin(), annunciati_.end(), p) == annunciati_.end()) {
      ripresa(testi::kNonPronti);
      return;
    }
  }
  const std::string me = host_.utente();
  const std::vector<std::string> ord = giocatoriStanza;
  const int n = static_cast<int>(ord.size());
  // 3. The first speaker.
  std::string primo;
  if (prossimoPrimoAPensare.empty()) {
    primo = ord[0];
  } else {
    bool vintoDalChiamante = false;
    if (resoconto && (resoconto->tPt == "sl" || resoconto->tPt == "cl" || resoconto->tPt == "css")) {
      auto it = resoconto->resoconto.find(resoconto->Ch);
      vintoDalChiamante = it != resoconto->resoconto.end() && it->second > 0;
    }
    primo = rules::prossimo(ord, vintoDalChiamante ? resoconto->Ch : prossimoPrimoAPensare);
  }
  const std::string secondo = rules::prossimo(ord, primo);
  // 5.
  const int id = std::clamp(static_cast<int>(std::floor(host_.random() * 1000)), 0, 999);
  // 6. The companion mode needs five players or more, and eight always play it.
  const std::string cmp = (frame("cmdModalita") == 1 || n <= 4) && n < 8 ? "no" : "si";
  // The opening write, decided by the database: the countdown still stands and the members are
  // the ones counted (a member who left or arrived during it sends everybody back to the lobby).
  std::weak_ptr<bool> alive = alive_;
  const std::string room = base();
  scriviSe(db_, room, {{"/init", "w"}, {"/pls", plsVisto_}}, game::aggiornamentoStart(id, ord, primo, cmp),
           [this, alive, room, me, ord, primo, secondo, id, cmp](bool applied, const PathValues& found) {
             if (alive.expired() || room != base()) return;
             if (!applied) {
               auto it = found.find("/pls");
               const size_t rimasti = it != found.end() && it->second.is_object() ? it->second.size() : 0;
               ripresa(rimasti < 3 ? testi::kServonoTre : testi::kNonPronti);
               return;
             }
             // 2., 3.
             host_.setStanza(me);
             prossimoPrimoAPensare = primo;
             prossimoPrimoAPensare2 = secondo;
             isCmp = cmp;
             idPartita = id;
             // 4.
             togliSottoscrizioni();
             // 7. The table (the deal is the table's first step on the host).
             mostra("finePartita", false);
             laPartitaStaCominciando = false;
             host_.alTavolo(TableStart{me, id, ord, true});
           });
}

void Rooms::laPartitaStaIniziando() {
  // 1.
  const std::string room = ui::trim(intestazione);
  host_.setStanza(room);
  // 2.
  togliSottoscrizioni();
  // 3.
  mostra("finePartita", false);
  laPartitaStaCominciando = false;
  // 4.
  host_.alTavolo(TableStart{room, idPartita.value_or(-1), giocatoriStanza, false});
}

void Rooms::fcmdUltimaPartita() {
  if (!resoconto) {
    host_.msgBox(testi::kNessunaPartita);
    return;
  }
  host_.mostraPunteggi(*resoconto, false, frame("cmdPronto") == 2 ? 2 : 1);
}

void Rooms::fcmdTotali() {
  if (!resoconto) {
    host_.msgBox(testi::kNessunaPartita);
    return;
  }
  host_.mostraPunteggi(*resoconto, true, frame("cmdPronto") == 2 ? 2 : 1);
}

}  // namespace tarvola::rooms
