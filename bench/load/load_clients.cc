#include "bench/load/load_clients.h"

#include <charconv>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace tarvola::load {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;

namespace {

// The steady clock is the same for all threads of the process, so a timestamp written by one
// client can be subtracted at another.
int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The integer right after `needle` in a frame; -1 when absent.
int64_t integerAfter(std::string_view frame, std::string_view needle) {
  const size_t at = frame.find(needle);
  if (at == std::string_view::npos) return -1;
  int64_t value = -1;
  const char* begin = frame.data() + at + needle.size();
  if (std::from_chars(begin, frame.data() + frame.size(), value).ec != std::errc()) return -1;
  return value;
}

// The integer after `"key",` in a delta's changes ([["ts",123],...]); -1 when absent.
int64_t changeValue(std::string_view frame, std::string_view key) {
  const std::string needle = "[\"" + std::string(key) + "\",";
  return integerAfter(frame, needle);
}

// The writer and timestamp inside an event of the table's record. A delta of a later write lists
// the changed fields ([["by",3],["ts",...],...]); the first write to the absent record comes as
// the whole record ([["",{"by":3,"ts":...}]]), and the service may send a value frame instead of
// any delta. The common form is scanned; the others are parsed.
bool eventStamp(std::string_view frame, bool isValue, int64_t* by, int64_t* ts) {
  if (!isValue) {
    *by = changeValue(frame, "by");
    *ts = changeValue(frame, "ts");
    if (*by >= 0 && *ts >= 0) return true;
  }
  const Json f = Json::parse(frame.begin(), frame.end(), nullptr, false);
  if (!f.is_object()) return false;
  const Json* record = nullptr;
  if (isValue) {
    auto value = f.find("value");
    if (value != f.end()) record = &*value;
  } else if (auto changes = f.find("changes"); changes != f.end() && changes->is_array()) {
    for (const Json& change : *changes) {
      if (change.is_array() && change.size() == 2 && change[0] == "") record = &change[1];
    }
  }
  if (!record || !record->is_object()) return false;
  *by = record->value("by", int64_t{-1});
  *ts = record->value("ts", int64_t{-1});
  return *by >= 0 && *ts >= 0;
}

const char* const kCards[] = {"1c", "3c", "9s", "0d", "5b", "7c", "2s", "8d"};

}  // namespace

struct Table;

struct LoadRun::Worker {
  asio::io_context io;
  std::thread thread;
  LoadCounters counters;
  bool writing = false;   // the tables' timers write
  bool counting = false;  // the counters count (from the start of the writing to takeCounters)
  std::atomic<int64_t> inFlight{0};  // counted updates not yet answered
  // The answers and events of an earlier step that arrive late are not this step's: events of
  // writes stamped before this, and answers to ids below each player's countFromId.
  int64_t countFromUs = 0;
  std::vector<std::unique_ptr<Table>> tables;
  std::deque<std::function<void()>> connectQueue;
  int connecting = 0;
  std::atomic<int> listening{0};  // clients whose listen is acknowledged
};

struct Player : std::enable_shared_from_this<Player> {
  Player(LoadRun::Worker& w, Table& t, int i, std::string c)
      : worker(w), table(t), index(i), credential(std::move(c)), ws(w.io) {}
  LoadRun::Worker& worker;
  Table& table;
  int index;
  std::string credential;  // the device's; empty until a new device's sign-in is acknowledged
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> outgoing;
  uint64_t nextId = 1;
  uint64_t countFromId = 0;  // the first update id of the counting window
  bool ready = false;

  void send(Json frame) {
    frame["id"] = nextId++;
    outgoing.push_back(frame.dump());
    if (outgoing.size() == 1) writeNext();
  }
  void writeNext() {
    ws.async_write(asio::buffer(outgoing.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->failed();
      self->outgoing.pop_front();
      if (!self->outgoing.empty()) self->writeNext();
    });
  }
  void failed();
  void connect(const LoadOptions& o, std::function<void(bool)> done);
  void read();
  void onFrame(std::string_view text);
  void writeUpdate();
};

