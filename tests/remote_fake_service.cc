#include "tests/remote_fake_service.h"

#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "db/child_query.h"
#include "db/delta.h"
#include "db/node.h"
#include "db/condition.h"
#include "db/update.h"

namespace tarvola {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;

namespace {

struct Session;
using SessionPtr = std::shared_ptr<Session>;

// One live subscription. A listen uses last, the node its client was last told of and the base of
// the next delta; a query uses window instead and leaves last null.
struct Sub {
  bool query = false;
  db::Path path;
  db::NodePtr last;
  std::unique_ptr<db::ChildWindow> window;
};

struct Session : std::enable_shared_from_this<Session> {
  explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  // The front text stays in the queue while it is being written, because the write refers to its
  // bytes. Frames added behind it don't move it.
  std::deque<std::string> outgoing;
  bool writing = false;
  bool open = false;
  bool hello = false;
  uint64_t number = 0;
  std::string token;
  std::string device;
  std::map<uint64_t, Sub> subs;
  std::vector<std::pair<db::Path, Json>> onDisconnect;
};

}  // namespace

struct FakeService::Impl : std::enable_shared_from_this<Impl> {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::atomic<size_t> openCount{0};
  uint16_t port = 0;

  db::NodePtr root;
  int64_t rev = 0;
  uint64_t nextSession = 1;
  std::map<uint64_t, SessionPtr> sessions;
  std::map<std::string, std::string> credentials;  // credential -> device
  uint64_t nextDevice = 1;

