#include "tools/tarvola-sim/sim_world.h"

#include "headless/app_controls.h"

namespace tarvola::sim {

bool SimClient::tap(std::string_view path) { return testing::tapControl(app(), path); }

bool SimClient::shows(std::string_view path) { return testing::showsControl(app(), path); }

std::string SimClient::msgBoxText() { return testing::messageBoxText(app()); }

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
