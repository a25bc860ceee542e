/*
 * Lays out the login and registration forms and connects their controls to App. In both screens
 * build() creates the controls under fixed names and setUp() finds them again by those names, so
 * build() has to come first and a renamed control must be changed in both places. The handlers do
 * no checking of their own: they pass control to App, which logs in, registers or changes the
 * screen. Login's setUp() also resets the session in memory, so coming back from registration
 * through ACCEDI starts from an empty user and an empty friend list.
 */
#include "app/screens/account_screens.h"

#include "app/app.h"
#include "app/screens/screen_controls.h"
#include "app/screens/screens.h"
#include "assets/art/palette.h"
#include "ui/find.h"

namespace tarvola {

namespace {

ui::TextStyle fieldCaption() {
  ui::TextStyle s = ui::inkStyle();
  s.size = 20;
  s.bold = true;
  return s;
}
ui::TextStyle formHeading() {
  ui::TextStyle s = ui::headingStyle();
  s.size = 46;
  s.color = art::kInk;
  return s;
}

// The callers use the result without a null check, so a name passed here must belong to a
// TextField that build() has already added.
TextField* field(Clip& root, const char* name) { return ui::findDeepAs<TextField>(root, name); }

}  // namespace

// ---- login ------------------------------------------------------------------------------------

LoginScreen::LoginScreen(App& a) : ScreenView(a, screen::kLogin, "login") {}

// The form is centred on x = 320: the sheet is 40 + 560 / 2, the input fields 80 + 480 / 2 and the
// login button 140 + 360 / 2. A change of width needs a matching change of x.
void LoginScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();
  auto logo = std::make_shared<Button>("logo");
  // The logo is a Button so that setUp() can count taps on it; with the feedback off it gives no
  // sign of being one.
  logo->pressFeedback = false;
  logo->frame(1)->addChild(logoPicture(520, 260));
  logo->x = 60;
  logo->y = 50;
  root().addChild(logo);
  toEdge(logo.get(), Edge::TopHalf);

  addFormSheet(root(), 40, 330, 560, 440);
  ui::addLabel(root(), m, "lblAccedi", "ACCEDI", formHeading(), 40, 352, 560, 56);
  ui::addLabel(root(), m, "lblUtente", "Nome utente", fieldCaption(), 84, 420, 470, 28);
  ui::addInputField(root(), m, "txtUtente", 80, 450, 480, 64);
  ui::addLabel(root(), m, "lblPassword", "Password", fieldCaption(), 84, 530, 470, 28);
  ui::addInputField(root(), m, "txtPassword", 80, 560, 480, 64, true);
  ui::addButton(root(), m, "cmdLogin", "ENTRA", 140, 660, 360, 84, art::ButtonStyle::Gold);

  ui::addLabel(root(), m, "lblNuovo", "Non hai ancora un account?", ui::hintStyle(), 40, 792, 560, 30);
  ui::addButton(root(), m, "cmdRegistrazione", "REGISTRATI", 170, 828, 300, 70, art::ButtonStyle::Green);

  // The developer test buttons, hidden until the fourth tap on the logo.
  for (int i = 0; i < 4; ++i) {
    // A step of 150 with a width of 134 leaves gaps of 16; the four buttons start at x = 28, 178,
    // 328 and 478, and the last ends at 612.
    Button* b = ui::addButton(root(), m, "cmdTest" + std::to_string(i), "TEST " + std::to_string(i),
                              28 + i * 150, 912, 134, 44, art::ButtonStyle::Grey);
    b->visible = false;
    toEdge(b, Edge::Bottom);
  }
  ui::TextStyle version = ui::hintStyle();
  version.size = 16;
  TextField* v = ui::addLabel(root(), m, "lblVersione", "versione " + std::to_string(app.versioneApp),
                              version, 440, 926, 190, 24);
  v->setAlign(TextAlign::Right);
  toEdge(v, Edge::Bottom);
}

