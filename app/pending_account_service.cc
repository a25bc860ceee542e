/*
 * Stands in for real accounts: login and registration only show a notice, logout empties the store
 * and returns to the login screen, and the main menu's profile gets fixed values.
 */
#include "app/account_service.h"

#include "app/app.h"
#include "app/screen_view.h"
#include "ui/find.h"

namespace tarvola {

namespace {
constexpr const char* kNonDisponibile = "Gli account non sono ancora disponibili";
}

void PendingAccountService::fcmdLogin(App& app) { app.msgBox(kNonDisponibile); }

void PendingAccountService::registraUtente(App& app) { app.msgBox(kNonDisponibile); }

void PendingAccountService::fcmdLogout(App& app) {
  app.store.clear();
  app.gotoScreen(screen::kLogin);
}

void PendingAccountService::profiloMainMenu(App& app, bool) {
  // A field the screen lacks is skipped, but a current screen must exist.
  if (auto* coins = ui::findDeepAs<TextField>(app.currentScreen()->root(), "txtMonete")) {
    coins->setText("100");
  }
  if (auto* title = ui::findDeepAs<TextField>(app.currentScreen()->root(), "txtReputazione")) {
    title->setText("Principiante");
  }
  if (auto* line = ui::findDeepAs<TextField>(app.currentScreen()->root(), "txtPunteggio")) {
    line->setText("Rispetto: 0");
  }
}

}  // namespace tarvola
