#pragma once
// The user's profile: the load chain of the first main menu entry after login (version gate,
// season, the record), the working copy in memory (coins, friends, the 34 counters), the season
// roll-over, the abandon penalty, the respect line, the live coin subscription and the save.
#include <memory>
#include <string>
#include <vector>

#include "account/account_host.h"
#include "game/rules/counters.h"

namespace tarvola::account {

class Profile {
 public:
  explicit Profile(AccountHost& host);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // The working copy.
  int monete = 0;
  rules::Statistiche stat;            // pVinte, pPerse, pPareggiate, pTot and the other counters
  Json stagioneInCorso;               // stagione/v as stored (any type); null until read

  // Every counter (pTot included) to 0: the main menu's first entry, before the load.
  void azzeraContatori();
  // Starts the load chain: spinner connInCorso, then versione/v, stagione/v, users/<utente>.
  void loadUserInfo();
  void continualoadUserInfo(const Snapshot& versione);
  void continualoadUserInfo2(const Snapshot& stagione);
  void continualoadUserInfo3(const Snapshot& record);
  // The save: one multi-path update of users/<utente>; with a season value, the counters are
  // archived under "stat" + stagioneDiversa, `stat` is removed and the counters become 0.
  // extra: more values of the record (relative paths) written in the same update, such as the
  // wheel's last spin with the prize it credits.
  void salvaUserInfo(const std::string& stagioneDiversa = "", const PathValues& extra = {});
  // txtPunteggio and txtReputazione from `risp`.
  void setPunteggio();
  // txtMonete from `monete`.
  void mostraMonete();
  // The coin subscription's handler.
  void moneteCambiate(const Snapshot& mnt);
  // Ends the coin subscription and any load in progress (logout).
  void stop();

  bool loaded() const { return loaded_; }

 private:
  bool stale(uint64_t generation) const { return generation != generation_; }

  AccountHost& host_;
  SubscriptionId moneteSub_;
  uint64_t generation_ = 0;  // a load's continuations act only while it is the latest load
  bool loaded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// `amici` split at commas, sorted as text, adjacent equal names reduced to one; "" gives {""}.
std::vector<std::string> dividiAmici(const std::string& amici);

// True when record is a user's account, not a stub that others' writes (presence status, inbox)
// left under a name without one.
bool isRecordUtente(const Snapshot& record);

// The archive key "stat" + the season's text, or "" when the season cannot name a key (absent,
// a record, or text with characters that a key may not hold).
std::string chiaveArchivio(const Json& stagione);

}  // namespace tarvola::account
