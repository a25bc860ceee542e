/*
 * Accepts WebSocket connections on loopback and rebroadcasts the updates they send. Each accepted
 * socket gets a strand and a Connection, which reads one message, answers it and reads again. A
 * listen enters the connection in the shared room map under its path; an update is serialised once
 * and queued on every connection in that room. The room map is shared between threads and guarded
 * by its mutex, while a connection's write queue is touched on its own strand alone.
 */
#include "bench/load/baseline_server.h"

#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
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

// Rooms: path -> listeners. One mutex; the broadcast copies the member list out of it.
struct Rooms {
  std::mutex mutex;
  std::map<std::string, std::set<std::shared_ptr<Connection>>> members;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Rooms& rooms) : ws_(std::move(socket)), rooms_(rooms) {}

  void start() {
    ws_.text(true);
    // Each pending handler holds a shared_ptr to the connection, so it lives as long as an
    // operation is outstanding or a room lists it.
    ws_.async_accept(beast::bind_front_handler(&Connection::onAccept, shared_from_this()));
  }

  // Any thread: queues a shared frame on this connection's strand.
  void send(std::shared_ptr<const std::string> frame) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
      self->queue_.push_back(std::move(frame));
      // Beast allows one async_write at a time on a stream. A write starts here only when this
      // frame is alone in the queue; otherwise writeNext's completion reaches it.
      if (self->queue_.size() == 1) self->writeNext();
    });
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
    std::string text = beast::buffers_to_string(buffer_.data());
    // Without this the next message would be appended to this one.
    buffer_.consume(buffer_.size());
    handle(text);
    read();
  }

  void reply(Json frame) { send(std::make_shared<const std::string>(frame.dump())); }

  void handle(const std::string& text) {
    // With exceptions turned off, bad JSON gives a discarded value, which is no object, so the
    // message is dropped without a reply.
    Json f = Json::parse(text, nullptr, false);
    if (!f.is_object()) return;
    const Json id = f.value("id", Json());
    const std::string op = f.value("op", "");
    if (op == "listen") {
      const std::string path = f.value("path", "");
      {
        std::lock_guard lock(rooms_.mutex);
        rooms_.members[path].insert(shared_from_this());
      }
      rooms.push_back(path);
      reply({{"op", "value"}, {"sub", f.value("sub", 0)}, {"rev", 0}, {"value", nullptr}});
    } else if (op == "update" && f.contains("values") && f["values"].is_object()) {
      Json changes = Json::array();
      for (auto it = f["values"].begin(); it != f["values"].end(); ++it) changes.push_back({it.key(), it.value()});
      // {"by":3,"ts":5} becomes changes [["by",3],["ts",5]]. The sub is fixed at 1, the number the
      // load clients listen with, and rev_ counts the updates of this connection alone.
      auto frame = std::make_shared<const std::string>(
          Json{{"op", "delta"}, {"sub", 1}, {"rev", ++rev_}, {"changes", std::move(changes)}}.dump());
      std::vector<std::shared_ptr<Connection>> targets;
      {
        std::lock_guard lock(rooms_.mutex);
        auto it = rooms_.members.find(f.value("path", ""));
        if (it != rooms_.members.end()) targets.assign(it->second.begin(), it->second.end());
      }
      // Runs after the lock is released. A writer that listens on the path gets its own delta
      // before the ack, as both are posted to its strand in that order.
      for (auto& t : targets) t->send(frame);
    } else if (op == "signIn") {
      return reply({{"op", "ack"}, {"id", id}, {"device", "baseline"}, {"created", true}, {"credential", "x:y"}});
    }
    reply({{"op", "ack"}, {"id", id}, {"rev", rev_}});
  }

  void writeNext() {
    ws_.async_write(asio::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->leave();
      // The frame is popped only now because the write's buffer points into its string.
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->writeNext();
    });
  }

  // May run twice, after a failed read and a failed write; the second call finds the path list
  // empty and does nothing.
  void leave() {
    std::lock_guard lock(rooms_.mutex);
    for (const auto& path : rooms) rooms_.members[path].erase(shared_from_this());
    rooms.clear();
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  Rooms& rooms_;
  std::vector<std::string> rooms;
  int64_t rev_ = 0;
};

void accept(tcp::acceptor& acceptor, asio::io_context& io, Rooms& rooms) {
  // The handler refers to locals of runBaselineServer, which stay alive while io.run() runs. It
  // accepts again after success and failure alike, so the io_context does not run out of work.
  acceptor.async_accept(asio::make_strand(io), [&](beast::error_code ec, tcp::socket socket) {
    if (!ec) std::make_shared<Connection>(std::move(socket), rooms)->start();
    accept(acceptor, io, rooms);
  });
}

}  // namespace

int runBaselineServer(uint16_t port, int threads) {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  Rooms rooms;
  accept(acceptor, io, rooms);
  std::cout << "listening on 127.0.0.1:" << acceptor.local_endpoint().port() << std::endl;
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread runs the io_context too.
  for (int i = 1; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : pool) t.join();
  return 0;
}

}  // namespace tarvola::load