  void accept() {
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      auto session = std::make_shared<Session>(std::move(socket));
      session->ws.async_accept([self, session](beast::error_code ec) {
        if (ec) return;
        session->open = true;
        session->number = self->nextSession++;
        session->token = "s-" + std::to_string(session->number);
        self->sessions[session->number] = session;
        ++self->openCount;
        self->read(session);
      });
      self->accept();
    });
  }

  void read(const SessionPtr& s) {
    s->ws.async_read(s->buffer, [self = shared_from_this(), s](beast::error_code ec, size_t) {
      if (ec) return self->end(s);
      std::string text = beast::buffers_to_string(s->buffer.data());
      // Without this the next frame would be appended to the text just handled.
      s->buffer.consume(s->buffer.size());
      self->handle(s, text);
      if (s->open) self->read(s);
    });
  }

  void send(const SessionPtr& s, const Json& frame) { sendText(s, frame.dump()); }
  // Only one write may be in progress on a stream, so a frame that comes during one just joins the
  // queue and writeNext() sends it when its turn comes. Frames for a closed session are dropped.
  void sendText(const SessionPtr& s, std::string text) {
    if (!s->open) return;
    s->outgoing.push_back(std::move(text));
    if (!s->writing) writeNext(s);
  }
  void writeNext(const SessionPtr& s) {
    if (s->outgoing.empty() || !s->open) {
      s->writing = false;
      return;
    }
    s->writing = true;
    s->ws.async_write(asio::buffer(s->outgoing.front()), [self = shared_from_this(), s](beast::error_code ec, size_t) {
      if (ec) return self->end(s);
      s->outgoing.pop_front();
      self->writeNext(s);
    });
  }

  // The connection ended: its on-disconnect writes run, each as its own write.
  void end(const SessionPtr& s) {
    // A lost connection can fail both the read and the write, and a resume may end the session
    // too. Only the first call counts, or openCount would fall twice.
    if (!s->open) return;
    s->open = false;
    --openCount;
    // The session leaves the map before its writes run, so apply() doesn't visit it.
    sessions.erase(s->number);
    beast::error_code ignored;
    beast::get_lowest_layer(s->ws).socket().close(ignored);
    auto writes = std::move(s->onDisconnect);
    for (auto& [path, value] : writes) {
      db::WriteBatch batch;
      std::string error;
      if (db::makeSetBatch(path, value, &batch, &error)) apply(batch);
    }
  }

  void error(const SessionPtr& s, const Json& id, const std::string& code, const std::string& message) {
    send(s, {{"op", "error"}, {"id", id}, {"code", code}, {"message", message}});
  }

  // Applies a batch and sends every affected subscription its event.
  void apply(const db::WriteBatch& batch) {
    auto result = db::applyUpdate(root, batch);
    // A batch that changes nothing keeps rev and sends no event. Otherwise rev grows by one for
    // the batch, however many paths it has.
    if (result.changed.empty()) return;
    root = result.root;
    ++rev;
    for (auto& [number, s] : sessions) {
      for (auto& [id, sub] : s->subs) {
        if (sub.query) {
          auto events = sub.window->update(root, result.changed);
          if (events.added.empty() && events.removed.empty()) continue;
          send(s, childrenFrame(id, events));
          continue;
        }
        db::NodePtr now = db::nodeAt(root, sub.path);
        if (db::deepEqual(now, sub.last)) continue;
        Json changes = Json::array();
        for (const auto& w : db::computeDelta(sub.last, now)) {
          changes.push_back({db::joinPath(w.path), db::nodeToJson(w.node)});
        }
        // The next delta is computed against this node; left at the old one, it would send the
        // same changes again.
        sub.last = now;
        send(s, {{"op", "delta"}, {"sub", id}, {"rev", rev}, {"changes", changes}});
      }
    }
  }

  Json childrenFrame(uint64_t id, const db::ChildWindow::Events& events) {
    Json added = Json::array();
    for (const auto& c : events.added) added.push_back({c.key, db::nodeToJson(c.node)});
    return {{"op", "children"}, {"sub", id}, {"rev", rev}, {"added", added}, {"removed", events.removed}};
  }

  static std::vector<std::pair<std::string, Json>> entries(const Json& values) {
    std::vector<std::pair<std::string, Json>> out;
    for (auto it = values.begin(); it != values.end(); ++it) out.emplace_back(it.key(), it.value());
    return out;
  }

  void handle(const SessionPtr& s, const std::string& text) {
    // Parsing without exceptions gives a discarded value for bad text, and is_object() is false
    // for that as for [1,2], so both are answered bad_frame.
    Json f = Json::parse(text, nullptr, false);
    if (!f.is_object() || !f.contains("op") || !f["op"].is_string()) return error(s, nullptr, "bad_frame", "not a frame");
    const Json id = f.value("id", Json());
    const std::string op = f["op"];
    if (!s->hello) {
      if (op != "hello") return error(s, id, "hello_required", "hello first");
      s->hello = true;
      // A reconnecting client names its old session, whose loss may not have been noticed here
      // yet. Ending it now runs its on-disconnect writes before the hello is answered, so they
      // can't land on top of what the client writes next.
      if (f.contains("resume") && f["resume"].is_string()) {
        for (auto& [number, other] : sessions) {
          if (other->token == f["resume"] && other != s) {
            end(other);
            // end() has erased the entry the loop stands on, so the loop must not go on.
            break;
          }
        }
      }
      return send(s, {{"op", "ack"}, {"id", id}, {"v", 1}, {"server", "fake"}, {"session", s->token}, {"time", 0}});
    }
    auto parse = [&](const char* field, bool allowEmpty) -> std::optional<db::Path> {
      std::string e;
      auto p = f.contains(field) && f[field].is_string() ? db::parsePath(f[field].get<std::string>(), &e, allowEmpty)
                                                         : std::nullopt;
      return p;
    };
    if (op == "signIn") {
      // A known credential gives the same device again. Without one the next device is made,
      // device1 for the first, and its credential is sent only in that answer.
      if (f.contains("credential")) {
        auto it = credentials.find(f.value("credential", std::string()));
        if (it == credentials.end()) return error(s, id, "auth_failed", "unknown credential");
        s->device = it->second;
        return send(s, {{"op", "ack"}, {"id", id}, {"device", s->device}, {"created", false}});
      }
      s->device = "device" + std::to_string(nextDevice++);
      const std::string credential = s->device + ":secret";
      credentials[credential] = s->device;
      return send(s, {{"op", "ack"}, {"id", id}, {"device", s->device}, {"credential", credential}, {"created", true}});
    }
    if (op == "ping") return send(s, {{"op", "ack"}, {"id", id}, {"time", 0}});
    if (op == "get") {
      auto p = parse("path", true);
      if (!p) return error(s, id, "invalid_path", "bad path");
      return send(s, {{"op", "ack"}, {"id", id}, {"value", db::nodeToJson(db::nodeAt(root, *p))}, {"rev", rev}});
    }
    if (op == "set" || op == "remove" || op == "update" || op == "create") {
      auto p = parse("path", op == "update");
      if (!p) return error(s, id, "invalid_path", "bad path");
      db::WriteBatch batch;
      std::string e;
      // An update writes several paths below p as one batch, the other three write a single value
      // at p. A remove is a set of null, and so is a set without a value.
      bool ok = op == "update" ? f.contains("values") && f["values"].is_object() &&
                                     db::makeWriteBatch(*p, entries(f["values"]), &batch, &e)
                               : db::makeSetBatch(*p, op == "remove" ? Json() : f.value("value", Json()), &batch, &e);
      if (!ok) return error(s, id, "invalid_value", e);
      // All paths are checked before any is stored, so one path under denied refuses the whole
      // batch: an update of the root with a and denied/x stores neither.
      for (const auto& w : batch) {
        if (!w.path.empty() && w.path[0] == "denied") return error(s, id, "permission_denied", "write denied");
      }
      if (op == "create") {
        if (!batch.front().node) return error(s, id, "invalid_value", "stores nothing");
        // Nothing else can write between this look and apply(), as all frames are handled on one
        // thread, so of two creates for a path the first wins.
        if (db::nodeAt(root, *p)) return send(s, {{"op", "ack"}, {"id", id}, {"created", false}, {"rev", rev}});
        apply(batch);
        return send(s, {{"op", "ack"}, {"id", id}, {"created", true}, {"rev", rev}});
      }
      apply(batch);
      return send(s, {{"op", "ack"}, {"id", id}, {"rev", rev}});
    }
    if (op == "updateIf") {
      auto p = parse("path", true);
      if (!p) return error(s, id, "invalid_path", "bad path");
      if (!f.contains("values") || !f["values"].is_object() || !f.contains("conditions") ||
          !f["conditions"].is_object())
        return error(s, id, "bad_request", "values and conditions wanted");
      db::WriteBatch batch;
      db::ConditionList conditions;
      std::string e;
      std::map<std::string, Json> wanted;
      for (const auto& [key, value] : f["conditions"].items()) wanted[key] = value;
      if (!db::makeWriteBatch(*p, entries(f["values"]), &batch, &e) || !db::makeConditions(*p, wanted, &conditions, &e))
        return error(s, id, "invalid_value", e);
      // Conditions are checked for access before they are evaluated, since a failed condition
      // sends back the values found at its paths.
      for (const auto& c : conditions) {
        if (!c.path.empty() && c.path[0] == "denied") return error(s, id, "permission_denied", "read denied");
      }
      for (const auto& w : batch) {
        if (!w.path.empty() && w.path[0] == "denied") return error(s, id, "permission_denied", "write denied");
      }
      auto valueAt = [&](const db::Path& path) { return db::nodeAt(root, path); };
      if (!db::conditionsHold(conditions, valueAt)) {
        return send(s, {{"op", "ack"}, {"id", id}, {"applied", false}, {"found", db::foundValues(conditions, valueAt)},
                        {"rev", rev}});
      }
      apply(batch);
      return send(s, {{"op", "ack"}, {"id", id}, {"applied", true}, {"rev", rev}});
    }
    if (op == "listen" || op == "query") {
      auto p = parse("path", true);
      const uint64_t sub = f.value("sub", uint64_t{0});
      if (!p || sub == 0) return error(s, id, "bad_request", "listen");
      if (s->subs.count(sub)) return error(s, id, "duplicate_subscription", "live");
      Sub& entry = s->subs[sub];
      entry.path = *p;
      if (op == "query") {
        entry.query = true;
        auto orderBy = db::parsePath(f.value("orderBy", std::string()));
        if (!orderBy) {
          // The entry was made above. Left behind, it would be a query without a window, which
          // apply() dereferences, and its id couldn't be used again.
          s->subs.erase(sub);
          return error(s, id, "invalid_query", "orderBy");
        }
        entry.window = std::make_unique<db::ChildWindow>(*p, *orderBy, f.value("limit", size_t{1}));
        send(s, childrenFrame(sub, entry.window->reset(root)));
      } else {
        entry.last = db::nodeAt(root, *p);
        send(s, {{"op", "value"}, {"sub", sub}, {"rev", rev}, {"value", db::nodeToJson(entry.last)}});
      }
      return send(s, {{"op", "ack"}, {"id", id}, {"rev", rev}});
    }
    if (op == "unlisten") {
      s->subs.erase(f.value("sub", uint64_t{0}));
      return send(s, {{"op", "ack"}, {"id", id}});
    }
    if (op == "onDisconnectSet" || op == "onDisconnectCancel") {
      auto p = parse("path", false);
      if (!p) return error(s, id, "invalid_path", "bad path");
      // Dropping the old entry first keeps one write per path, the latest. A cancel drops this
      // exact path and not those below it.
      std::erase_if(s->onDisconnect, [&](const auto& entry) { return entry.first == *p; });
      if (op == "onDisconnectSet") s->onDisconnect.emplace_back(*p, f.value("value", Json()));
      return send(s, {{"op", "ack"}, {"id", id}});
    }
    error(s, id, "unknown_op", op);
  }
};

