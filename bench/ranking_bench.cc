// What opening the rankings costs, over 1,000, 10,000 and 100,000 users in `classifica`.
//
// The service (ServiceCore over a memory store, the built-in access rules, a signed-in reader):
//   build      keeping the ordered index of classifica by v: done once, at start-up
//   first      the query "classifica by v, first 300" until its frame with the 300th row is out:
//              what an opening of the screen costs when nobody else has the rankings open (with
//              the index: its first rows; without: a scan of every user), then unlisten
//   bytes      what the service sends for that opening (the frame with the rows and the ack)
//   write      one user publishing a new respect (an update of classifica/<user>/v, sent as a
//              frame) while the reader has the rankings open: the index's upkeep, the window's
//              diff and the frames, per write
// The client (a headless App): the parse of the frame with the 300 rows, and from entering the
// rankings screen to its 300th row given those rows (the same whatever the number of users).
//
// Times are medians of repeated runs on this machine's clock; run it in a Release build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "assets/house_ads.h"
#include "db/access_rules.h"
#include "db/default_access_rules.h"
#include "db/update.h"
#include "platform/memory_database.h"
#include "server/memory_store.h"
#include "server/service_core.h"
#include "ui/list_host.h"

namespace tarvola {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string userName(int i) { return "giocatore" + std::to_string(i); }

struct CountingSink final : server::SessionSink {
  size_t bytes = 0;
  std::string largest;  // the largest frame since the last reset
  void send(std::string frame) override { sendFrame(server::OutgoingFrame(std::move(frame))); }
  void sendFrame(server::OutgoingFrame frame) override {
    bytes += frame.size();
    if (frame.size() > largest.size()) largest = frame.flatten();
  }
  void close(uint16_t, std::string) override {}
  void reset() {
    bytes = 0;
    largest.clear();
  }
};

constexpr const char* kOperatorKey = "chiave-del-banco-di-prova";

db::AccessRules builtInRules() {
  std::string error;
  return *db::AccessRules::parseText(db::kDefaultAccessRules, &error);
}

struct Service {
  server::MemoryStore store;
  db::AccessRules rules = builtInRules();
  std::unique_ptr<server::ServiceCore> core;
  std::shared_ptr<CountingSink> reader = std::make_shared<CountingSink>();
  std::shared_ptr<CountingSink> writer = std::make_shared<CountingSink>();
  server::ServiceCore::SessionId readerId = 0, writerId = 0;
  uint64_t nextId = 1;
  double buildMs = 0;

