/*
 * Plays each sound through one of two gates, effect or jingle, which read their switch from the
 * store at every call. A changed setting therefore applies from the next sound on, and one already
 * playing is not cut. The turn-timer warning bypasses the gates because its channel must be kept
 * for stopping it.
 */
#include "ui/sounds.h"

namespace tarvola::ui {

void Sounds::effect(Sound s) {
  if (ui_.store.getBool("isSound")) ui_.audio.play(s);
}
void Sounds::jingle(Sound s) {
  if (ui_.store.getBool("isMusica")) ui_.audio.play(s);
}

void Sounds::suonoSel() {
  // The vibration has its own switch, so it is still given when sounds are off.
  vibrations_.vibraSel();
  effect(Sound::sSel);
}
void Sounds::suonoGioca() { effect(Sound::sGioca); }
void Sounds::suonoPresa() { effect(Sound::sPresa); }
void Sounds::suonoTimerScadendo() {
  // Returning here leaves chTimerScaduto as it was.
  if (!ui_.store.getBool("isSound") || ui_.screen() < 15) return;
  chTimerScaduto = ui_.audio.play(Sound::sTimerScadendo);
}
void Sounds::fermaTimerScadendo() {
  ui_.audio.stop(chTimerScaduto);
  // Forgetting the channel keeps a later call from acting on one that no longer belongs to the
  // warning.
  chTimerScaduto = -1;
}
void Sounds::suonoMsg() { effect(Sound::sMsg); }
void Sounds::suonoInv() { effect(Sound::sInv); }
void Sounds::suonoEntrato() { effect(Sound::sEntrato); }
void Sounds::suonoUscito() { effect(Sound::sUscito); }

void Sounds::suonaChiamata() { jingle(Sound::sChiamata); }
void Sounds::suonaLiscio() { jingle(Sound::sLiscio); }
void Sounds::suonaSola() { jingle(Sound::sSola); }
void Sounds::suonaCl() { jingle(Sound::sCl); }
void Sounds::suonaCss() { jingle(Sound::sCss); }
void Sounds::suonaVinto() { jingle(Sound::sVinto); }
void Sounds::suonaSolaVinta() { jingle(Sound::sSolaVinta); }
void Sounds::suonaPerso() { jingle(Sound::sPerso); }
void Sounds::macarena() { jingle(Sound::sMacarena); }
void Sounds::suonaRuota() { jingle(Sound::sRuota); }

}  // namespace tarvola::ui
