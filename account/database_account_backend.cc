#include "account/database_account_backend.h"

#include <nlohmann/json.hpp>

#include "account/new_user_record.h"
#include "db/path.h"

namespace tarvola::account {

DatabaseAccountBackend::DatabaseAccountBackend(Database& db, EventLoop& loop, PasswordHashCost cost, bool bot)
    : db_(db), loop_(loop), cost_(cost), bot_(bot) {}

void DatabaseAccountBackend::login(const std::string& name, const std::string& password,
                                   LoginDone done) {
  // A name that cannot be a key cannot belong to a record. The answer still comes later on the
  // loop, as every outcome does, so the caller's flow is the same in all cases.
  if (!db::isValidKey(name)) {
    loop_.post([done] { done(LoginOutcome::NoSuchUser); });
    return;
  }
  db_.logIn(name, password, [done](Database::LoginResult result) {
    switch (result) {
      case Database::LoginResult::Accepted:
        return done(LoginOutcome::Accepted);
      case Database::LoginResult::NoSuchUser:
        return done(LoginOutcome::NoSuchUser);
      case Database::LoginResult::WrongPassword:
        return done(LoginOutcome::WrongPassword);
      case Database::LoginResult::TooManyAttempts:
        return done(LoginOutcome::TooManyAttempts);
      case Database::LoginResult::Unavailable:
        return done(LoginOutcome::Unavailable);
    }
  });
}

void DatabaseAccountBackend::registerUser(const std::string& name, const std::string& password,
                                          const std::string& mail, RegisterDone done) {
  std::optional<std::string> hash = hashPassword(password, cost_);
  if (!hash || !db::isValidKey(name)) {
    loop_.post([done] { done(RegisterOutcome::Unavailable); });
    return;
  }
  db_.create("users/" + name, nuovoRecordUtente(*hash, mail, bot_), [done](bool created) {
    done(created ? RegisterOutcome::Created : RegisterOutcome::NameTaken);
  });
}

}  // namespace tarvola::account
