#include "app/table_entry.h"

#include "app/app.h"
#include "app/screens/table_screen.h"
#include "game/rules/counters.h"

namespace tarvola {

Database& AppTableGameHost::database() { return app_.db; }
EventLoop& AppTableGameHost::loop() { return app_.loop; }
TweenEngine& AppTableGameHost::tweens() { return app_.tweens; }
double AppTableGameHost::random() { return app_.services.random(); }
std::string AppTableGameHost::utente() const { return app_.utente; }
bool AppTableGameHost::modoTest() const { return app_._test; }
bool AppTableGameHost::offLineAlTavolo() const { return app_.offLineAlTavolo; }
void AppTableGameHost::setOffLineAlTavolo(bool on) { app_.offLineAlTavolo = on; }

// Does nothing when the right table is already showing, so a repeated request doesn't trigger
// another screen change.
void AppTableGameHost::vaiAlTavolo(int n) {
  if (app_.Screen != screen::tavoloPer(n)) app_.gotoScreen(screen::tavoloPer(n));
}

// Null unless a table screen is current. The widgets belong to that screen, so ask again after a
// screen change instead of keeping the pointer.
table::TableWidgets* AppTableGameHost::widgets() {
  auto* s = dynamic_cast<TableScreen*>(app_.currentScreen());
  return s ? &s->widgets() : nullptr;
}

// The screen check comes first so that a control with the same name on some other screen is never
// returned.
DisplayObject* AppTableGameHost::control(std::string_view name) const {
  if (!dynamic_cast<TableScreen*>(app_.currentScreen())) return nullptr;
  return app_.find(name);
}

// The text is dropped without an error when no table is showing.
void AppTableGameHost::setStato(const std::string& text) {
  if (auto* f = dynamic_cast<TextField*>(control("lblStato"))) f->setText(text);
}

void AppTableGameHost::msgBox(const std::string& text) { app_.msgBox(text); }
void AppTableGameHost::msgBoxTav(const std::string& text) { app_.msgBoxTav(text); }
void AppTableGameHost::ritiraMsgBoxTav(const std::string& text) { app_.ui.tableMessages.ritira(text); }

void AppTableGameHost::suona(Suono suono) {
  ui::Sounds& s = app_.suoni();
  switch (suono) {
    case Suono::Sel: return s.suonoSel();
    case Suono::Chiamata: return s.suonaChiamata();
    case Suono::Liscio: return s.suonaLiscio();
    case Suono::Sola: return s.suonaSola();
    case Suono::Colonna: return s.suonaCl();
    case Suono::ChiVuole: return s.suonaCss();
    case Suono::Gioca: return s.suonoGioca();
    case Suono::Presa: return s.suonoPresa();
  }
}

void AppTableGameHost::vibra(Vibrazione vibrazione) {
  ui::Vibrations& v = app_.vibrazioni();
  switch (vibrazione) {
    case Vibrazione::Turno: return v.vibraTurno();
    case Vibrazione::Sola: return v.vibraSola();
    case Vibrazione::Impatto: return v.vibraImpatto();
  }
}
void AppTableGameHost::console(std::string_view line) { app_.console(line); }
void AppTableGameHost::svuotaMessaggiTav() {
  app_.ui.tableMessages.clear();
  app_.ui.tableMessages.close();
}

void AppTableGameHost::chiudiPartita() { app_.chiudiPartita(); }

LocalStore& AppTableGameHost::store() { return app_.store; }
int AppTableGameHost::monete() const { return app_.accounts().profile.monete; }
void AppTableGameHost::setMonete(int monete) { app_.accounts().profile.monete = monete; }
rules::Statistiche& AppTableGameHost::statistiche() { return app_.accounts().profile.stat; }
bool AppTableGameHost::inClassifica() const { return !app_.services.settings.bot; }
void AppTableGameHost::salvaProfilo() { app_.accounts().profile.salvaUserInfo(); }
bool AppTableGameHost::localeEraPubblico() const { return app_.rooms().ilLocaleEraPubblico; }

void AppTableGameHost::suonoFinale(rules::SuonoFinale suono) {
  ui::Sounds& s = app_.suoni();
  switch (suono) {
    case rules::SuonoFinale::Nessuno: break;
    case rules::SuonoFinale::Macarena: s.macarena(); break;
    case rules::SuonoFinale::SolaVinta: s.suonaSolaVinta(); break;
    case rules::SuonoFinale::Vinto: s.suonaVinto(); break;
    case rules::SuonoFinale::Perso: s.suonaPerso(); break;
  }
}

// The result is recorded before the room screen is set up, and the last-match step runs once that
// screen has been requested.
void AppTableGameHost::tornaAllaStanza(const game::RisultatoPartita& risultato) {
  rooms::Rooms& rooms = app_.rooms();
  rooms.partitaFinita(risultato);
  // The room screen's set-up follows the room's record and members again.
  if (app_.Screen == screen::kStanza) app_.gotoScreen(screen::kVuota);
  // Reached from the table directly, or from the blank screen when the room was already current.
  app_.gotoScreen(screen::kStanza);
  rooms.fcmdUltimaPartita();
}

bool AppTableGameHost::interCaricato() const { return app_.interstitial() && app_.interstitial()->isLoaded(); }
void AppTableGameHost::caricaInter() { app_.caricaInter(); }
void AppTableGameHost::mostraInter() {
  // A full-screen advert over a room about to start would hide the start from the host and the
  // countdown or the table from the guests: it waits, loaded, for a later game's end.
  if (!app_.rooms().siPuoCoprire()) {
    app_.console("interstitial rinviato: la stanza sta per iniziare");
    return;
  }
  app_.mostraInter();
}

void TableEntry::entra(const rooms::TableStart& start) {
  // The values are matched by position, so their order must follow the fields of Partenza.
  gioco_.entra(game::Partenza{start.stanza, start.idPartita, start.ord, start.host});
}

}  // namespace tarvola
