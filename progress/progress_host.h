#pragma once
// ProgressHost: what the progress subsystem (statistics, objectives, rankings, coins and the wheel)
// needs from the App that hosts it. Only the App implements it (app/app_progress_host.cc).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/rules/counters.h"
#include "platform/database.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"

namespace tarvola::progress {

class ProgressHost {
 public:
  virtual ~ProgressHost() = default;

  // Platform services of this client.
  virtual Database& database() = 0;
  virtual LocalStore& store() = 0;
  virtual EventLoop& loop() = 0;
  virtual TweenEngine& tweens() = 0;
  virtual double random() = 0;  // uniform in [0, 1)

  // Interface services.
  virtual void msgBox(const std::string& text) = 0;
  virtual void mostraLoading(bool show) = 0;
  virtual void console(std::string_view line) = 0;
  virtual void suonaRuota() = 0;  // the wheel's spin sound (plays only while `isMusica` is on)

  // Navigation and the app-wide fields the progress screens read.
  virtual int screen() const = 0;
  virtual void vaiAlMainMenu() = 0;
  virtual std::string utente() const = 0;

  // The profile's working copy (the accounts own it): the season's counters, the coins, and the
  // profile save, whose one update of the user record also carries `extra` (relative paths).
  virtual const rules::Statistiche& statistiche() const = 0;
  virtual int monete() const = 0;
  virtual void aggiungiMonete(int n) = 0;
  virtual void salvaProfilo(const PathValues& extra) = 0;

  // The rewarded video (adverts): shows it when one is loaded, otherwise says it is not ready.
  virtual void mostraPremio() = 0;
  // The web server's clock (`tempo.php`), in whole seconds; nothing when the request failed.
  virtual void oraServer(std::function<void(std::optional<int64_t> seconds)> done) = 0;

  // Controls of the current screen, by instance name ("a/b": "a" at any depth, then "b" among its
  // children). nullptr when missing.
  virtual DisplayObject* control(std::string_view path) const = 0;
  // A ranking row (`elClass`) with `txtUtente`, `txtPt`, `txtPos`, `_primo`, `_secondo`, `_terzo`.
  virtual std::shared_ptr<DisplayObject> rigaClassifica() = 0;
};

}  // namespace tarvola::progress
