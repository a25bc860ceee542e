#include "tools/tarvola-sim/sim_world.h"

#include "app/screens/table_screen.h"
#include "ui/find.h"

namespace tarvola::sim {

bool SimClient::tap(std::string_view path) { return app().stage.tapObject(find(path)); }

bool SimClient::shows(std::string_view path) {
  const DisplayObject* o = find(path);
  return o && o->effectivelyVisible();
}

std::string SimClient::msgBoxText() {
  if (!ui::isShown(&app().ui.messageBox.clip())) return "";
  auto* text = dynamic_cast<TextField*>(app().ui.messageBox.clip().getChildByName("txt"));
  return text ? text->text() : "";
}

table::TableWidgets* SimBotHost::widgets() {
  auto* s = dynamic_cast<TableScreen*>(c_.app().currentScreen());
  return s ? &s->widgets() : nullptr;
}

game::TableGame* SimBotHost::tavolo() { return widgets() ? &c_.app().tavolo.gioco() : nullptr; }

namespace {
bool impossible(std::string& error, const char* what) {
  error = std::string(what) + " is not possible in this world";
  return false;
}
}  // namespace

bool SimWorld::watch(const std::string&, std::function<void(const Json&)>, std::string& error) {
  return impossible(error, "watching the database");
}
bool SimWorld::dropConnection(SimClient&, std::string& error) { return impossible(error, "dropping a connection"); }
bool SimWorld::kill(SimClient&, std::string& error) { return impossible(error, "killing a client"); }
bool SimWorld::setSlow(SimClient&, int64_t, std::string& error) { return impossible(error, "slowing a client"); }
bool SimWorld::restartService(std::string& error) {
  return impossible(error, "restarting the service (no service of the simulator's own)");
}

}  // namespace tarvola::sim