struct Table {
  Table(LoadRun::Worker& w, int n) : worker(w), number(n), path("load/t" + std::to_string(n)), timer(w.io) {}
  LoadRun::Worker& worker;
  int number;
  std::string path;
  asio::steady_timer timer;
  std::vector<std::shared_ptr<Player>> players;
  int turn = 0;
  int64_t intervalUs = 0;  // 0: closed loop, next write when the previous one is acknowledged
  int readyPlayers = 0;

  void tick() {
    // A timer handler already queued when stopWriting cancels the timer still gets here with no
    // error, and this check ends the chain.
    if (!worker.writing) return;
    players[turn]->writeUpdate();
    turn = (turn + 1) % static_cast<int>(players.size());
    if (intervalUs == 0) return;
    // Counts from the previous expiry, not from now, so a late tick does not shift the later ones:
    // with 10 ms intervals, a tick due at 20 ms and run at 23 ms is followed by one due at 30 ms.
    timer.expires_at(timer.expiry() + std::chrono::microseconds(intervalUs));
    timer.async_wait([this](beast::error_code ec) {
      if (!ec) tick();
    });
  }
};

// The read and the write of one broken connection can both fail; clearing ready makes them count
// as one error and stops further updates from this player.
void Player::failed() {
  if (ready) ++worker.counters.errors;
  ready = false;
}

void Player::connect(const LoadOptions& o, std::function<void(bool)> done) {
  auto self = shared_from_this();
  auto& layer = beast::get_lowest_layer(ws);
  // This one deadline covers both the TCP connect and the WebSocket handshake. It is lifted after
  // the handshake, as an idle listener may wait much longer.
  layer.expires_after(std::chrono::seconds(30));
  layer.async_connect(tcp::endpoint(asio::ip::make_address(o.host), static_cast<uint16_t>(std::stoi(o.port))),
                      [self, o, done](beast::error_code ec) {
                        if (ec) return done(false);
                        beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true));
                        self->ws.async_handshake(o.host + ":" + o.port, "/", [self, done](beast::error_code ec) {
                          if (ec) return done(false);
                          beast::get_lowest_layer(self->ws).expires_never();
                          self->ws.text(true);
                          // The three frames are queued without waiting for answers, and must stay
                          // first and in this order to get ids 1, 2 and 3.
                          self->send({{"op", "hello"}, {"v", 1}, {"client", "tarvola-load"}});
                          Json signIn = {{"op", "signIn"}};
                          if (!self->credential.empty()) signIn["credential"] = self->credential;
                          self->send(std::move(signIn));
                          self->send({{"op", "listen"}, {"sub", 1}, {"path", self->table.path}});
                          self->read();
                          // Reported before the sign-in and listen are acknowledged, so the
                          // concurrency limit covers handshakes only.
                          done(true);
                        });
                      });
}

void Player::read() {
  ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t n) {
    if (ec) return self->failed();
    if (self->worker.counting) self->worker.counters.bytesReceived += n + (n < 126 ? 2 : n < 65536 ? 4 : 10);
    const auto data = self->buffer.cdata();
    self->onFrame(std::string_view(static_cast<const char*>(data.data()), data.size()));
    self->buffer.consume(self->buffer.size());
    self->read();
  });
}

