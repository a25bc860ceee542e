#pragma once
// TestWorld: whole Apps, headless, against one in-memory database on one manual clock.
//
//   TestWorld world;
//   auto& anna = world.addClient("anna");     // started and signed in, on the main menu
//   anna.tap("cmdRegole");
//   world.advance(500);
//   EXPECT_EQ(anna.screen(), screen::kRegole);
//
// Each client has its own loop, database connection, local store, headless back-end, silent
// audio, recording haptics, house adverts and HTTP fake (platform/http_fake.h). Its App runs the
// real accounts (over that fake, with the cheapest password hash): a
// logged-in client is registered in the database before its start, so its main menu loads a real
// profile; a client that is not logged in registers or logs in on the screens. advance() runs the due work of every client in
// global time order. Taps go through the stage's hit test, so a hidden or covered control cannot
// be tapped.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "assets/house_ads.h"
#include "platform/http_fake.h"
#include "platform/memory_database.h"

namespace tarvola::testing {

class TestClient;

// The device credentials of the bots one player's app seats, by place: what the app keeps beside
// its own credential, so a later run of it signs the same bots in.
using BotCredentials = std::map<std::string, std::string>;

struct ClientOptions {
  // Logged in: the local store holds the user name, so the start-up reaches the main menu.
  bool loggedIn = true;
  // Run the start-up and wait for the anonymous sign-in (false: the test calls app.start()).
  bool start = true;
  DeviceFacts device;
  AppSettings settings;
  // Keys written into the local store before the start.
  nlohmann::json store = nlohmann::json::object();
  // Another back-end (the screenshot tests' SDL one); the client's headless one otherwise.
  DisplayBackend* backend = nullptr;
  // A logged-in client's user is registered (with `password`) before the start unless its record
  // exists, and its device is logged in as the user; false: the store names a user the database
  // does not know.
  bool registered = true;
  std::string password = "Segreto1";
  // Sign in as this device (an earlier client's db->identity().device, as a restarted app
  // presents its stored credential) instead of a new one; the registration above is skipped.
  std::string signInDevice;
};

class TestClient {
 public:
  // device: the device id of an earlier run whose credential this run signs in with ("" new).
  // bots: where this player's app keeps its bots' credentials (nullptr: it seats no bots).
  TestClient(ManualClock& clock, MemoryDatabase& database, const std::string& name,
             const ClientOptions& options, const std::string& device = "", BotCredentials* bots = nullptr);
  ~TestClient();

  // Taps the control at path (App::find) as a finger would; false when it is missing, hidden or
  // covered.
  bool tap(std::string_view path);
  // Focuses the text field at path and types text into it (restriction and limits apply).
  bool type(std::string_view path, std::string_view text);
  DisplayObject* find(std::string_view path) const { return app->find(path); }
  TextField* field(std::string_view path) const { return dynamic_cast<TextField*>(find(path)); }
  // Shown on screen: found, and visible up to the root.
  bool shows(std::string_view path) const;
  int screen() const { return app->Screen; }
  // The Back key; true when the app consumed it.
  bool back() { return app->stage.keyDown(Key::Back); }
  // The text of the message box when it shows, "" otherwise.
  std::string msgBoxText() const;
  // A finger: down at p, moves by (0, dy) in steps, release (each step 10 ms apart on the clock).
  void drag(Point from, double dy, int steps = 5);

  std::string name;
  ManualClock& clock;
  EventLoop loop;
  std::unique_ptr<MemoryConnection> db;
  MemoryLocalStore store;
  HeadlessBackend headless;
  SilentAudio audio;
  RecordingHaptics haptics;
  HouseAds ads;
  FakeHttp http;                            // tempo.php and the bandwidth test: scripted per URL
  std::unique_ptr<App> app;
};

class TestWorld {
 public:
  TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  // A client named name (its user name when logged in, lower case); registered, started and
  // signed in as the options say.
  TestClient& addClient(const std::string& name, const ClientOptions& options = {});
  // Ends a client for good, as when its phone kills the app: its App and its connection go (the
  // service performs the connection's on-disconnect writes) and it never runs again. The client
  // reference and everything that pointed into its App are invalid afterwards.
  void remove(TestClient& client);
  // Watches path as the service holds it: handler receives every value path takes, in the order
  // the service applies the writes, with nothing held back by the access rules (an operator's
  // connection on the world's own loop, which advance() runs with the clients').
  void watch(std::string_view path, std::function<void(const Json&)> handler);
  // Moves the clock forward ms, running every client's due work in time order.
  void advance(int64_t ms);
  std::vector<EventLoop*> loops() const;

  ManualClock clock;
  // Under tarvola-db's built-in access rules, as the game meets them against the real service.
  MemoryDatabase database;
  std::vector<std::unique_ptr<TestClient>> clients;
  // Each player's bots' credentials, kept across runs of the player's app (by player name).
  std::map<std::string, BotCredentials> botCredentials;

 private:
  mutable EventLoop watchLoop_{clock};  // loops() hands it to advanceLoops
  std::unique_ptr<MemoryConnection> watcher_;
};

}  // namespace tarvola::testing
