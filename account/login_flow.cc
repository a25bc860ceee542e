/*
 * Takes the typed fields through local checks, hands the credentials to the backend and acts on
 * the outcome when it arrives. Registration and login both show the loading overlay before the
 * request and end in accedi on success, which stores the name and opens the main menu. Logout
 * undoes this in a fixed order: callback, backend, store, login screen.
 */
#include "account/login_flow.h"

#include "account/messages.h"
#include "account/screen_numbers.h"
#include "account/user_name.h"

namespace tarvola::account {

namespace {
constexpr size_t kLunghezzaMinima = 4;
}  // namespace

// Counting characters keeps accented letters from passing as two: "però" is 5 bytes but 4
// characters, which just meets the minimum.
size_t lunghezza(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;  // count lead bytes, not continuation bytes
  }
  return n;
}

LoginFlow::LoginFlow(AccountHost& host, AccountBackend& backend, std::function<void()> onLogout)
    : host_(host), backend_(backend), onLogout_(std::move(onLogout)) {}

LoginFlow::~LoginFlow() { *alive_ = false; }

// The checks run in order (name length, forbidden characters, password, mail) and stop at the
// first failure, which empties just the field at fault. The overlay appears after they all pass.
void LoginFlow::registraUtente() {
  const std::string name = normalizzaUtente(host_.fieldText("txtUtente"));
  host_.setFieldText("txtUtente", name);
  if (lunghezza(name) < kLunghezzaMinima) {
    host_.msgBox(testi::kUsernameCorto);
    host_.setFieldText("txtUtente", "");
    return;
  }
  if (haCaratteriVietati(name)) {
    host_.msgBox(testi::kUsernameVietato);
    host_.setFieldText("txtUtente", "");
    return;
  }
  const std::string password = host_.fieldText("txtPassword");
  if (lunghezza(password) < kLunghezzaMinima) {
    host_.msgBox(testi::kPasswordCorta);
    host_.setFieldText("txtPassword", "");
    return;
  }
  const std::string mail = host_.fieldText("txtMail");
  if (!isValidEmail(mail)) {
    host_.msgBox(testi::kMailNonValida);
    host_.setFieldText("txtMail", "");
    return;
  }
  host_.mostraLoading(true);
  std::weak_ptr<bool> alive = alive_;
  // The name is captured, so the outcome applies to what was submitted even if the field changes
  // meanwhile.
  backend_.registerUser(name, password, mail, [this, alive, name](RegisterOutcome outcome) {
    if (alive.lock() && *alive.lock()) controllaUtenteRegistrato(name, outcome);
  });
}

void LoginFlow::controllaUtenteRegistrato(const std::string& name, RegisterOutcome outcome) {
  switch (outcome) {
    case RegisterOutcome::NameTaken:
      host_.msgBox(testi::kUsernameOccupato);
      host_.setFieldText("txtUtente", "");
      host_.mostraLoading(false);
      return;
    case RegisterOutcome::Unavailable:
      host_.console("registrazione non riuscita");  // the loading guard tells the user
      return;
    case RegisterOutcome::Created:
      accedi(name);
      host_.mostraLoading(false);
      return;
  }
}

// Unlike registration, this refuses nothing but an empty name; the password goes to the backend as
// typed, whatever its length.
void LoginFlow::fcmdLogin() {
  const std::string name = normalizzaUtente(host_.fieldText("txtUtente"));
  if (name.empty()) {
    host_.msgBox(testi::kUsernameVuoto);
    return;
  }
  host_.mostraLoading(true);
  std::weak_ptr<bool> alive = alive_;
  backend_.login(name, host_.fieldText("txtPassword"), [this, alive, name](LoginOutcome outcome) {
    if (alive.lock() && *alive.lock()) controllaLogin(name, outcome);
  });
}

// A refusal leaves the typed fields in place for another try. Unavailable is the one outcome that
// keeps the overlay up.
void LoginFlow::controllaLogin(const std::string& name, LoginOutcome outcome) {
  switch (outcome) {
    case LoginOutcome::NoSuchUser:
      host_.msgBox(testi::kUtenteNonTrovato);
      host_.mostraLoading(false);
      return;
    case LoginOutcome::WrongPassword:
      host_.msgBox(testi::kPasswordErrata);
      host_.mostraLoading(false);
      return;
    case LoginOutcome::TooManyAttempts:
      host_.msgBox(testi::kTroppiTentativi);
      host_.mostraLoading(false);
      return;
    case LoginOutcome::Unavailable:
      return;  // no answer: the loading overlay's guard says "errore di connessione"
    case LoginOutcome::Accepted:
      host_.console(testi::kLoginOk);
      host_.mostraLoading(false);
      accedi(name);
      return;
  }
}

// Accounts::onLogout later reads the name back from this store key.
void LoginFlow::accedi(const std::string& name) {
  host_.store().set("utente", name);
  host_.store().flush();
  host_.gotoScreen(kScreenMainMenu);
}

void LoginFlow::fcmdLogout() {
  // Must run before clear(), because Accounts::onLogout takes the user's name from the store to
  // withdraw the disconnect write.
  if (onLogout_) onLogout_();
  backend_.logout();
  host_.store().clear();
  // Written at once: a restart must not find the user of an emptied store still logged in.
  host_.store().flush();
  host_.gotoScreen(kScreenLogin);
}

}  // namespace tarvola::account
