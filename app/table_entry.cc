#include "app/table_entry.h"

#include "app/app.h"
#include "app/screens/table_screen.h"

namespace tarvola {

Database& AppTableGameHost::database() { return app_.db; }
EventLoop& AppTableGameHost::loop() { return app_.loop; }
TweenEngine& AppTableGameHost::tweens() { return app_.tweens; }
double AppTableGameHost::random() { return app_.services.random(); }
std::string AppTableGameHost::utente() const { return app_.utente; }
bool AppTableGameHost::modoTest() const { return app_._test; }

void AppTableGameHost::vaiAlTavolo(int n) {
  if (app_.Screen != screen::tavoloPer(n)) app_.gotoScreen(screen::tavoloPer(n));
}

table::TableWidgets* AppTableGameHost::widgets() {
  auto* s = dynamic_cast<TableScreen*>(app_.currentScreen());
  return s ? &s->widgets() : nullptr;
}

DisplayObject* AppTableGameHost::control(std::string_view name) const {
  if (!dynamic_cast<TableScreen*>(app_.currentScreen())) return nullptr;
  return app_.find(name);
}

void AppTableGameHost::setStato(const std::string& text) {
  if (auto* f = dynamic_cast<TextField*>(control("lblStato"))) f->setText(text);
}

void AppTableGameHost::msgBox(const std::string& text) { app_.msgBox(text); }
void AppTableGameHost::console(std::string_view line) { app_.console(line); }

void TableEntry::entra(const rooms::TableStart& start) {
  gioco_.entra(game::Partenza{start.stanza, start.idPartita, start.ord, start.host});
}

}  // namespace tarvola
