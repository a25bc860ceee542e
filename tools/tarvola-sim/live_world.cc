#include "tools/tarvola-sim/live_world.h"

#include <stdlib.h>
#include <cstdlib>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/screen_numbers.h"
#include "headless/service_player.h"
#include "net/websocket_url.h"
#include "platform/process_usage.h"
#include "tools/tarvola-sim/delayed_database.h"

namespace tarvola::sim {

class LiveWorld::Client final : public SimClient {
 public:
  Client(LiveWorld& world, const std::string& name) : name_(name) {
    const std::string folder = world.folder_ + "/" + name;
    std::filesystem::create_directories(folder);
    player_ = std::make_unique<testing::ServicePlayer>(
        world.clock_, world.host_, world.port_, folder, store_,
        [this, &world](RemoteDatabase& db, EventLoop& loop) -> std::unique_ptr<Database> {
          auto layer = std::make_unique<DelayedDatabase>(db, loop);
          layer->setConsoleObserver([&world](std::string_view line) { ++world.errors_[std::string(line)]; });
          layer_ = layer.get();
          return layer;
        });
  }

  const std::string& name() const override { return name_; }
  App& app() override { return *player_->app; }
  EventLoop& loop() override { return player_->loop; }
  Database& db() override { return *player_->appDb; }

  bool living() const { return player_ != nullptr; }
  RemoteDatabase& connection() { return *player_->db; }
  DelayedDatabase& layer() { return *layer_; }
  testing::ServicePlayer& player() { return *player_; }
  int runReady() { return player_ ? player_->loop.runReady() : 0; }
  void destroy() {
    player_.reset();
    layer_ = nullptr;
  }

  // Registration on the screens: the login screen, then the registration form, then the main menu.
  enum class Step { Login, Form, Done };
  Step step = Step::Login;

