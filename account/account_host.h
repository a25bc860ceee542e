#pragma once
// AccountHost: what the accounts subsystem needs from the App that hosts it. The App implements it
// (app/app_account_host.h); tests implement it with a fake (tests/account_fakes.h). Everything the accounts do reaches
// the screens, the interface services, the local store, the database and the loop through here.
#include <string>
#include <string_view>
#include <vector>

#include "platform/database.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"

namespace tarvola::account {

class AccountHost {
 public:
  virtual ~AccountHost() = default;

  // Platform services of this client.
  virtual Database& database() = 0;
  virtual LocalStore& store() = 0;
  virtual EventLoop& loop() = 0;
  virtual double random() = 0;  // uniform in [0, 1)

  // Interface services.
  virtual void msgBox(const std::string& text) = 0;
  virtual void mostraLoading(bool show) = 0;
  virtual void console(std::string_view line) = 0;

  // Navigation and the app-wide fields the accounts read.
  virtual int screen() const = 0;              // the current screen number (`Screen`)
  virtual void gotoScreen(int n) = 0;
  virtual std::string utente() const = 0;      // the signed-in user's name, "" when nobody
  virtual std::string stanza() const = 0;      // the room the user is in, "" when none
  // The app's friends list `amici` (sorted, no duplicates; {""} when the user has none), which
  // the profile load fills and the login screen empties.
  virtual void setAmici(std::vector<std::string> amici) = 0;
  virtual bool appAttiva() const = 0;          // the app is in the foreground
  virtual bool offLineAlTavolo() const = 0;    // the user is flagged idle at the table
  virtual int versioneApp() const = 0;         // this build's version

  // Controls of the current screen (and the outermost layer), by instance name. A name that the
  // current screen lacks reads as "" / false and ignores writes.
  virtual std::string fieldText(std::string_view name) const = 0;
  virtual void setFieldText(std::string_view name, const std::string& text) = 0;
  virtual bool isVisible(std::string_view name) const = 0;
  virtual void setVisible(std::string_view name, bool visible) = 0;
  // The spinning coins of the main menu: "connInCorso" (profile) and "isManutenzione" (cover).
  virtual void spinCoin(std::string_view name, bool spinning) = 0;
  // The user's own connection lamp `_conn` at the table: frame 1 good .. 4 offline.
  virtual void setConnLamp(int frame) = 0;
};

}  // namespace tarvola::account
