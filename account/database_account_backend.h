#pragma once
// The accounts' credentials over plain database operations, for services that do not check
// passwords themselves (the in-memory database today): login reads users/<name>/password and
// verifies it here; registration hashes the password here and writes the record with `create`,
// so that of two registrations of one name exactly one succeeds and nothing is overwritten.
//
// Once the service offers its `login` request, a backend over that request replaces this one
// (the password key is then readable by nobody and this class's read would find nothing).
#include "account/account_backend.h"
#include "account/password_hash.h"
#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola::account {

class DatabaseAccountBackend final : public AccountBackend {
 public:
  DatabaseAccountBackend(Database& db, EventLoop& loop, PasswordHashCost cost);

  void login(const std::string& name, const std::string& password, LoginDone done) override;
  void registerUser(const std::string& name, const std::string& password, const std::string& mail,
                    RegisterDone done) override;
  void logout() override {}

 private:
  Database& db_;
  EventLoop& loop_;
  PasswordHashCost cost_;
};

}  // namespace tarvola::account
