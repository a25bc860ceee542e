#pragma once
// The App of a bot that a room's host seats: a whole App, headless, in the host's process, with a
// connection of its own (made by the host's Services::botConnection), its own in-memory local store,
// silent audio, no haptics and no adverts, and its own event loop, which the host's runs: whatever
// the App leaves scheduled goes with it. Its settings are the host's, marked as a bot's.
#include <memory>
#include <string>

#include "room_bots/room_bots_host.h"

namespace tarvola {

class App;

// A bot App for place `posto` of host's room, started at once; its store holds `utente` when the
// place already has an account. nullptr when the host's Services cannot open a connection for it.
std::unique_ptr<room_bots::BotApp> creaBotApp(App& host, int posto, const std::string& utente);

}  // namespace tarvola
