#include "headless/test_world.h"

#include <random>
#include <stdexcept>

#include "account/database_account_backend.h"
#include "headless/app_controls.h"
#include "headless/service_access_rules.h"
#include "ui/find.h"

namespace tarvola::testing {

namespace {
// Seeding from the name makes a client's random sequence repeatable between runs of the same
// build. The engine sits behind a shared_ptr so that copies of the returned function continue one
// sequence instead of each replaying it.
std::function<double()> seededRandom(const std::string& name) {
  auto engine = std::make_shared<std::mt19937_64>(std::hash<std::string>{}(name));
  return [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
}
}  // namespace

TestClient::TestClient(ManualClock& c, MemoryDatabase& database, const std::string& n,
                       const ClientOptions& options, const std::string& device, BotCredentials* bots)
    : name(n),
      clock(c),
      loop(c),
      db(database.connect(loop, device)),
      headless(options.device.screen),
      ads(loop),
      http(loop) {
  if (options.loggedIn) store.set("utente", name);
  for (auto& [key, value] : options.store.items()) store.set(key, value);
  DisplayBackend& backend = options.backend ? *options.backend : headless;
  Services services{loop, *db, store, backend, audio, haptics, ads,
                    options.device, options.settings, seededRandom(name),
                    nullptr, &http, account::PasswordHashCost::minimum()};
  if (bots) {
    // A bot's connection to the same database, presenting its place's stored credential; a new
    // one's is kept at once (the sign-in gives the device its id), as the remote client keeps its
    // credential file.
    services.botConnection = [&database, bots](EventLoop& l, const std::string& place) -> std::unique_ptr<Database> {
      std::unique_ptr<MemoryConnection> connection = database.connect(l, (*bots)[place]);
      connection->signInAnonymously({});
      (*bots)[place] = connection->identity().device;
      return connection;
    };
  }
  app = std::make_unique<App>(std::move(services));
  ads.attach(&app->stage);
}

TestClient::~TestClient() {
  // The App was given *db by reference, so it must go before the connection; the loop the
  // connection was made on is a member and outlives both.
  app.reset();
  db.reset();
}

bool TestClient::tap(std::string_view path) { return tapControl(*app, path); }

bool TestClient::type(std::string_view path, std::string_view text) {
  TextField* f = field(path);
  if (!f || !ui::isShown(f)) return false;
  app->stage.setFocus(f);
  app->stage.typeText(text);
  return true;
}

bool TestClient::shows(std::string_view path) const { return showsControl(*app, path); }

std::string TestClient::msgBoxText() const { return messageBoxText(*app); }

void TestClient::drag(Point from, double dy, int steps) {
  app->stage.touchDown(from);
  for (int i = 1; i <= steps; ++i) {
    // Advances the shared clock but runs only this client's loop. With dy = -100 and 5 steps, the
    // moves land at -20, -40 and so on to -100, 10 ms apart, and the release repeats the last
    // point.
    loop.advance(clock, 10);
    app->stage.touchMove({from.x, from.y + dy * i / steps});
  }
  app->stage.touchRelease({from.x, from.y + dy});
}

TestClient& TestWorld::addClient(const std::string& name, const ClientOptions& options) {
  std::string device = options.signInDevice;
  if (options.loggedIn && options.registered && device.empty()) {
    // The earlier run of this device: it signed in and registered the user through the accounts'
    // own backend (the record a registration writes, with the password's hash), which logged the
    // device in. A record the test wrote itself is kept, and the device is logged in as its user.
    EventLoop earlierRun(clock);
    std::unique_ptr<MemoryConnection> connection = database.connect(earlierRun);
    connection->signInAnonymously({});
    account::DatabaseAccountBackend backend(*connection, earlierRun, account::PasswordHashCost::minimum());
    std::optional<account::RegisterOutcome> outcome;
    backend.registerUser(name, options.password, name + "@posta.it",
                         [&outcome](account::RegisterOutcome o) { outcome = o; });
    for (int i = 0; i < 100 && !outcome; ++i) earlierRun.advance(clock, 0);
    if (outcome == account::RegisterOutcome::NameTaken) connection->setUser(name);
    if (outcome != account::RegisterOutcome::Created && outcome != account::RegisterOutcome::NameTaken) {
      throw std::runtime_error("TestWorld: the user " + name + " could not be registered");
    }
    device = connection->identity().device;
  }
  // This run presents the device's stored credential when it signs in.
  clients.push_back(std::make_unique<TestClient>(clock, database, name, options, device, &botCredentials[name]));
  TestClient& client = *clients.back();
  if (options.start) {
    client.app->start();
    // The sign-in starts 1000 ms after the start-up; let it complete.
    for (int i = 0; i < 100 && !client.app->signedIn; ++i) advance(100);
  }
  return client;
}

TestWorld::TestWorld() : database(serviceDefaultAccessRules()) {}

void TestWorld::remove(TestClient& client) {
  std::erase_if(clients, [&client](const std::unique_ptr<TestClient>& c) { return c.get() == &client; });
}

void TestWorld::watch(std::string_view path, std::function<void(const Json&)> handler) {
  if (!watcher_) {
    watcher_ = database.connect(watchLoop_);
    watcher_->setOperator(true);
    // Signed in as well: some paths are open to any signed-in device and not named for operators.
    watcher_->signInAnonymously({});
    for (int i = 0; i < 100 && !watcher_->isSignedIn(); ++i) watchLoop_.advance(clock, 0);
  }
  watcher_->subscribe(path, [handler = std::move(handler)](const Snapshot& s) {
    handler(s.exists() ? s.toJson() : Json(nullptr));
  });
}

std::vector<EventLoop*> TestWorld::loops() const {
  std::vector<EventLoop*> out;
  for (const auto& c : clients) out.push_back(&c->loop);
  if (watcher_) out.push_back(&watchLoop_);
  return out;
}

void TestWorld::advance(int64_t ms) {
  // Gathered afresh on each call, so clients added since the last advance take part.
  std::vector<EventLoop*> all = loops();
  advanceLoops(clock, all, ms);
}

}  // namespace tarvola::testing
