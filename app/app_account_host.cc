/*
 * Carries the accounts subsystem's requests over to the App: its services, its overlays, its
 * fields and the controls on screen. No value is kept here, so a call works on the App as it
 * stands at that moment. Controls are looked up by name on each call, and a name that finds
 * nothing is skipped when writing and reads as empty or hidden, so account code need not check
 * which screen is showing.
 */
#include "app/app_account_host.h"

#include "app/app.h"
#include "app/screen_view.h"

namespace tarvola {

Database& AppAccountHost::database() { return app_.db; }
LocalStore& AppAccountHost::store() { return app_.store; }
EventLoop& AppAccountHost::loop() { return app_.loop; }
double AppAccountHost::random() { return app_.services.random(); }

void AppAccountHost::msgBox(const std::string& text) { app_.msgBox(text); }
void AppAccountHost::mostraLoading(bool show) { app_.mostraLoading(show); }
void AppAccountHost::console(std::string_view line) { app_.console(line); }

int AppAccountHost::screen() const { return app_.Screen; }
void AppAccountHost::gotoScreen(int n) { app_.gotoScreen(n); }
std::string AppAccountHost::utente() const { return app_.utente; }
std::string AppAccountHost::stanza() const { return app_.stanza; }
// Replaces the whole list held by the social side, the same one AppRoomHost::amici hands to the
// rooms.
void AppAccountHost::setAmici(std::vector<std::string> amici) { app_.social().amici = std::move(amici); }
bool AppAccountHost::appAttiva() const { return app_.appAttiva; }
bool AppAccountHost::offLineAlTavolo() const { return app_.offLineAlTavolo; }
int AppAccountHost::versioneApp() const { return app_.versioneApp; }

std::string AppAccountHost::fieldText(std::string_view name) const {
  // The cast gives null both when find has no match and when the control is not a TextField;
  // either way the caller gets "", just as for an empty field.
  const auto* field = dynamic_cast<const TextField*>(app_.find(name));
  return field ? field->text() : "";
}

void AppAccountHost::setFieldText(std::string_view name, const std::string& text) {
  if (auto* field = dynamic_cast<TextField*>(app_.find(name))) field->setText(text);
}

bool AppAccountHost::isVisible(std::string_view name) const {
  const DisplayObject* o = app_.find(name);
  return o && o->visible;
}

void AppAccountHost::setVisible(std::string_view name, bool visible) {
  if (DisplayObject* o = app_.find(name)) o->visible = visible;
}

// The screen shown says which coins it has; the accounts name the coin, never the screen.
void AppAccountHost::spinCoin(std::string_view name, bool spinning) {
  ScreenView* view = app_.currentScreen();
  // Fetched anew on each call because gotoScreen discards the controls of the screen it leaves.
  ui::SpinningCoin* coin = view ? view->spinningCoin(name) : nullptr;
  if (!coin) return;
  if (spinning) {
    coin->play();
  } else {
    coin->stop();
  }
}

void AppAccountHost::setConnLamp(int frame) {
  ScreenView* view = app_.currentScreen();
  if (Clip* lamp = view ? view->connectionLamp() : nullptr) lamp->gotoAndStop(frame);
}

}  // namespace tarvola