 private:
  std::string name_;
  MemoryLocalStore store_;
  DelayedDatabase* layer_ = nullptr;
  std::unique_ptr<testing::ServicePlayer> player_;
};

namespace {

// Letters from a number, for the user names of one run on a shared service.
std::string lettere(uint64_t n, int quante) {
  std::string s;
  for (int i = 0; i < quante; ++i, n /= 26) s += static_cast<char>('a' + n % 26);
  return s;
}

}  // namespace

std::unique_ptr<LiveWorld> LiveWorld::open(const SimOptions& options, std::string& error) {
  std::unique_ptr<LiveWorld> w(new LiveWorld());
  if (options.server == "start") {
    w->service_ = OwnedService::start(options.serviceProgram, error);
    if (!w->service_) return nullptr;
    w->host_ = "127.0.0.1";
    w->port_ = w->service_->port();
  } else {
    const std::optional<net::WebSocketUrl> url = net::parseWebSocketUrl(options.server, &error);
    if (!url) return nullptr;
    w->host_ = url->host;
    w->port_ = static_cast<uint16_t>(std::stoi(url->port));
    // Several simulators may share the service at once: this run's names are its own.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    w->prefix_ = lettere(static_cast<uint64_t>(ms.count()) * 7919u + static_cast<uint64_t>(::getpid()), 6);
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvola-sim-players-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    error = "cannot make a temporary folder for the players";
    return nullptr;
  }
  w->folder_ = pattern;
  return w;
}

LiveWorld::~LiveWorld() {
  clients_.clear();
  watcher_.reset();
  service_.reset();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

bool LiveWorld::pumpUntil(const std::function<bool()>& pred, int64_t limitMs) {
  const int64_t until = clock_.uptimeMs() + limitMs;
  while (!pred()) {
    if (clock_.uptimeMs() >= until) return false;
    int ran = watcher_ ? watcher_->loop.runReady() : 0;
    for (auto& c : clients_) ran += c->runReady();
    if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void LiveWorld::advance(int64_t ms) {
  const int64_t until = clock_.uptimeMs() + ms;
  pumpUntil([&] { return clock_.uptimeMs() >= until; }, ms + 1);
}

std::vector<SimClient*> LiveWorld::addPlayers(const std::vector<std::string>& names, std::string& error) {
  const int64_t inizio = clock_.uptimeMs();
  const size_t first = clients_.size();
  for (const std::string& name : names) clients_.push_back(std::make_unique<Client>(*this, prefix_ + name));
  std::vector<Client*> nuovi;
  for (size_t i = first; i < clients_.size(); ++i) nuovi.push_back(clients_[i].get());
  // Every new player registers at once, on the screens; the service checks the passwords on its
  // own threads.
  Client* respinto = nullptr;
  auto avanza = [&] {
    bool tutti = true;
    for (Client* c : nuovi) {
      testing::ServicePlayer& p = c->player();
      if (c->step == Client::Step::Login && c->screen() == screen::kLogin) {
        if (p.tap("cmdRegistrazione") && p.type("txtUtente", c->name()) && p.type("txtPassword", "Segreto1") &&
            p.type("txtMail", c->name() + "@posta.it") && p.tap("cmdRegistrati")) {
          c->step = Client::Step::Form;
        }
      } else if (c->step == Client::Step::Form) {
        if (c->screen() == screen::kMainMenu && p.profileLoaded()) {
          p.app->activateListener();
          c->step = Client::Step::Done;
        } else if (!p.message().empty() && !respinto) {
          respinto = c;
        }
      }
      tutti = tutti && c->step == Client::Step::Done;
    }
    return tutti || respinto;
  };
  const int64_t limite = 30000 + 100 * static_cast<int64_t>(names.size());
  if (!pumpUntil(avanza, limite) || respinto) {
    for (Client* c : nuovi) {
      if (c == respinto || c->step != Client::Step::Done) {
        error = c->name() + " did not register" + (c == respinto ? ": \"" + c->player().message() + "\"" : " in time");
        break;
      }
    }
    return {};
  }
  // The figures of play start here, after the registrations. The line tells a benchmark that
  // watches the service from outside when to start its own count.
  std::fprintf(stderr, "tarvola-sim: %zu players registered in %.1f s, playing\n", nuovi.size(),
               (clock_.uptimeMs() - inizio) / 1000.0);
  playStartMs_ = clock_.uptimeMs();
  playStartCpu_ = service_ && service_->pid() > 0 ? cpuSeconds(service_->pid()) : -1;
  return {nuovi.begin(), nuovi.end()};
}

LiveWorld::Client* LiveWorld::anyLiving() {
  for (auto& c : clients_) {
    if (c->living()) return c.get();
  }
  return nullptr;
}

Json LiveWorld::read(const std::string& path) {
  Client* c = anyLiving();
  if (!c) return nullptr;
  std::optional<Json> value;
  // Through the connection itself, not the App's (maybe slow) view of it.
  c->connection().get(path, [&value](const Snapshot& s) { value = s.exists() ? s.toJson() : Json(nullptr); });
  if (!pumpUntil([&] { return value.has_value(); }, 20000)) {
    ++errors_["a read of " + path + " had no answer in 20 s"];
    return nullptr;
  }
  return *value;
}

void LiveWorld::setCoins(SimClient& c, int coins) {
  // A user's record is the user's own to write.
  auto& client = static_cast<Client&>(c);
  client.connection().set("users/" + c.name() + "/mnt", coins);
  pumpUntil([&] { return client.connection().outstandingRequests() == 0; }, 20000);
}

bool LiveWorld::quiet(const std::vector<SimClient*>& clients) {
  for (SimClient* c : clients) {
    auto* client = static_cast<Client*>(c);
    if (client->living() && client->connection().outstandingRequests() > 0) return false;
  }
  return true;
}

bool LiveWorld::dropConnection(SimClient& c, std::string& error) {
  auto& client = static_cast<Client&>(c);
  if (!client.living()) {
    error = c.name() + " is gone";
    return false;
  }
  client.connection().dropConnection();
  return true;
}

bool LiveWorld::kill(SimClient& c, std::string& error) {
  auto& client = static_cast<Client&>(c);
  if (!client.living()) {
    error = c.name() + " is gone already";
    return false;
  }
  client.destroy();
  return true;
}

bool LiveWorld::setSlow(SimClient& c, int64_t ms, std::string& error) {
  auto& client = static_cast<Client&>(c);
  if (!client.living()) {
    error = c.name() + " is gone";
    return false;
  }
  client.layer().setDelayMs(ms);
  return true;
}

bool LiveWorld::restartService(std::string& error) {
  if (!service_) {
    error = "the service is not the simulator's own (--server start restarts one)";
    return false;
  }
  return service_->restart(error);
}

bool LiveWorld::watch(const std::string& path, std::function<void(const Json&)> handler, std::string& error) {
  if (!watcher_) {
    const char* key = std::getenv("TARVOLA_OPERATOR_KEY");
    const std::string credential = service_ ? service_->operatorCredential() : key ? key : "";
    if (credential.empty()) {
      error = "watching the rooms of a service at an address needs its operator credential in TARVOLA_OPERATOR_KEY";
      return false;
    }
    auto w = std::make_unique<Watcher>(clock_);
    RemoteDatabaseOptions options;
    options.url = "ws://" + host_ + ":" + std::to_string(port_) + "/";
    options.operatorCredential = credential;
    options.clientName = "tarvola-sim";
    options.backoffMinMs = 20;
    options.backoffMaxMs = 200;
    w->db = std::make_unique<RemoteDatabase>(w->loop, options);
    w->db->setConsoleSink([this](std::string_view line) { ++errors_["watch: " + std::string(line)]; });
    bool signedIn = false;
    w->db->signInAnonymously([&signedIn](bool ok) { signedIn = ok; });
    watcher_ = std::move(w);
    if (!pumpUntil([&] { return signedIn && watcher_->db->isConnected(); }, 20000)) {
      error = "the watch of the rooms could not sign in";
      watcher_.reset();
      return false;
    }
  }
  watcher_->db->subscribe(path, [handler = std::move(handler)](const Snapshot& s) {
    handler(s.exists() ? s.toJson() : Json(nullptr));
  });
  return true;
}

void LiveWorld::addFigures(SimReport& report) const {
  if (service_ && service_->pid() > 0) {
    report.serviceRssBytes = residentBytes(service_->pid());
    const double cpu = cpuSeconds(service_->pid());
    const double seconds = (clock_.uptimeMs() - playStartMs_) / 1000.0;
    if (cpu >= 0 && playStartCpu_ >= 0 && cpu >= playStartCpu_ && seconds > 0) {
      report.serviceCpuPercent = 100 * (cpu - playStartCpu_) / seconds;
    }
  }
  for (const auto& [line, count] : errors_) {
    report.problems.push_back(line + (count > 1 ? " (x" + std::to_string(count) + ")" : ""));
  }
}

}  // namespace tarvola::sim
