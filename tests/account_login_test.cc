// Registration, login and logout on a fake host with the in-memory database.
#include <algorithm>

#include <gtest/gtest.h>

#include "account/password_hash.h"
#include "account/user_name.h"
#include "db/stored_password.h"
#include "tests/account_fakes.h"

namespace tarvola::account::testing {
namespace {

using Login = AccountWorld;

// The name is checked before the password: "  an " comes with a password that is too short as
// well, yet only the name message may appear. Its length counts after trimming, 2 characters and
// not 5.
TEST_F(Login, RegistrationRefusalsShowTheirMessageAndEmptyOnlyTheirField) {
  struct Case {
    const char* name;
    const char* password;
    const char* mail;
    const char* message;
    const char* emptied;  // the one field left empty
  } cases[] = {
      {"ann", "pass", "a@b.it", "L'username deve contenere almeno 4 caratteri", "txtUtente"},
      {"  an ", "x", "no", "L'username deve contenere almeno 4 caratteri", "txtUtente"},
      {"an-na", "pass", "a@b.it", "L'username contiene dei caratteri non consentiti", "txtUtente"},
      {"anna@x", "pass", "a@b.it", "L'username contiene dei caratteri non consentiti", "txtUtente"},
      {"anna", "abc", "a@b.it", "Inserire una password di almeno 4 caratteri", "txtPassword"},
      {"anna", "pass", "ANNA@B.IT", "Inserire una mail valida", "txtMail"},
  };
  Client& c = client();
  for (const Case& k : cases) {
    c.host.messages.clear();
    // All three fields are refilled on each pass, so a field emptied by the previous case cannot
    // affect this one.
    registra(c, k.name, k.password, k.mail);
    settle();
    EXPECT_EQ(c.host.messages, std::vector<std::string>{k.message}) << k.name;
    for (const char* f : {"txtUtente", "txtPassword", "txtMail"}) {
      // Checks both directions: the named field must be empty and the other two must still hold
      // what was typed.
      EXPECT_EQ(c.host.fieldText(f).empty(), std::string(f) == k.emptied) << k.name << " " << f;
    }
    EXPECT_FALSE(c.host.loading);
  }
  // No refused attempt may leave even a partial record behind.
  EXPECT_FALSE(database.peek("users").exists());
}

TEST_F(Login, RegistrationCreatesTheWholeRecordUnderTheTrimmedName) {
  Client& c = client();
  registra(c, "  Anna99 ", "Segreto 1", "anna@posta.it");
  EXPECT_EQ(c.host.fieldText("txtUtente"), "anna99");  // the field shows the stored form
  // Checked before settle() runs the queued work, while the registration is still waiting for the
  // database.
  EXPECT_TRUE(c.host.loading);
  settle();
  EXPECT_EQ(c.host.screen(), 3);
  EXPECT_FALSE(c.host.loading);
  EXPECT_EQ(c.host.store_.flushed().value("utente", ""), "anna99");

  const Snapshot record = database.peek("users/anna99");
  EXPECT_EQ(record.child("mnt").asInt(), 100);
  EXPECT_EQ(record.child("avatar").asInt(), 1);
  for (const char* k : {"msg", "amici", "richieste"}) {
    // The empty value must really be stored as a string; a missing child is not enough.
    EXPECT_TRUE(record.child(k).isString()) << k;
    EXPECT_EQ(record.child(k).str(), "") << k;
  }
  EXPECT_EQ(record.child("mail").str(), "anna@posta.it");
  EXPECT_EQ(record.child("stat").numChildren(), 22u);
  for (const Snapshot& counter : record.child("stat").children()) EXPECT_EQ(counter.asInt(), 0) << counter.key();
  EXPECT_EQ(record.child("titoli").toJson(), Json::array({""}));
  EXPECT_EQ(record.child("medaglie").toJson(), Json::array({""}));
  // The password is hashed exactly as typed, keeping its capital and its space, while the name was
  // trimmed and lowercased. The hash is checked through checkPassword, since its text cannot be
  // compared with the password.
  const std::string stored = record.child("password").str();
  EXPECT_TRUE(isPasswordHash(stored));
  EXPECT_EQ(db::checkPassword(stored, "Segreto 1"), db::PasswordCheck::Match);
}

TEST_F(Login, AnExistingNameIsRefusedAndNothingIsWritten) {
  Client& c = client();
  database.write("users/anna", {{"password", "vecchia"}, {"mnt", 340}});
  registra(c, "anna", "nuova1", "a@b.it");
  settle();
  EXPECT_EQ(c.host.lastMessage(), "Username già utilizzato da un altro utente");
  EXPECT_EQ(c.host.fieldText("txtUtente"), "");
  // Only the name has to be chosen again, so the typed password stays.
  EXPECT_EQ(c.host.fieldText("txtPassword"), "nuova1");
  EXPECT_FALSE(c.host.loading);
  EXPECT_EQ(c.host.screen(), 2);
  // Comparing the whole record also catches added children, such as a mail or a new stat.
  EXPECT_EQ(database.peek("users/anna").toJson(), (Json{{"password", "vecchia"}, {"mnt", 340}}));
}

// A name counts as taken only when its record belongs to an account, not merely because
// users/<name> exists.
TEST_F(Login, ANameThatOnlyOthersWroteToCanBeRegistered) {
  // An invitation sent to a name nobody holds leaves a record without an account.
  database.write("users/libero", {{"msg", "inv,bruno"}, {"oL", {{"st", "2"}}}});
  Client& c = client();
  registra(c, "libero", "Segreto1", "l@posta.it");
  settle();
  EXPECT_EQ(c.host.screen(), 3);
  EXPECT_EQ(c.db->user(), "libero");
  EXPECT_EQ(database.peek("users/libero/mail").str(), "l@posta.it");
  // The earlier invitation does not survive: registration resets the inbox to empty.
  EXPECT_EQ(database.peek("users/libero/msg").str(), "");
}

TEST_F(Login, TwoRegistrationsOfOneNameRacingLetExactlyOneThrough) {
  Client& a = client(0);
  Client& b = client(1);
  registra(a, "carla", "primapw", "prima@posta.it");
  registra(b, "carla", "secondapw", "seconda@posta.it");
  // Both registrations are started before any queued work runs, so neither client can see the
  // other's finished record when it begins.
  settle();
  EXPECT_EQ(a.host.screen(), 3);
  EXPECT_EQ(b.host.screen(), 2);
  EXPECT_EQ(b.host.lastMessage(), "Username già utilizzato da un altro utente");
  EXPECT_EQ(database.peek("users/carla/mail").str(), "prima@posta.it");
  // Mail and password must both come from the first client; a mix of the two would mean that the
  // loser had written part of the record.
  EXPECT_EQ(db::checkPassword(database.peek("users/carla/password").str(), "primapw"), db::PasswordCheck::Match);
  EXPECT_FALSE(b.host.store_.has("utente"));
}

TEST_F(Login, TheThreeOutcomesAndTheBlankName) {
  // One record holds a hash and the next a plain password, because login has to accept both forms.
  database.write("users/anna", {{"password", *hashPassword("Segreto", PasswordHashCost::minimum())}, {"mnt", 100}});
  database.write("users/vecchio", {{"password", "in chiaro"}, {"mnt", 100}});
  struct Case {
    const char* name;
    const char* password;
    const char* message;  // "" : accepted
  } cases[] = {
      {"   ", "x", "inserisci un username valido"},
      {"", "x", "inserisci un username valido"},
      {"nessuno", "x", "utente non trovato"},
      {"an.na", "x", "utente non trovato"},  // not a key: no record can have it
      {"anna", "segreto", "password errata"},
      {"vecchio", "in chiaro ", "password errata"},
      {"  ANNA ", "Segreto", ""},
      {"vecchio", "in chiaro", ""},
  };
  for (const Case& k : cases) {
    // This is the same client on every pass, so messages, console lines and store are cleared
    // first; login() itself resets the screen and the fields.
    Client& c = client();
    c.host.messages.clear();
    c.host.consoleLines.clear();
    c.host.store_.clear();
    login(c, k.name, k.password);
    settle();
    if (*k.message) {
      EXPECT_EQ(c.host.messages, std::vector<std::string>{k.message}) << k.name;
      EXPECT_EQ(c.host.screen(), 1) << k.name;
      EXPECT_EQ(c.host.fieldText("txtPassword"), k.password) << "fields keep their contents";
    } else {
      EXPECT_EQ(c.host.screen(), 3) << k.name;
      // The store keeps the normalised name, not the typed one: "  ANNA " is saved as "anna", the
      // key of the record.
      EXPECT_EQ(c.host.store_.flushed().value("utente", ""), normalizzaUtente(k.name));
      EXPECT_NE(std::find(c.host.consoleLines.begin(), c.host.consoleLines.end(), "login ok"),
                c.host.consoleLines.end());
    }
    EXPECT_FALSE(c.host.loading) << k.name;
    // The typed password must not appear in any console line, whether the login was refused or
    // accepted.
    for (const std::string& line : c.host.consoleLines) EXPECT_EQ(line.find(k.password), std::string::npos);
  }
}

TEST_F(Login, LogoutEmptiesTheStoreOnDiskAndWritesNothing) {
  Client& c = client();
  registra(c, "dario", "password", "d@posta.it");
  settle();
  // Settings unrelated to the account are added so that the check on the flushed store proves that
  // everything goes, not just the user name.
  c.host.store_.set("penalita", 4);
  c.host.store_.set("isSound", false);
  // Taken after the profile load, so it already includes the presence time that the last check
  // compares.
  const Json before = database.peek("users/dario").toJson();
  c.accounts.fcmdLogout();
  settle();
  EXPECT_EQ(c.host.screen(), 1);
  EXPECT_EQ(c.host.store_.flushed(), Json::object());
  EXPECT_EQ(database.peek("users/dario").toJson(), before);
  // The disconnect write armed by the profile load is withdrawn with the user.
  c.db->dropConnection();
  settle();
  // If the disconnect write were still armed, losing the connection would replace this time with
  // the service's 500.
  EXPECT_EQ(database.peek("users/dario/oL/t").toJson(), before["oL"]["t"]);
}

}  // namespace
}  // namespace tarvola::account::testing
