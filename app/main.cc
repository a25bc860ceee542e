// tarvola: the game client.
//
//   tarvola                                  the window, on the embedded default (its own tarvola-db
//                                            on 127.0.0.1:7420, for this machine only)
//   tarvola --host                           the same, open to the local network: others join with
//                                            --server ws://ADDRESS:PORT (the addresses are printed)
//   --listen ADDRESS                         the embedded service on that one address
//   --port PORT                              the embedded service's port (default 7420; 0: any free)
//   tarvola --server ws://HOST:PORT          the window, on a running tarvola-db (its web side,
//                                            http://HOST:PORT, serves tempo.php and /speed/)
//   tarvola --screenshot FILE --screen N     renders screen N offscreen into a PNG and exits
//   tarvola --headless MS                    runs the app without a window for MS ms and exits
//   --exit-on-screen N                       with --headless: exits as soon as screen N shows
//   --device WxH@DPI[:android|ios|NAME]      the phone or tablet the app believes it runs on
//   --data DIR                               where the local store, the device credentials
//                                            (device.cred, one per --server address) and the
//                                            embedded data live
//   --verbose                                console lines on standard error
//
// Exit status: 0 closed, 1 a failure (said on standard error), 2 a bad command line (with the
// usage), 3 no display to open the window on, 4 the data folder is taken and this copy cannot join
// the copy that holds it (app/data_folder_claim.h).
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "account/database_account_backend.h"
#include "app/app.h"
#include "app/data_folder_claim.h"
#include "app/device.h"
#include "app/host_addresses.h"
#include "app/local_service.h"
#include "app/memory_fallback_database.h"
#include "app/screen_view.h"
#include "assets/house_ads.h"
#include "assets/sounds.h"
#include "net/websocket_url.h"
#include "platform/clock.h"
#include "platform/http_beast.h"
#include "platform/http_fake.h"
#include "platform/remote_database.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_frame_loop.h"

using namespace tarvola;