void Player::onFrame(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  const bool isDelta = text.find("\"op\":\"delta\"") != npos;
  const bool isValue = !isDelta && text.find("\"op\":\"value\"") != npos;
  if (isDelta || isValue) {
    // The value sent for the listen itself arrives before the writing starts.
    int64_t by = -1, ts = -1;
    if (!worker.counting || !eventStamp(text, isValue, &by, &ts) || ts < worker.countFromUs) return;
    ++worker.counters.eventsDelivered;
    if (by == index) return;  // the writer's own copy: counted, but the latency is the others'
    const int64_t us = nowUs() - ts;
    worker.counters.latencyUs.push_back(static_cast<uint32_t>(std::max<int64_t>(0, us)));
    return;
  }
  const bool isError = text.find("\"op\":\"error\"") != npos;
  if (!isError && text.find("\"op\":\"ack\"") == npos) return;
  // An answer: ids 1..3 are hello, signIn and listen; later ones are updates. An update refused
  // is answered, but not acknowledged.
  const int64_t answerId = integerAfter(text, "\"id\":");
  const bool counted = worker.counting && answerId > 3 && static_cast<uint64_t>(answerId) >= countFromId;
  if (isError) {
    ++worker.counters.errors;
    if (counted) --worker.inFlight;
    return;
  }
  if (answerId == 2 && credential.empty()) {
    auto f = Json::parse(text.begin(), text.end(), nullptr, false);
    if (f.is_object() && f.contains("credential") && f["credential"].is_string()) {
      credential = f["credential"].get<std::string>();
    }
  } else if (answerId == 3 && !ready) {
    ready = true;
    ++table.readyPlayers;
    ++worker.listening;
  } else if (counted) {
    ++worker.counters.updatesAcked;
    worker.counters.eventsExpected += static_cast<uint64_t>(table.readyPlayers);
    --worker.inFlight;
    if (table.intervalUs == 0 && worker.writing) table.tick();
  }
}

void Player::writeUpdate() {
  if (!ready) return;
  const int next = (index + 1) % static_cast<int>(table.players.size());
  ++worker.counters.updatesSent;
  ++worker.inFlight;
  send({{"op", "update"},
        {"path", table.path},
        {"values",
         {{"by", index},
          {"ts", nowUs()},
          {"pls/p" + std::to_string(index) + "/cG", kCards[index % 8]},
          {"turno", "p" + std::to_string(next)}}}});
}

LoadRun::LoadRun(LoadOptions options) : options_(std::move(options)) {
  for (int i = 0; i < options_.threads; ++i) workers_.push_back(std::make_unique<Worker>());
  for (int t = 0; t < options_.tables; ++t) {
    Worker& w = *workers_[t % workers_.size()];
    auto table = std::make_unique<Table>(w, t);
    for (int p = 0; p < options_.playersPerTable; ++p) {
      const size_t client = static_cast<size_t>(t) * options_.playersPerTable + p;
      std::string credential = client < options_.credentials.size() ? options_.credentials[client] : "";
      table->players.push_back(std::make_shared<Player>(w, *table, p, std::move(credential)));
    }
    w.tables.push_back(std::move(table));
  }
}

// After finish() the threads are already joined and this does nothing more; otherwise it ends them
// before the workers are destroyed.
LoadRun::~LoadRun() {
  for (auto& w : workers_) {
    w->io.stop();
    if (w->thread.joinable()) w->thread.join();
  }
}

void LoadRun::connectAll() {
  // The limit is split over the workers: 256 over 4 threads gives 64 each, and never less than 1.
  const int perWorker = std::max(1, options_.connectConcurrency / static_cast<int>(workers_.size()));
  for (auto& wp : workers_) {
    Worker* w = wp.get();
    for (auto& table : w->tables) {
      for (auto& player : table->players) {
        // A queued entry takes a slot when it runs. When its connection succeeds or fails it gives
        // the slot back and starts entries waiting in the same queue, so the queue drains itself
        // once the first batch is started. The queue is filled before the thread exists and needs
        // no lock.
        w->connectQueue.push_back([this, w, player, perWorker] {
          ++w->connecting;
          player->connect(options_, [this, w, perWorker](bool ok) {
            --w->connecting;
            if (!ok) ++failed_;
            while (w->connecting < perWorker && !w->connectQueue.empty()) {
              auto next = std::move(w->connectQueue.front());
              w->connectQueue.pop_front();
              next();
            }
          });
        });
      }
    }
    asio::post(w->io, [w, perWorker] {
      while (w->connecting < perWorker && !w->connectQueue.empty()) {
        auto next = std::move(w->connectQueue.front());
        w->connectQueue.pop_front();
        next();
      }
    });
    w->thread = std::thread([w] {
      // Keeps run() from returning when a worker has nothing pending; io.stop() ends it.
      auto guard = asio::make_work_guard(w->io);
      w->io.run();
    });
  }
}

