#pragma once
// The sound effects and jingles. Each function plays its sound once, only when its setting in
// the local store is true at that moment: the effects follow `isSound`, the jingles `isMusica`.
// `suonoSel` gives the selection vibration first (which follows `isVibrazione`).
#include <functional>

#include "platform/audio.h"
#include "ui/ui_context.h"
#include "ui/vibrations.h"

namespace tarvola::ui {

class Sounds {
 public:
  Sounds(UiContext& ui, Vibrations& vibrations) : ui_(ui), vibrations_(vibrations) {}

  // Effects (isSound).
  void suonoSel();
  void suonoGioca();
  void suonoPresa();
  void suonoTimerScadendo();  // also needs the table screen (15 or above); kept in chTimerScaduto
  void fermaTimerScadendo();  // stops the warning (turn ended, room screen entered)
  void suonoMsg();
  void suonoInv();
  void suonoEntrato();
  void suonoUscito();
  // Jingles (isMusica).
  void suonaChiamata();
  void suonaLiscio();
  void suonaSola();
  void suonaCl();
  void suonaCss();
  void suonaVinto();
  void suonaSolaVinta();
  void suonaPerso();
  void macarena();
  void suonaRuota();  // the prize wheel

  bool deviSuonareMacarena = false;  // set by the hand scoring: the end jingle is macarena
  int chTimerScaduto = -1;           // channel of the turn-timer warning (-1: none)

 private:
  void effect(Sound s);
  void jingle(Sound s);

  UiContext& ui_;
  Vibrations& vibrations_;
};

}  // namespace tarvola::ui