namespace {

constexpr int kExitNoDisplay = 3;
constexpr int kExitDataFolderTaken = 4;

struct Options {
  std::string server;
  LocalService::Options service;
  bool serviceGiven = false;  // --host, --listen or --port
  std::string screenshot;
  std::optional<int> screen;
  std::optional<DeviceFacts> device;
  std::string data;
  std::optional<int64_t> headlessMs;
  std::optional<int> exitOnScreen;
  bool verbose = false;
};

int usage(const std::string& why) {
  std::cerr << "tarvola: " << why << "\n"
            << "usage: tarvola [--host | --listen ADDRESS] [--port PORT] [--server ws://HOST:PORT]\n"
            << "               [--device WxH@DPI[:android|ios]] [--data DIR]\n"
            << "               [--screenshot FILE --screen N] [--headless MS [--exit-on-screen N]] [--verbose]\n";
  return 2;
}

bool parseInt(const std::string& s, int64_t& out) {
  try {
    size_t used = 0;
    out = std::stoll(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// ws://HOST:PORT[/...] -> http://HOST:PORT; "" for anything else.
std::string webServerOf(const std::string& databaseUrl) {
  const std::optional<net::WebSocketUrl> url = net::parseWebSocketUrl(databaseUrl);
  return url ? "http://" + url->hostPort() : "";
}

std::optional<Options> parse(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--server") {
      if (!value(o.server)) return std::nullopt;
    } else if (arg == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (arg == "--screen") {
      int64_t n = 0;
      if (!value(v) || !parseInt(v, n) || !screen::isValid(int(n)) ) {
        if (error.empty()) error = "--screen takes a screen number (1-9, 11, 12, 14-20)";
        return std::nullopt;
      }
      o.screen = int(n);
    } else if (arg == "--device") {
      if (!value(v)) return std::nullopt;
      std::string why;
      o.device = parseDevice(v, &why);
      if (!o.device) {
        error = "--device " + v + ": " + why;
        return std::nullopt;
      }
    } else if (arg == "--data") {
      if (!value(o.data)) return std::nullopt;
    } else if (arg == "--headless") {
      int64_t ms = 0;
      if (!value(v) || !parseInt(v, ms) || ms < 0) {
        if (error.empty()) error = "--headless takes a duration in milliseconds";
        return std::nullopt;
      }
      o.headlessMs = ms;
    } else if (arg == "--exit-on-screen") {
      int64_t n = 0;
      if (!value(v) || !parseInt(v, n) || !screen::isValid(int(n))) {
        if (error.empty()) error = "--exit-on-screen takes a screen number (1-9, 11, 12, 14-20)";
        return std::nullopt;
      }
      o.exitOnScreen = int(n);
    } else if (arg == "--host") {
      o.service.host = "0.0.0.0";
      o.serviceGiven = true;
    } else if (arg == "--listen") {
      if (!value(v)) return std::nullopt;
      in6_addr parsed;
      if (::inet_pton(AF_INET, v.c_str(), &parsed) != 1 && ::inet_pton(AF_INET6, v.c_str(), &parsed) != 1) {
        error = "--listen " + v + ": takes a numeric address of this machine, e.g. 192.168.1.20";
        return std::nullopt;
      }
      o.service.host = v;
      o.serviceGiven = true;
    } else if (arg == "--port") {
      int64_t port = 0;
      if (!value(v) || !parseInt(v, port) || port < 0 || port > 65535) {
        if (error.empty()) error = "--port " + v + ": takes a port 1 to 65535 (0: any free port)";
        return std::nullopt;
      }
      o.service.port = int(port);
      o.serviceGiven = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else {
      error = "unknown argument " + arg;
      return std::nullopt;
    }
  }
  if (o.exitOnScreen && !o.headlessMs) {
    error = "--exit-on-screen goes with --headless";
    return std::nullopt;
  }
  if (!o.screenshot.empty() != o.screen.has_value()) {
    error = "--screenshot and --screen go together";
    return std::nullopt;
  }
  if (!o.server.empty() && o.serviceGiven) {
    error = "--host, --listen and --port are for the game's own service; with --server it plays on another";
    return std::nullopt;
  }
  if (!o.server.empty()) {
    // The service speaks at its root: a path would reach nothing, so it is refused as a typo.
    std::string why;
    const std::optional<net::WebSocketUrl> url = net::parseWebSocketUrl(o.server, &why);
    if (url && url->target != "/") why = "takes no path (" + url->target + ")";
    if (!url || url->target != "/") {
      error = "--server " + o.server + ": " + why + "; it takes ws://HOST:PORT, e.g. ws://192.168.1.20:7420";
      return std::nullopt;
    }
  }
  return o;
}

AppSettings defaultSettings(const std::string& webServer, const std::string& serviceAddress = "") {
  AppSettings s;
  s.serviceAddress = serviceAddress;
  s.adUnitInterAndroid = "house/interstitial/android";
  s.adUnitInterIos = "house/interstitial/ios";
  s.adUnitPremioAndroid = "house/rewarded/android";
  s.adUnitPremioIos = "house/rewarded/ios";
  s.webServer = webServer;
  return s;
}

std::filesystem::path dataFolderOf(const Options& o) {
  return o.data.empty() ? defaultDataFolder() : std::filesystem::path(o.data);
}

// The device credential, and with it the device's login, belongs to one service: the embedded
// one keeps "device.cred", every --server address a file of its own, so that playing on another
// service does not throw away the login on this one.
std::string credentialFileName(const std::string& server) {
  if (server.empty()) return "device.cred";
  std::string name = "device-";
  for (char ch : server) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name + ".cred";
}

// Tells the player where the embedded service listens and what others type to join it.
void announceService(const LocalService& service) {
  std::string host = service.listenHost();
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const std::vector<std::string> others = joinAddresses(host, service.port(), machineAddresses());
  const bool open = host == "0.0.0.0" || host == "::";
  if (!open && others.empty()) {
    std::cerr << "tarvola: database service on " << service.url()
              << ", for this machine only (tarvola --host opens it to the local network)\n";
    return;
  }
  std::cerr << "tarvola: database service on " << service.listenHost() << ":" << service.port()
            << (open ? ", open to the local network" : "") << "\n";
  if (others.empty()) {
    std::cerr << "tarvola: this machine has no network address but loopback: nobody else can join yet\n";
    return;
  }
  std::cerr << "tarvola: other players join with:\n";
  for (const std::string& url : others) std::cerr << "  scripts/play --server " << url << "\n";
}

// The database of this run: a RemoteDatabase on --server, the embedded default otherwise (the
// in-memory fallback when its service cannot start), or the service of the first copy of the game
// on this data folder; and the web server the accounts use (tempo.php, /speed/), the database
// service's own web side.
class ClientDatabase {
 public:
  // claim: this copy's data folder (nothing kept when it is null: a headless run without --data).
  ClientDatabase(EventLoop& loop, const Options& o, const DataFolderClaim* claim) {
    const std::filesystem::path dataFolder = claim ? claim->folder : std::filesystem::path();
    std::string url = o.server;
    if (url.empty() && claim && !claim->firstCopyService.empty()) {
      url = claim->firstCopyService;
      std::cerr << "tarvola: another copy of the game plays on this data folder; this one joins its service " << url
                << " as a player of its own (its data in " << dataFolder.string() << ")\n";
    } else if (url.empty() && !dataFolder.empty()) {
      // The embedded default: our own service, data in the data folder.
      std::string note, error;
      localService_ = LocalService::start(dataFolder, o.service, &note, &error);
      if (localService_) {
        url = localService_->url();
        // A second copy on this data folder reads here which service to join (noted before the
        // service is announced, so that whoever reads the announcement finds the note).
        if (claim->lock) claim->lock->writeNote(dataFolderNote(long(::getpid()), url));
        if (!note.empty()) std::cerr << "tarvola: " << note << "\n";
        announceService(*localService_);
      } else {
        std::cerr << "tarvola: " << error << "; playing on an in-memory database that keeps nothing\n";
      }
    }
    if (!url.empty()) {
      RemoteDatabaseOptions ro;
      ro.url = url;
      if (!dataFolder.empty()) {
        // The embedded service keeps "device.cred"; a joined or named service a file of its own.
        ro.credentialFile = (dataFolder / credentialFileName(localService_ ? std::string() : url)).string();
      }
      remoteOptions_ = ro;
      remote_ = std::make_unique<RemoteDatabase>(loop, ro);
      webServer_ = webServerOf(url);
      serviceAddress_ = url;
    } else {
      // Nobody else reaches the fallback, and it has no web side: webServer_ stays "".
      fallback_ = std::make_unique<MemoryFallbackDatabase>(loop);
    }
  }
  // The address of the service played on ("" on the in-memory fallback).
  const std::string& serviceAddress() const { return serviceAddress_; }
  Database& connection() { return remote_ ? static_cast<Database&>(*remote_) : fallback_->connection(); }
  // A bot's connection to the same service: its place's device credential is kept beside this
  // client's own, in a file of its own (so its login survives the run); on the fallback, another
  // client of the in-memory tree.
  std::unique_ptr<Database> botConnection(EventLoop& loop, const std::string& place) {
    if (!remote_) return fallback_->connect(loop);
    RemoteDatabaseOptions ro = remoteOptions_;
    if (!ro.credentialFile.empty()) {
      const std::filesystem::path own(ro.credentialFile);
      ro.credentialFile = (own.parent_path() / (place + "-" + own.filename().string())).string();
    }
    return std::make_unique<RemoteDatabase>(loop, ro);
  }
  // Runs the loop until the service has answered everything this client sent (the closing
  // presence code and its disconnect registration among them), the connection is lost, or bound
  // has passed: leaving at once would drop the frames still queued.
  void finishRequests(EventLoop& loop, std::chrono::milliseconds bound) {
    if (!remote_) return;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    loop.runReady();
    while (remote_->isConnected() && remote_->outstandingRequests() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      loop.waitForWork(std::min(left, std::chrono::milliseconds(16)));
      loop.runReady();
    }
  }
  const std::string& webServer() const { return webServer_; }

 private:
  std::string serviceAddress_;
  std::unique_ptr<LocalService> localService_;  // outlives the connection to it
  RemoteDatabaseOptions remoteOptions_;
  std::unique_ptr<RemoteDatabase> remote_;
  std::unique_ptr<MemoryFallbackDatabase> fallback_;
  std::string webServer_;
};

// Renders one screen offscreen on a manual clock: start-up, sign-in, the screen, its animations.
int screenshot(const Options& o) {
  const DeviceFacts device = o.device.value_or(DeviceFacts{});
  SdlBackendOptions bo;
  bo.offscreen = true;
  bo.width = device.screen.width;
  bo.height = device.screen.height;
  bo.device = device.screen;
  SdlBackend backend(bo);
  if (!backend.ok()) {
    std::cerr << "tarvola: " << backend.error() << "\n";
    return 1;
  }
  ManualClock clock;
  EventLoop loop(clock);
  auto db = std::make_unique<MemoryFallbackDatabase>(loop);
  MemoryLocalStore store;
  // The screens past the login show a registered player (the record a registration writes).
  if (*o.screen >= screen::kMainMenu) {
    db->connection().signInAnonymously({});
    account::DatabaseAccountBackend registration(db->connection(), loop, account::PasswordHashCost::minimum());
    registration.registerUser("giocatore", "giocatore", "giocatore@posta.it", [](account::RegisterOutcome) {});
    loop.advance(clock, 0);
    store.set("utente", "giocatore");
  }
  SilentAudio audio;
  NullHaptics haptics;
  HouseAds ads(loop);
  FakeHttp http(loop);  // no network on the manual clock: every request answers 404 at once
  App app(Services{loop, db->connection(), store, backend, audio, haptics, ads, device, defaultSettings(""),
                   nullptr, nullptr, &http, account::PasswordHashCost::minimum()});
  ads.attach(&app.stage);
  app.start();
  loop.advance(clock, 1500);
  app.gotoScreen(*o.screen);
  loop.advance(clock, 1500);
  std::string error;
  if (!backend.renderToPng(app.stage, o.screenshot, &error)) {
    std::cerr << "tarvola: " << error << "\n";
    return 1;
  }
  return 0;
}

// Runs the app without a window for a while on the real clock, then reports where it got.
int headless(const Options& o) {
  const DeviceFacts device = o.device.value_or(DeviceFacts{});
  SystemClock clock;
  EventLoop loop(clock);
  // With --data the run keeps its store and data there; without, nothing is written.
  std::optional<DataFolderClaim> claim;
  if (!o.data.empty()) {
    claim = claimDataFolder(o.data);
    if (!claim->lock) {
      std::cerr << "tarvola: " << claim->refusal << "\n";
      return kExitDataFolderTaken;
    }
  }
  const std::filesystem::path data = claim ? claim->folder : std::filesystem::path();
  ClientDatabase db(loop, o, claim ? &*claim : nullptr);
  std::unique_ptr<LocalStore> store;
  if (data.empty()) {
    store = std::make_unique<MemoryLocalStore>();
  } else {
    store = std::make_unique<FileLocalStore>(data, [](const std::string& line) { std::cerr << "tarvola: " << line << "\n"; });
  }
  HeadlessBackend backend(device.screen);
  SilentAudio audio;
  NullHaptics haptics;
  HouseAds ads(loop);
  BeastHttp http(loop);
  auto sink = o.verbose ? std::function<void(std::string_view)>(
                              [](std::string_view l) { std::cerr << l << "\n"; })
                        : nullptr;
  Services services{loop, db.connection(), *store, backend, audio, haptics, ads, device,
                    defaultSettings(db.webServer(), db.serviceAddress()), nullptr, sink, &http,
                    account::PasswordHashCost::interactive()};
  services.noticeSink = [](std::string_view line) { std::cerr << "tarvola: " << line << "\n"; };
  services.botConnection = [&db](EventLoop& l, const std::string& place) { return db.botConnection(l, place); };
  App app(std::move(services));
  app.start();
  const int64_t end = loop.uptimeMs() + *o.headlessMs;
  while (loop.uptimeMs() < end) {
    loop.runReady();
    if (o.exitOnScreen && app.Screen == *o.exitOnScreen) break;
    loop.waitForWork(std::chrono::milliseconds(std::max<int64_t>(1, std::min<int64_t>(16, end - loop.uptimeMs()))));
  }
  loop.runReady();
  app.stage.closing();
  loop.runReady();
  store->flush();
  std::cout << "schermata " << app.Screen << "\n";
  return 0;
}

// The one process-wide value of the program: a signal handler can only reach a global.
volatile std::sig_atomic_t gStopSignal = 0;

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = [](int) { gStopSignal = 1; };
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// The window's size when the game last closed, kept in the data folder (not in the local store,
// which holds the player's own keys only).
constexpr const char* kWindowSizeFile = "window-size";

std::optional<PixelSize> rememberedWindowSize(const std::filesystem::path& folder) {
  std::ifstream in(folder / kWindowSizeFile);
  PixelSize size;
  if (in >> size.width >> size.height && size.width > 0 && size.height > 0) return size;
  return std::nullopt;
}

void rememberWindowSize(const std::filesystem::path& folder, PixelSize size) {
  const std::filesystem::path file = folder / kWindowSizeFile;
  const std::filesystem::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << size.width << " " << size.height << "\n";
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
}

int window(const Options& o) {
  DataFolderClaim claim = claimDataFolder(dataFolderOf(o));
  if (!claim.lock) {
    std::cerr << "tarvola: " << claim.refusal << "\n";
    return kExitDataFolderTaken;
  }
  DeviceFacts device = o.device.value_or(DeviceFacts{});
  SdlBackendOptions bo;
  // The largest window of the design's shape (or the device's) that fits the display, or the
  // player's own size from the last run.
  bo.fitAspect = o.device ? double(device.screen.width) / device.screen.height : Stage::kWidth / Stage::kHeight;
  bo.remembered = rememberedWindowSize(claim.folder);
  if (o.device) bo.device = device.screen;
  SdlBackend backend(bo);
  if (!backend.ok()) {
    std::cerr << "tarvola: " << backend.error() << "\n";
    return backend.error().rfind("no display", 0) == 0 ? kExitNoDisplay : 1;
  }
  if (!o.device) device.screen = backend.screenSize();
  SystemClock clock;
  EventLoop loop(clock);
  ClientDatabase db(loop, o, &claim);
  auto sink = o.verbose ? std::function<void(std::string_view)>(
                              [](std::string_view l) { std::cerr << l << "\n"; })
                        : nullptr;
  FileLocalStore store(claim.folder, [](const std::string& line) { std::cerr << "tarvola: " << line << "\n"; });
  SdlAudio audio([](Sound s) { return synthesizeSound(s); });
  NullHaptics haptics;
  HouseAds ads(loop);
  BeastHttp http(loop);
  Services services{loop, db.connection(), store, backend, audio, haptics, ads, device,
                    defaultSettings(db.webServer(), db.serviceAddress()), nullptr, sink, &http,
                    account::PasswordHashCost::interactive()};
  Stage* stage = nullptr;
  services.quit = [&backend, &stage] {
    if (stage) backend.requestQuit(*stage);
  };
  services.noticeSink = [](std::string_view line) { std::cerr << "tarvola: " << line << "\n"; };
  services.botConnection = [&db](EventLoop& l, const std::string& place) { return db.botConnection(l, place); };
  App app(std::move(services));
  stage = &app.stage;
  ads.attach(&app.stage);
  app.start();
  installStopSignals();
  // Ctrl-C or a SIGTERM in the terminal closes the game as closing its window does.
  SdlFrameLoop frames(backend, loop, app.stage);
  frames.run([] { return gStopSignal != 0; });
  if (gStopSignal) backend.requestQuit(app.stage);
  rememberWindowSize(claim.folder, backend.windowSize());
  db.finishRequests(loop, std::chrono::milliseconds(2000));
  store.flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<Options> o = parse(argc, argv, error);
  if (!o) return usage(error);
  if (!o->screenshot.empty()) return screenshot(*o);
  if (o->headlessMs) return headless(*o);
  return window(*o);
}