  Service(int users, bool indexed) {
    std::string error;
    // Respects spread with ties, as a season leaves them.
    std::vector<std::pair<std::string, Json>> values;
    for (int i = 0; i < users; ++i) values.emplace_back(userName(i) + "/v", -static_cast<int>((i * 7919L) % 50000));
    db::WriteBatch batch;
    db::makeWriteBatch(*db::parsePath("classifica"), values, &batch, &error);
    store.apply(batch);
    core = std::make_unique<server::ServiceCore>(store, rules, server::CoreLimits{}, [] { return int64_t{1000}; },
                                                 [](const std::string&) {});
    core->setOperatorCredential(kOperatorKey);
    const auto t = Clock::now();
    if (indexed) core->keepIndex({"classifica"}, {"v"});
    buildMs = msSince(t);
    readerId = open(reader);
    writerId = open(writer);
    // The writer writes every user's entry: operator access stands in for the users' own clients
    // (the path a write takes through the core is the same).
    send(writerId, {{"op", "operator"}, {"credential", kOperatorKey}});
  }
  server::ServiceCore::SessionId open(const std::shared_ptr<CountingSink>& sink) {
    auto id = core->open(sink, "bench");
    send(id, {{"op", "hello"}, {"v", 1}});
    send(id, {{"op", "signIn"}});
    return id;
  }
  void send(server::ServiceCore::SessionId id, Json frame) {
    frame["id"] = nextId++;
    core->receive(id, frame.dump());
  }
  void query() { send(readerId, {{"op", "query"}, {"sub", 1}, {"path", "classifica"}, {"orderBy", "v"}, {"limit", 300}}); }
  void unlisten() { send(readerId, {{"op", "unlisten"}, {"sub", 1}}); }
};

struct ServiceFigures {
  double buildMs = 0, firstMs = 0, writeUs = 0;
  size_t bytes = 0;
  std::string frame;  // the frame with the rows
};

ServiceFigures measureService(int users, bool indexed) {
  Service s(users, indexed);
  ServiceFigures f;
  f.buildMs = s.buildMs;
  std::vector<double> times;
  const int runs = users >= 100000 ? 7 : 25;
  for (int r = 0; r < runs; ++r) {
    s.reader->reset();
    const auto t = Clock::now();
    s.query();
    times.push_back(msSince(t));
    f.bytes = s.reader->bytes;
    f.frame = s.reader->largest;
    s.unlisten();
  }
  f.firstMs = median(times);
  s.query();
  std::vector<double> writes;
  for (int w = 0; w < 300; ++w) {
    const Json update = {{"op", "update"}, {"path", "classifica"},
                         {"values", {{userName((w * 131) % users) + "/v", -((w * 37) % 60000)}}}};
    const auto t = Clock::now();
    s.send(s.writerId, update);
    writes.push_back(msSince(t) * 1000);
  }
  f.writeUs = median(writes);
  return f;
}

// The client: a headless App on an in-memory database that holds the 300 rows the service sends.
double measureScreen() {
  std::vector<double> times;
  for (int r = 0; r < 9; ++r) {
    ManualClock clock;
    EventLoop loop(clock);
    MemoryDatabase database;
    for (int i = 0; i < 300; ++i) database.write("classifica/" + userName(i) + "/v", -(5000 - i));
    auto db = database.connect(loop);
    MemoryLocalStore store;
    HeadlessBackend backend;
    SilentAudio audio;
    NullHaptics haptics;
    HouseAds ads(loop);
    App app(Services{loop, *db, store, backend, audio, haptics, ads, {}, {}, nullptr, nullptr, nullptr,
                     account::PasswordHashCost::minimum()});
    const auto t = Clock::now();
    app.gotoScreen(screen::kClassifica);
    auto* list = dynamic_cast<ui::ListHost*>(app.find("scrollerClassifica"));
    for (int i = 0; i < 100 && list && list->content().numChildren() < 301; ++i) loop.advance(clock, 0);
    times.push_back(msSince(t));
    if (!list || list->content().numChildren() < 301) std::printf("the screen did not fill\n");
  }
  return median(times);
}

double measureParse(const std::string& frame) {
  std::vector<double> times;
  for (int r = 0; r < 25; ++r) {
    const auto t = Clock::now();
    Json parsed = Json::parse(frame, nullptr, false);
    times.push_back(msSince(t));
    if (parsed.is_discarded() || parsed["added"].size() != 300) std::printf("unexpected frame\n");
  }
  return median(times);
}

}  // namespace
}  // namespace tarvola

int main() {
  using namespace tarvola;
  std::printf("rankings: the query \"classifica by v, first 300\" on the service, and one client's screen\n\n");
  std::printf("%9s %6s %10s %10s %8s %10s\n", "users", "index", "build ms", "first ms", "bytes", "write us");
  std::string frame;
  for (int users : {1000, 10000, 100000}) {
    for (bool indexed : {true, false}) {
      ServiceFigures f = measureService(users, indexed);
      std::printf("%9d %6s %10.2f %10.3f %8zu %10.1f\n", users, indexed ? "yes" : "no", f.buildMs, f.firstMs, f.bytes,
                  f.writeUs);
      std::fflush(stdout);
      frame = f.frame;
    }
  }
  const double parseMs = measureParse(frame);
  const double screenMs = measureScreen();
  std::printf("\nclient: the frame with the 300 rows: %zu bytes, parsed in %.3f ms; the rankings screen to its\n"
              "300th row: %.2f ms (headless App, rows built and laid out)\n",
              frame.size(), parseMs, screenMs);
  return 0;
}
