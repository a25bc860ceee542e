#pragma once
// The two operator nodes that every main menu entry follows: maintenance `man`/`v` ("s", "t",
// "n") and the lowest allowed app version `versione`/`v`. Both raise the cover `isManutenzione`
// with its spinning coin; only "n" after a maintenance lifts it, and nothing lifts the version's.
#include <memory>

#include "account/account_host.h"

namespace tarvola::account {

class ServiceStatus {
 public:
  explicit ServiceStatus(AccountHost& host);
  ~ServiceStatus();

  // The main menu's step: (re)subscribes both nodes, then clears the remembered maintenance, so
  // the first values delivered act on the cleared flag.
  void subscribe();
  void unsubscribe();

  void manutenzioneAtt(const Snapshot& v);
  void versioneCambiata(const Snapshot& v);

  bool manutenzioneVista() const { return manutenzioneVista_; }
  bool versioneBloccata() const { return versioneBloccata_; }

 private:
  void mostraCopertura(bool show);

  AccountHost& host_;
  SubscriptionId man_;
  SubscriptionId versione_;
  bool manutenzioneVista_ = false;
  bool versioneBloccata_ = false;  // stays until the app is closed
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::account
