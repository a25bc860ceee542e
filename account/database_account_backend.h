#pragma once
// The accounts' credentials over the database connection: the service checks the password
// (Database::logIn) and binds the connection and its device to the user; registration hashes the
// password here and writes the record with `create`, which the service treats as the user's own
// and which binds the same way, so that of two registrations of one name exactly one succeeds and
// nothing is overwritten. The password is never read back: no rule lets a client read it.
#include "account/account_backend.h"
#include "account/password_hash.h"
#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola::account {

class DatabaseAccountBackend final : public AccountBackend {
 public:
  // bot: the accounts this backend registers are a bot's (their record carries `bot` "si").
  DatabaseAccountBackend(Database& db, EventLoop& loop, PasswordHashCost cost, bool bot = false);

  void login(const std::string& name, const std::string& password, LoginDone done) override;
  void registerUser(const std::string& name, const std::string& password, const std::string& mail,
                    RegisterDone done) override;
  void logout() override { db_.logOut(); }

 private:
  Database& db_;
  EventLoop& loop_;
  PasswordHashCost cost_;
  bool bot_;
};

}  // namespace tarvola::account
