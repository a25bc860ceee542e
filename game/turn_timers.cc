/*
 * Two mechanisms run side by side here: one inactivity handle that re-arms itself from its own
 * callback, and seat rings driven by comparing a new name with turnoDi_. Idle marking and presence
 * refresh meet in the host's off-line flag, which one sets and the other clears.
 */
#include "game/turn_timers.h"

#include <nlohmann/json.hpp>

namespace tarvola::game {

void TurnTimers::avviaInattivita() {
  inattivita_.cancel();
  inattivita_ = host_.loop().after(kInattivitaMs, [this] { nonTiroDaTempo(); });
}

void TurnTimers::annullaInattivita() { inattivita_.cancel(); }

void TurnTimers::nonTiroDaTempo() {
  const std::string utente = host_.utente();
  const auto memorizzato = host_.store().get("utente");
  if (memorizzato && memorizzato->is_string() && !memorizzato->get<std::string>().empty() && !utente.empty()) {
    host_.database().set("users/" + utente + "/oL/t", kCodiceInattivo);
  }
  host_.setOffLineAlTavolo(true);
  // Re-armed before onInattivo runs, so a callback that calls annullaInattivita() stops the repeat
  // as well.
  inattivita_ = host_.loop().after(kRipetiInattivoMs, [this] { nonTiroDaTempo(); });
  if (onInattivo) onInattivo();
}

void TurnTimers::aggiornaPresenza() {
  if (!host_.offLineAlTavolo()) return;
  const std::string utente = host_.utente();
  if (!utente.empty()) host_.database().set("users/" + utente + "/oL/t", host_.loop().nowMs() / 1000);
  host_.setOffLineAlTavolo(false);
}

void TurnTimers::turno(const std::string& nome, bool riparti) {
  table::TableWidgets* w = host_.widgets();
  const bool cambiato = nome != turnoDi_ || riparti;
  // Recorded even without widgets; once they exist, the same name needs riparti to start its ring.
  turnoDi_ = nome;
  if (!w || !cambiato) return;
  // A ring that ran out stays out until the turn moves on.
  for (int k = 0; k < w->players(); ++k) {
    table::Seat& s = w->seat(k);
    if (!nome.empty() && s.nome() == nome) {
      s.iniziaTimer();
    } else {
      s.stopTimer();
    }
  }
}

void TurnTimers::fermaTurni() {
  // With the name cleared, the next turno() restarts the ring even for the same player.
  turnoDi_.clear();
  if (table::TableWidgets* w = host_.widgets()) w->stopTuttiITimer();
}

}  // namespace tarvola::game