void LoadRun::startWriting() {
  for (auto& wp : workers_) {
    Worker* w = wp.get();
    const int64_t intervalUs = options_.rate > 0 ? static_cast<int64_t>(1e6 * options_.tables / options_.rate) : 0;
    asio::post(w->io, [w, tables = options_.tables, intervalUs] {
      w->writing = true;
      w->counting = true;
      w->countFromUs = nowUs();
      // The tables' first writes are spread evenly over one interval, table n at n / tables of it,
      // so the writes of all tables, whatever thread they are on, come at an even pace.
      for (auto& table : w->tables) {
        table->intervalUs = intervalUs;
        for (auto& player : table->players) player->countFromId = player->nextId;
        const int64_t offset = table->intervalUs * table->number / tables;
        table->timer.expires_after(std::chrono::microseconds(offset));
        table->timer.async_wait([t = table.get()](beast::error_code ec) {
          if (!ec) t->tick();
        });
      }
    });
  }
}

// Returns once every worker has stopped writing. The worker threads must be running, so it belongs
// between connectAll and finish; otherwise the wait would never end.
void LoadRun::stopWriting() {
  for (auto& wp : workers_) {
    Worker* w = wp.get();
    std::promise<void> done;
    // done is a local captured by reference, which holds because this function waits for it before
    // leaving the scope.
    asio::post(w->io, [w, &done] {
      w->writing = false;
      for (auto& table : w->tables) table->timer.cancel();
      done.set_value();
    });
    done.get_future().wait();
  }
}

// Reads the players without a lock, so the threads must have been joined first.
std::vector<std::string> LoadRun::credentials() const {
  std::vector<std::string> all(static_cast<size_t>(totalClients()));
  for (auto& w : workers_) {
    for (auto& table : w->tables) {
      for (auto& player : table->players) {
        all[static_cast<size_t>(table->number) * options_.playersPerTable + player->index] = player->credential;
      }
    }
  }
  return all;
}

uint64_t LoadRun::updatesInFlight() const {
  int64_t n = 0;
  for (auto& w : workers_) n += w->inFlight.load();
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

namespace {

void mergeInto(LoadCounters& total, const LoadCounters& c) {
  total.updatesSent += c.updatesSent;
  total.updatesAcked += c.updatesAcked;
  total.eventsExpected += c.eventsExpected;
  total.eventsDelivered += c.eventsDelivered;
  total.bytesReceived += c.bytesReceived;
  total.errors += c.errors;
  total.latencyUs.insert(total.latencyUs.end(), c.latencyUs.begin(), c.latencyUs.end());
}

}  // namespace

LoadCounters LoadRun::takeCounters() {
  LoadCounters total;
  for (auto& wp : workers_) {
    Worker* w = wp.get();
    std::promise<LoadCounters> taken;
    asio::post(w->io, [w, &taken] {
      w->counting = false;
      w->inFlight = 0;
      taken.set_value(std::exchange(w->counters, LoadCounters{}));
    });
    mergeInto(total, taken.get_future().get());
  }
  return total;
}

int LoadRun::readyClients() const {
  int n = 0;
  for (auto& w : workers_) n += w->listening.load();
  return n;
}

LoadCounters LoadRun::finish() {
  LoadCounters total;
  for (auto& w : workers_) {
    w->io.stop();
    if (w->thread.joinable()) w->thread.join();
    mergeInto(total, w->counters);
  }
  return total;
}

}  // namespace tarvola::load
