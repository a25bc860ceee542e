#pragma once
// One player's app over the network, as the program builds it: a RemoteDatabase whose device
// credential lives in the player's folder, real HTTP to the service's web side, the real accounts.
// For the tests that run whole Apps against a real tarvola-db on loopback, and for tarvola-sim's
// tables on real connections.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "assets/house_ads.h"
#include "headless/app_controls.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/haptics.h"
#include "platform/http_beast.h"
#include "platform/local_store.h"
#include "platform/remote_database.h"
#include "ui/find.h"

namespace tarvola::testing {

// What the App talks to in place of the RemoteDatabase itself (a layer over it), or nullptr.
using DatabaseLayer = std::function<std::unique_ptr<Database>(RemoteDatabase&, EventLoop&)>;

struct ServicePlayer {
  // settings: the App's, but for the web server (the service's own web side).
  ServicePlayer(SystemClock& clock, uint16_t port, const std::string& folder, MemoryLocalStore& savedStore,
                AppSettings settings = {})
      : ServicePlayer(clock, "127.0.0.1", port, folder, savedStore, nullptr, std::move(settings)) {}
  ServicePlayer(SystemClock& clock, const std::string& host, uint16_t port, const std::string& folder,
                MemoryLocalStore& savedStore, const DatabaseLayer& layer = nullptr, AppSettings settings = {})
      : loop(clock), store(savedStore), http(loop), ads(loop) {
    RemoteDatabaseOptions options;
    options.url = "ws://" + host + ":" + std::to_string(port) + "/";
    options.credentialFile = folder + "/device.cred";
    options.backoffMinMs = 20;
    options.backoffMaxMs = 200;
    db = std::make_unique<RemoteDatabase>(loop, options);
    if (layer) appDb = layer(*db, loop);
    settings.webServer = "http://" + host + ":" + std::to_string(port);
    Services services{loop, appDb ? *appDb : *db, store, headless, audio, haptics, ads, DeviceFacts{},
                      settings, nullptr, nullptr, &http, account::PasswordHashCost::minimum()};
    // The bots this player seats connect to the same service, each with its place's credential
    // file beside the player's own.
    services.botConnection = [options, folder](EventLoop& l, const std::string& place) -> std::unique_ptr<Database> {
      RemoteDatabaseOptions o = options;
      o.credentialFile = folder + "/" + place + "-device.cred";
      return std::make_unique<RemoteDatabase>(l, o);
    };
    app = std::make_unique<App>(std::move(services));
    ads.attach(&app->stage);
    app->start();
  }
  ~ServicePlayer() {
    app.reset();
    appDb.reset();
    db.reset();
  }

  TextField* field(std::string_view name) const { return dynamic_cast<TextField*>(app->find(name)); }
  bool type(std::string_view name, std::string_view text) {
    TextField* f = field(name);
    if (!f || !ui::isShown(f)) return false;
    app->stage.setFocus(f);
    app->stage.typeText(text);
    return true;
  }
  bool tap(std::string_view name) { return tapControl(*app, name); }
  std::string message() const { return messageBoxText(*app); }
  bool profileLoaded() { return app->accounts().profile.loaded(); }

  EventLoop loop;
  MemoryLocalStore& store;
  std::unique_ptr<RemoteDatabase> db;
  std::unique_ptr<Database> appDb;  // the layer the App talks to, when there is one
  HeadlessBackend headless;
  SilentAudio audio;
  RecordingHaptics haptics;
  BeastHttp http;
  HouseAds ads;
  std::unique_ptr<App> app;
};

using ServicePlayers = std::vector<std::unique_ptr<ServicePlayer>>;

// Runs every player's loop until pred holds, bounded in real time (the service answers over real
// sockets): false when the limit passed first.
inline bool pumpUntil(const ServicePlayers& players, const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    int ran = 0;
    for (auto& p : players) ran += p->loop.runReady();
    if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs every player's loop for time of real time.
inline void pumpFor(const ServicePlayers& players, std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  pumpUntil(players, [&] { return std::chrono::steady_clock::now() >= until; }, time + std::chrono::seconds(1));
}

}  // namespace tarvola::testing
