#pragma once
// Everything an App is made from, handed in by its creator (the program's main, the test world,
// the benchmark): the platform services it talks to, the facts of the device it believes it runs
// on, and the settings that live outside the data. The App owns none of the referenced services;
// they must outlive it.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "account/password_hash.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/database.h"
#include "platform/display/backend.h"
#include "platform/event_loop.h"
#include "platform/haptics.h"
#include "platform/http.h"
#include "platform/local_store.h"

namespace tarvola {

// The device the app runs on, as the platform reports it (or as --device makes it believe).
struct DeviceFacts {
  ScreenSize screen;                // pixels and density
  std::string osName = "Linux";     // the operating system's name ("iPad OS" makes a tablet)
  bool ios = false;                 // the platform is iOS (false on the desktop: it behaves as Android)
};

// One developer test account of the login screen's hidden buttons.
struct TestAccount {
  std::string utente;
  std::string password;
};

// Settings outside the data; none is built into the code.
struct AppSettings {
  // Ad units, one per platform and kind.
  std::string adUnitInterAndroid;
  std::string adUnitInterIos;
  std::string adUnitPremioAndroid;
  std::string adUnitPremioIos;
  std::array<TestAccount, 4> testAccounts;     // cmdTest0 .. cmdTest3
  std::string webServer;                       // base address of tempo.php and the test files
  std::vector<std::string> bandwidthTestFiles; // the download-speed test's files
  // The database service's address as the player gave it or the game started it (ws://HOST:PORT),
  // named when it cannot be reached; "" on the in-memory fallback.
  std::string serviceAddress;
  // This App plays for a bot that a room's host seated (app/bot_apps.h): its registration marks
  // the account as a bot's, and its results never enter the rankings.
  bool bot = false;
  // A seated bot's pause before it acts (a person's pace), drawn per bot in this range.
  int botPensaMinMs = 800;
  int botPensaMaxMs = 2500;
};

struct Services {
  EventLoop& loop;
  Database& database;
  LocalStore& store;
  DisplayBackend& display;
  Audio& audio;
  Haptics& haptics;
  Ads& ads;
  DeviceFacts device;
  AppSettings settings;
  std::function<double()> random;                      // uniform in [0, 1); default: seeded
  std::function<void(std::string_view)> consoleSink;   // every console line also goes here
  // The web server's HTTP (tempo.php, the bandwidth test); nullptr: every request fails.
  Http* http = nullptr;
  // The cost of the password hash a registration writes (tests pass the minimum).
  account::PasswordHashCost passwordHashCost = account::PasswordHashCost::interactive();
  // Closes the game as closing its window does (the main menu's "VUOI CHIUDERE?"); unset: nothing
  // to close (tests read App::quitAsked).
  std::function<void()> quit = {};
  // Lines the player must read without --verbose (the service cannot be reached): the program
  // prints them on standard error.
  std::function<void(std::string_view)> noticeSink = {};
  // Opens a connection for a bot that the host seats in its room, to the service this App plays on,
  // on loop; `credenziale` names the bot's place, whose device credential the connection presents
  // (and keeps) as this App's connection does its own. Unset: this App seats no bots.
  std::function<std::unique_ptr<Database>(EventLoop& loop, const std::string& credenziale)> botConnection = {};
};

}  // namespace tarvola
