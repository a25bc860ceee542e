#pragma once
// SocialHost: what the social subsystem (the inbox, friends and chat) needs from the App that
// hosts it. Only the App implements it (app/app_social_host.cc). It names no App, no screen class
// and nothing of another subsystem: what the social side needs of the rooms (the room's header,
// its players, the start countdown, leaving and joining) is asked here.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"

namespace tarvola::social {

class SocialHost {
 public:
  virtual ~SocialHost() = default;

  // Platform services of this client.
  virtual Database& database() = 0;
  virtual EventLoop& loop() = 0;
  virtual TweenEngine& tweens() = 0;
  // The device clock's hour of the day (0..23, local time).
  virtual int oraDelGiorno() const = 0;

  // Interface services.
  virtual void msgBox(const std::string& text) = 0;
  virtual void notifica(const std::string& text) = 0;
  virtual void mostraLoading(bool show) = 0;
  virtual void console(std::string_view line) = 0;
  virtual void suonoInv() = 0;
  virtual void suonoMsg() = 0;
  virtual void vibraTurno() = 0;

  // Where the app is and who the user is.
  virtual bool suSchermoAmici() const = 0;
  virtual bool suSchermoStanza() const = 0;
  virtual bool alTavolo() const = 0;  // a table screen shows
  virtual void vaiAlMainMenu() = 0;
  virtual std::string utente() const = 0;
  virtual int monete() const = 0;
  // A presence time `t` (oL/t, whole seconds) says online.
  virtual bool online(int64_t t) const = 0;

  // The rooms, as far as invitations, requests and the room chat need them.
  virtual std::string intestazione() const = 0;  // the room's key as the room screen shows it
  virtual bool laPartitaStaCominciando() const = 0;
  virtual std::vector<std::string> giocatoriStanza() const = 0;
  virtual int maxGiocatori() const = 0;           // the room's maximum (lastMax)
  virtual bool statoAccessibile(const std::string& stato) const = 0;
  // Leaves the current room exactly as the leave confirmation's leave action does (a host
  // closes it).
  virtual void esciDallaStanza() = 0;
  // Joins room as a guest with the entry's `pnt` and the points carried in (an integer or "0").
  virtual void entraComeOspite(const std::string& room, const Json& punti, const std::string& pnt) = 0;
  // A game has been played at the room's table (or is on): invitations then carry the friend's
  // points and enter ready.
  virtual bool tavoloIniziato() const = 0;
  // The cumulative points of a player in the current room (0 when absent).
  virtual int64_t puntiCumulativi(const std::string& nome) const = 0;

  // Controls of the current screen, then of the outermost layer (as the rooms find them).
  virtual DisplayObject* control(std::string_view path) const = 0;
  // The rows of the friend lists, built by the screens: a friend row (`elAmico`: `txtUtente`,
  // `ledIsOnline`, `cmdChiedi`, `invitaAmico`, `cmdElimina`, `sfn`) and a request row
  // (`elRichiesta`: `txtUtente`, `cmdAccetta`, `cmdRifiuta`).
  virtual std::shared_ptr<DisplayObject> rigaAmico(const std::string& nome) = 0;
  virtual std::shared_ptr<DisplayObject> rigaRichiesta(const std::string& nome) = 0;
};

}  // namespace tarvola::social