// Port 0 lets the system choose a free port, which is read back before the thread starts. accept()
// must come before run(), which returns at once when there is no work pending.
FakeService::FakeService() : impl_(std::make_shared<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->accept();
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

FakeService::~FakeService() {
  // Ends every connection and lets the pending operations finish, so that the thread's io_context
  // runs out of work and nothing is left holding the service.
  asio::post(impl_->io, [impl = impl_] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    auto sessions = std::move(impl->sessions);
    impl->sessions.clear();
    for (auto& [number, s] : sessions) {
      // Closing the sockets makes the pending reads and writes fail, and with open false end()
      // returns early, so no on-disconnect writes run during shutdown.
      s->open = false;
      s->onDisconnect.clear();
      beast::get_lowest_layer(s->ws).socket().close(ignored);
    }
  });
  impl_->thread.join();
}

uint16_t FakeService::port() const { return impl_->port; }
size_t FakeService::connections() const { return impl_->openCount.load(); }

// Waits until the text is queued for each session, not until it is sent; the wait also keeps done
// alive for the handler. Called on the service's own thread, it would block forever.
void FakeService::broadcastRaw(const std::string& text) {
  std::promise<void> done;
  asio::post(impl_->io, [impl = impl_, text, &done] {
    for (auto& [number, s] : impl->sessions) impl->sendText(s, text);
    done.set_value();
  });
  done.get_future().wait();
}

// A path that can't be parsed and a path with nothing stored both give null.
std::string FakeService::dump(const std::string& path) {
  std::promise<std::string> result;
  asio::post(impl_->io, [impl = impl_, path, &result] {
    auto p = db::parsePath(path, nullptr, true);
    result.set_value(p ? db::nodeToJson(db::nodeAt(impl->root, *p)).dump() : "null");
  });
  return result.get_future().get();
}

}  // namespace tarvola