void LoginScreen::setUp() {
  App& a = app;
  // 1.
  a.appAppenaAperta = true;
  // The stored "utente" is not touched here, which is why step 2 can still find it. Together with
  // appAppenaAperta set above, the next main menu treats its entry as the first one.
  a.utente = "";
  a._test = false;
  field(root(), "txtUtente")->setText("");
  field(root(), "txtPassword")->setText("");
  a.social().amici.clear();
  // 2. A stored user name goes on to the main menu; the steps below run all the same.
  if (!a.store.getString("utente").empty()) a.gotoScreen(screen::kMainMenu);
  // 3.
  button(root(), "cmdRegistrazione")->onTap = [&a](Button&) { a.gotoScreen(screen::kRegistrazione); };
  button(root(), "cmdLogin")->onTap = [&a](Button&) { a.fcmdLogin(); };
  // 4.
  field(root(), "txtUtente")->setRestrict(kRestrizioneUtente);
  // 5. Developer mode.
  a.nClicLogo = 0;
  button(root(), "logo")->onTap = [&a](Button&) { a.contaClicLogo(); };
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the loop variable is gone by the time of a tap. A tap fills
    // in the two fields; logging in still takes a tap on ENTRA.
    button(root(), ("cmdTest" + std::to_string(i)).c_str())->onTap = [this, i](Button&) {
      // The index runs from 0 to 3, so the settings must hold at least four test accounts. They
      // are read at the tap, not during set-up.
      const TestAccount& account = app.services.settings.testAccounts[size_t(i)];
      field(root(), "txtUtente")->setText(account.utente);
      field(root(), "txtPassword")->setText(account.password);
    };
  }
  // 6., 7. The Back key, the message taps, the table-message queue; the network-state
  // subscription belongs to the accounts' connection check.
  a.installBackKey();
  a.ui.wireMessageTaps();
  a.ui.tableMessages.clear();
}

// ---- registration -------------------------------------------------------------------------------

RegistrationScreen::RegistrationScreen(App& a) : ScreenView(a, screen::kRegistrazione, "registrazione") {}

void RegistrationScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();
  ui::addPicture(root(), logoPicture(360, 180), 140, 40, "logo");
  toEdge(root().getChildByName("logo"), Edge::TopHalf);

  addFormSheet(root(), 40, 236, 560, 580);
  ui::addLabel(root(), m, "lblTitolo", "NUOVO ACCOUNT", formHeading(), 40, 256, 560, 56);
  ui::addLabel(root(), m, "lblUtente", "Nome utente", fieldCaption(), 84, 322, 470, 28);
  ui::addInputField(root(), m, "txtUtente", 80, 352, 480, 64);
  ui::TextStyle rule = ui::inkStyle();
  rule.size = 16;
  // This text informs the user; setRestrict() in setUp() filters the characters, and the length is
  // not checked in this screen.
  ui::addLabel(root(), m, "lblRegole", "Almeno 4 caratteri: lettere minuscole e numeri", rule, 84,
               420, 470, 24);
  ui::addLabel(root(), m, "lblPassword", "Password", fieldCaption(), 84, 456, 470, 28);
  ui::addInputField(root(), m, "txtPassword", 80, 486, 480, 64, true);
  ui::addLabel(root(), m, "lblMail", "E-mail", fieldCaption(), 84, 566, 470, 28);
  ui::addInputField(root(), m, "txtMail", 80, 596, 480, 64);
  ui::addButton(root(), m, "cmdRegistrati", "REGISTRATI", 140, 704, 360, 84, art::ButtonStyle::Gold);

  ui::addLabel(root(), m, "lblHaiAccount", "Hai già un account?", ui::hintStyle(), 40, 836, 560, 30);
  ui::addButton(root(), m, "cmdAccedi", "ACCEDI", 170, 872, 300, 70, art::ButtonStyle::Green);
}

void RegistrationScreen::setUp() {
  App& a = app;
  field(root(), "txtPassword")->setText("");
  field(root(), "txtMail")->setText("");
  field(root(), "txtUtente")->setText("");
  // The reference `a` is bound to the App object itself, so the handler remains valid after
  // setUp() returns, as long as the App lives.
  button(root(), "cmdRegistrati")->onTap = [&a](Button&) { a.registraUtente(); };
  field(root(), "txtUtente")->setRestrict(kRestrizioneUtente);
  button(root(), "cmdAccedi")->onTap = [&a](Button&) { a.gotoScreen(screen::kLogin); };
}

}  // namespace tarvola
