#include "bench/load/baseline_server.h"

#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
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

class Connection;

// A room's listeners by loop: members[l] are the connections of loop l. Never changed once
// published, so a broadcast reads it without a lock.
using Members = std::vector<std::vector<std::shared_ptr<Connection>>>;

// Rooms, in shards by the path's hash, each with its own lock held only to swap a member list.
class Rooms {
 public:
  explicit Rooms(size_t loops) : loops_(loops), shards_(loops * 4) {}

  std::shared_ptr<const Members> members(const std::string& path) {
    Shard& s = shard(path);
    std::lock_guard lock(s.mutex);
    auto it = s.rooms.find(path);
    return it == s.rooms.end() ? nullptr : it->second;
  }

  // Replaces the room's list by a copy that `change` edits.
  void edit(const std::string& path, const std::function<void(Members&)>& change) {
    Shard& s = shard(path);
    std::lock_guard lock(s.mutex);
    auto& current = s.rooms[path];
    auto next = current ? std::make_shared<Members>(*current) : std::make_shared<Members>(loops_);
    change(*next);
    current = std::move(next);
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Members>> rooms;
  };
  Shard& shard(const std::string& path) { return shards_[std::hash<std::string>{}(path) % shards_.size()]; }

  size_t loops_;
  std::vector<Shard> shards_;
};

struct Loop {
  asio::io_context io{1};  // one thread runs it
  std::thread thread;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, size_t loop, std::vector<std::unique_ptr<Loop>>& loops, Rooms& rooms)
      : ws_(std::move(socket)), loop_(loop), loops_(loops), rooms_(rooms) {}

  // Called on any thread: the connection's work starts on its own loop.
  void start() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->ws_.text(true);
      self->ws_.async_accept(beast::bind_front_handler(&Connection::onAccept, self));
    });
  }

  // On this connection's loop only.
  void send(std::shared_ptr<const std::string> frame) {
    if (closed_) return;
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) writeNext();
  }

 private:
  void onAccept(beast::error_code ec) {
    if (ec) return;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
    read();
  }

  void read() { ws_.async_read(buffer_, beast::bind_front_handler(&Connection::onRead, shared_from_this())); }

  void onRead(beast::error_code ec, size_t) {
    if (ec) return leave();
    const auto data = buffer_.cdata();
    const char* text = static_cast<const char*>(data.data());
    Json frame = Json::parse(text, text + data.size(), nullptr, false);
    buffer_.consume(buffer_.size());
    if (frame.is_object()) handle(frame);
    read();
  }

  void reply(const Json& frame) { send(std::make_shared<const std::string>(frame.dump())); }

  void handle(const Json& f) {
    const Json id = f.value("id", Json());
    const std::string op = f.value("op", "");
    if (op == "listen") {
      const std::string path = f.value("path", "");
      rooms_.edit(path, [&](Members& m) { m[loop_].push_back(shared_from_this()); });
      paths_.push_back(path);
      reply({{"op", "value"}, {"sub", f.value("sub", 0)}, {"rev", 0}, {"value", nullptr}});
    } else if (op == "update" && f.contains("values") && f["values"].is_object()) {
      Json changes = Json::array();
      for (auto it = f["values"].begin(); it != f["values"].end(); ++it) changes.push_back({it.key(), it.value()});
      broadcast(f.value("path", ""),
                std::make_shared<const std::string>(
                    Json{{"op", "delta"}, {"sub", 1}, {"rev", ++rev_}, {"changes", std::move(changes)}}.dump()));
    } else if (op == "signIn") {
      return reply({{"op", "ack"}, {"id", id}, {"device", "baseline"}, {"created", true}, {"credential", "x:y"}});
    }
    reply({{"op", "ack"}, {"id", id}, {"rev", rev_}});
  }

  void broadcast(const std::string& path, std::shared_ptr<const std::string> frame) {
    std::shared_ptr<const Members> members = rooms_.members(path);
    if (!members) return;
    for (size_t l = 0; l < members->size(); ++l) {
      if ((*members)[l].empty() || l == loop_) continue;
      asio::post(loops_[l]->io, [members, frame, l] {
        for (const auto& c : (*members)[l]) c->send(frame);
      });
    }
    for (const auto& c : (*members)[loop_]) c->send(frame);
  }

  void writeNext() {
    ws_.async_write(asio::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->leave();
      self->queue_.pop_front();
      if (!self->closed_ && !self->queue_.empty()) self->writeNext();
    });
  }

  void leave() {
    if (closed_) return;
    closed_ = true;  // a write in flight still owns the front of the queue
    for (const auto& path : paths_) {
      rooms_.edit(path, [this](Members& m) { std::erase(m[loop_], shared_from_this()); });
    }
    paths_.clear();
  }

  websocket::stream<beast::tcp_stream> ws_;
  size_t loop_;
  std::vector<std::unique_ptr<Loop>>& loops_;
  Rooms& rooms_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::vector<std::string> paths_;
  int64_t rev_ = 0;
  bool closed_ = false;
};

void accept(tcp::acceptor& acceptor, std::vector<std::unique_ptr<Loop>>& loops, Rooms& rooms, size_t next) {
  acceptor.async_accept(loops[next]->io, [&, next](beast::error_code ec, tcp::socket socket) {
    if (!ec) std::make_shared<Connection>(std::move(socket), next, loops, rooms)->start();
    accept(acceptor, loops, rooms, (next + 1) % loops.size());
  });
}

}  // namespace

int runBaselineServer(uint16_t port, int threads) {
  std::vector<std::unique_ptr<Loop>> loops;
  for (int i = 0; i < threads; ++i) loops.push_back(std::make_unique<Loop>());
  tcp::acceptor acceptor(loops[0]->io);
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  Rooms rooms(loops.size());
  accept(acceptor, loops, rooms, 0);
  std::cout << "listening on 127.0.0.1:" << acceptor.local_endpoint().port() << std::endl;
  for (size_t i = 1; i < loops.size(); ++i) {
    Loop* loop = loops[i].get();
    loop->thread = std::thread([loop] {
      auto guard = asio::make_work_guard(loop->io);
      loop->io.run();
    });
  }
  loops[0]->io.run();
  for (auto& loop : loops) {
    if (loop->thread.joinable()) loop->thread.join();
  }
  return 0;
}

}  // namespace tarvola::load
