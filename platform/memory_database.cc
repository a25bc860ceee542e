#include "platform/memory_database.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "db/child_query.h"
#include "db/condition.h"
#include "db/stored_password.h"
#include "db/subscription_index.h"
#include "db/update.h"

// How the in-process service works.
//
// The service side (State) holds the shared root and one SubscriptionIndex of every connection's
// subscriptions. A write applies to the root with applyUpdate(); the index names the subscriptions
// it may affect; each connection owning one (and the writer, for its acknowledgement) gets an Event
// carrying the new root and the changed paths. Roots are immutable, so an event costs a pointer.
//
// The client side (Impl) is what a real client library does: serverView is the root as last
// received; pending holds its own writes not yet acknowledged, applied in order on top of serverView
// to give localView, which is what its subscriptions and reads see. A write updates localView at
// once (own writes show at once, also offline) and is sent when connected; its acknowledgement
// removes it from pending. Each subscription remembers the node it delivered last and is delivered
// again only when the node at its path differs in value, so a write that comes back from the
// service raises no second event.
//
// Everything that reaches the app goes through one FIFO per connection (deliveries_), drained by a
// task posted into its loop, so deliveries run in the order they were decided and never inside the
// call that caused them. Events from the service go through a second FIFO (inbox_) with due times,
// which models the delivery delay without letting an event overtake an earlier one.
//
// Rules (when given) are the service's: State checks a write against the shared root with the
// writer's identity before applying it, and a refused write is answered to the writer alone by an
// event that acknowledges it without changing anything, so the writer's layer drops it (the
// revert) and nobody else hears of it. Reads and subscriptions are checked when they reach the
// service; a refused subscription is left out of the shared index. Values are filtered with the
// reader's identity where a pattern below them has a read condition. On-disconnect writes are
// kept on the client (armed again after each reconnection, as a client library re-sends them) and
// on the service side (armed with the identity of the moment they were registered, checked again
// with it when they run).

namespace tarvola {

using db::NodePtr;
using db::Path;
using db::WriteBatch;

namespace {

struct Event {
  NodePtr root;
  std::shared_ptr<const std::vector<Path>> changed;
  uint64_t ack = 0;  // the writer's sequence number acknowledged by this event
  std::optional<bool> created;  // the outcome of an acknowledged create or conditional update
  PathValues found;             // a conditional update that did not apply: the values found
  bool checkAll = false;                 // resynchronisation: compare every subscription
  std::vector<uint64_t> initial;         // subscriptions whose first value this event carries
  struct Read {
    Path path;
    Database::ValueHandler done;
    bool denied = false;  // refused by the access rules: answered absent
  };
  std::vector<Read> gets;              // reads answered by this event
  std::vector<std::string> refusals;   // the service's refusals: one console line each
  std::vector<std::function<void()>> answers;  // replies to calls (a login), run in order
};

// A device id as the service issues them: 32 hex digits.
std::string deviceId(uint64_t n) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", 0xd0d0ULL, static_cast<unsigned long long>(n));
  return text;
}

}  // namespace

struct MemoryDatabase::State {
  NodePtr root;
  db::SubscriptionIndex index;  // every connection's subscriptions, by global id
  std::unordered_map<uint64_t, std::pair<MemoryConnection::Impl*, uint64_t>> owners;
  uint64_t nextGlobalId = 1;
  std::vector<MemoryConnection::Impl*> connections;
  uint64_t publishEpoch = 0;        // marks the connections one publish() sends to
  std::vector<uint64_t> affectedIds;  // reused buffer
  std::optional<db::AccessRules> rules;     // none: everything allowed
  uint64_t nextDevice = 1;
  // Devices that have signed in, with the account each is bound to ("" none), as the service
  // keeps them beside the tree: a device's next sign-in is bound again.
  std::map<std::string, std::string> devices;

  bool mayRead(const db::AuthIdentity& who, const Path& path) const { return !rules || rules->canRead(who, path); }
  bool mayWrite(const db::AuthIdentity& who, const WriteBatch& batch, std::string* denied) const {
    return !rules || rules->canWrite(who, root, batch, denied);
  }
  // Whether values at path may lose parts for some reader.
  bool hides(const Path& path) const { return rules && rules->mayHideBelow(path); }
  NodePtr visible(const db::AuthIdentity& who, const Path& path, NodePtr node) const {
    return hides(path) ? rules->filterRead(who, path, node) : node;
  }

  static bool isRegistration(const WriteBatch& batch) {
    return batch.size() == 1 && batch.front().path.size() == 2 && batch.front().path[0] == "users";
  }
  // The identity a write is judged with: a create of users/<name> where nothing is counts as
  // <name>'s own (it is making that record its own).
  db::AuthIdentity registrant(const MemoryConnection::Impl* writer, const WriteBatch& batch, bool create) const;
  // Binds a connection's identity, and its device, to user ("" unbinds).
  void bind(db::AuthIdentity& who, const std::string& user) {
    who.user = user;
    if (!who.device.empty()) devices[who.device] = user;
  }

  // Applies a batch from writer (null: the service itself, unchecked) and sends the events. For a
  // create, nothing is written when the path holds a value. A writer's batch the access rules refuse is
  // answered to the writer alone. Returns whether the batch was applied.
  bool apply(const WriteBatch& batch, MemoryConnection::Impl* writer, uint64_t seq, bool create);
  // Judges a conditional update from writer: applied when the writer may read every condition path
  // and make the write, and every condition holds as the writer may see it. The writer alone hears
  // a refusal or the values found. Returns whether the batch was applied.
  bool applyIf(const WriteBatch& batch, const db::ConditionList& conditions, MemoryConnection::Impl* writer,
               uint64_t seq);
  // Answers a refused write to its writer alone: an acknowledgement that changes nothing, with the
  // refusal's console line.
  void refuse(MemoryConnection::Impl* writer, uint64_t seq, bool decided, std::string line);
  // Adopts a result computed on the current root and sends the events.
  void publish(db::UpdateResult r, MemoryConnection::Impl* writer, uint64_t seq, std::optional<bool> created);
};

struct MemoryConnection::Impl : std::enable_shared_from_this<Impl> {
  struct Sub {
    Path path;
    uint64_t globalId = 0;
    // Shared, so that a delivery can keep its handler alive while the handler ends its own
    // subscription (or the whole connection).
    std::shared_ptr<const ValueHandler> onValue;
    std::shared_ptr<const ChildHandler> onChild;
    std::unique_ptr<db::ChildWindow> window;  // queries only
    bool live = false;                         // first value delivered
    NodePtr last;                              // value subscriptions: node last delivered
    bool lastExact = false;                    // last was read from a root of the service
    bool denied = false;  // the service refused it: out of the shared index, hears nothing more
  };
  // One item for the app: a subscription's value or child (no allocation), or a call.
  struct Delivery {
    uint64_t subId = 0;
    bool child = false;
    Snapshot snap;
    std::function<void()> call;
  };
  struct PendingWrite {
    uint64_t seq = 0;
    WriteBatch batch;
    bool sent = false;
    bool create = false;
    ResultHandler done;  // create only
    bool conditional = false;
    db::ConditionList conditions;  // conditional only
    ConditionalHandler doneIf;     // conditional only
    // Not layered on the local view: it shows only once the service has decided it.
    bool decided() const { return create || conditional; }
  };

  Impl(std::shared_ptr<MemoryDatabase::State> s, EventLoop& l) : state(std::move(s)), loop(l) {}

  std::shared_ptr<MemoryDatabase::State> state;
  EventLoop& loop;
  bool closed = false;
  bool connected = true;
  bool signedIn = false;
  std::string presentedDevice;  // the device credential this client signs in with ("" a new device)
  db::AuthIdentity who;
  int64_t delayMs = 0;
  int64_t lastDueMs = 0;
  ConsoleSink console;
  ResultHandler networkHandler;

  NodePtr serverView;
  NodePtr localView;
  // localView is a root the service produced (no own write layered on it). Between two such roots
  // a node keeps its pointer unless its value changed, so a pointer comparison is exact.
  bool localExact = true;
  std::deque<PendingWrite> pending;
  uint64_t nextSeq = 1;

  std::map<uint64_t, Sub> subs;
  db::SubscriptionIndex localIndex;
  uint64_t nextSubId = 1;
  std::vector<std::pair<Path, ValueHandler>> waitingGets;  // reads made while lost, not cached

  // On-disconnect writes as this client keeps them (path text, write), in registration order: sent
  // again on each reconnection.
  std::vector<std::pair<std::string, WriteBatch>> onDisconnect;
  // As the service holds them for the current connection, with the identity at registration.
  struct Armed {
    std::string key;
    WriteBatch batch;
    db::AuthIdentity who;
  };
  std::vector<Armed> armed;

  std::deque<std::pair<int64_t, Event>> inbox;
  std::deque<Delivery> deliveries;
  bool drainPosted = false;
  bool pumping = false;         // the inbox pump drains when it is done; no drain task needed
  uint64_t publishMark = 0;     // == State::publishEpoch: targeted by the current publish
  std::vector<uint64_t> affectedIds;  // reused buffer

  // --- to the app ------------------------------------------------------------------------------

  void enqueue(std::function<void()> fn) {
    Delivery d;
    d.call = std::move(fn);
    enqueue(std::move(d));
  }

  void enqueue(Delivery d) {
    deliveries.push_back(std::move(d));
    if (drainPosted || pumping) return;
    drainPosted = true;
    std::weak_ptr<Impl> weak = weak_from_this();
    loop.post([weak] {
      if (auto self = weak.lock()) self->drain();
    });
  }

  // Runs the deliveries decided so far, in order. Also called right after processing an event (the
  // items are then already decided, and a drain task still queued finds nothing left).
  void drain() {
    drainPosted = false;
    auto keepAlive = shared_from_this();  // a handler may destroy the connection
    while (!deliveries.empty() && !closed) {
      Delivery d = std::move(deliveries.front());
      deliveries.pop_front();
      if (d.call) {
        d.call();
        continue;
      }
      auto it = subs.find(d.subId);
      if (it == subs.end()) continue;  // unsubscribed meanwhile
      if (d.child) {
        std::shared_ptr<const ChildHandler> handler = it->second.onChild;
        (*handler)(d.snap);
      } else {
        std::shared_ptr<const ValueHandler> handler = it->second.onValue;
        (*handler)(d.snap);
      }
    }
  }

  void log(const std::string& line) {
    if (console) console(line);
    else std::cerr << line << '\n';
  }

  // The node at path in localView as this connection may see it.
  NodePtr seen(const Path& path) const { return state->visible(who, path, db::nodeAt(localView, path)); }

  void deliverValue(uint64_t id, Sub& sub) { deliverValue(id, sub, seen(sub.path)); }
  void deliverValue(uint64_t id, Sub& sub, NodePtr n) {
    sub.live = true;
    sub.last = n;
    sub.lastExact = localExact;
    Delivery d;
    d.subId = id;
    d.snap = Snapshot(sub.path.back(), std::move(n));
    enqueue(std::move(d));
  }

  void deliverChildren(uint64_t id, const Path& path, const db::ChildWindow::Events& events) {
    const bool hides = state->hides(path);
    for (const auto& child : events.added) {
      Delivery d;
      d.subId = id;
      d.child = true;
      NodePtr node = child.node;
      if (hides) {
        Path childPath = path;
        childPath.push_back(child.key);
        node = state->visible(who, childPath, std::move(node));
      }
      d.snap = Snapshot(child.key, std::move(node));
      enqueue(std::move(d));
    }
  }

  // Delivers to every live subscription whose value changed in localView; paths are the
  // candidates (checkAll: every subscription).
  void notify(std::span<const Path> paths, bool checkAll) {
    std::vector<uint64_t> ids;
    if (checkAll) {
      for (const auto& [id, sub] : subs) ids.push_back(id);
    } else {
      localIndex.affected(paths, &affectedIds);
      ids.swap(affectedIds);
    }
    static const std::vector<Path> kRoot{Path{}};
    for (uint64_t id : ids) {
      auto it = subs.find(id);
      if (it == subs.end() || !it->second.live || it->second.denied) continue;
      Sub& sub = it->second;
      if (sub.window) {
        deliverChildren(id, sub.path,
                        sub.window->update(localView, checkAll ? std::span<const Path>(kRoot) : paths));
      } else {
        const bool hides = state->hides(sub.path);
        NodePtr now = db::nodeAt(localView, sub.path);
        if (hides) now = state->visible(who, sub.path, std::move(now));
        if (now == sub.last) continue;
        // A filtered node is built anew: its pointer says nothing about its value.
        bool exact = localExact && sub.lastExact && !checkAll && !hides;
        if (exact || !db::deepEqual(now, sub.last)) deliverValue(id, sub, std::move(now));
      }
    }
    if (!checkAll) affectedIds.swap(ids);  // keep the buffer's capacity
  }

  void startSub(uint64_t id, Sub& sub) {
    if (sub.denied) {
      // The handler still hears a first value, as it waits for one: absent. A query hears nothing.
      sub.live = true;
      if (!sub.window) deliverValue(id, sub, nullptr);
      return;
    }
    if (sub.window) {
      sub.live = true;
      deliverChildren(id, sub.path, sub.window->reset(localView));
    } else {
      deliverValue(id, sub);
    }
  }

  // True when a live value subscription at or above path keeps its value here.
  bool cacheCovers(const Path& path) const {
    for (const auto& [id, sub] : subs)
      if (sub.live && !sub.window && !sub.denied && db::isPrefix(sub.path, path)) return true;
    return false;
  }

  // --- writes ----------------------------------------------------------------------------------

  void write(WriteBatch batch) {
    if (closed) return;
    PendingWrite w;
    w.seq = nextSeq++;
    w.batch = std::move(batch);
    // In step with the service (nothing pending, nothing newer there): the service's next root is
    // exactly this client's next view, so the update is computed once and shared.
    bool inStep = connected && pending.empty() && localView == state->root;
    // A refused write takes the service's way, which answers the refusal.
    if (inStep && state->rules && !state->mayWrite(who, w.batch, nullptr)) inStep = false;
    db::UpdateResult r = db::applyUpdate(localView, w.batch);
    localView = r.root;
    localExact = inStep;
    notify(r.changed, false);
    if (inStep) {
      w.sent = true;
      uint64_t seq = w.seq;
      pending.push_back(std::move(w));
      state->publish(std::move(r), this, seq, std::nullopt);
      return;
    }
    pending.push_back(std::move(w));
    if (connected) sendPending();
  }

  void sendPending() {
    // Copies, since apply() may deliver to this very connection (its acknowledgement).
    for (auto& w : pending) {
      if (w.sent) continue;
      w.sent = true;
      if (w.conditional) state->applyIf(w.batch, w.conditions, this, w.seq);
      else state->apply(w.batch, this, w.seq, w.create);
    }
  }

  // --- from the service ------------------------------------------------------------------------

  void receive(Event ev) {
    int64_t now = loop.uptimeMs();
    int64_t due = std::max(now + delayMs, lastDueMs);
    lastDueMs = due;
    inbox.emplace_back(due, std::move(ev));
    std::weak_ptr<Impl> weak = weak_from_this();
    auto pump = [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->pumping = true;
      while (!self->inbox.empty() && self->inbox.front().first <= self->loop.uptimeMs() && !self->closed) {
        Event e = std::move(self->inbox.front().second);
        self->inbox.pop_front();
        self->process(std::move(e));
      }
      self->pumping = false;
      self->drain();
    };
    if (due <= now) loop.post(pump);
    else loop.after(due - now, pump);
  }

  void process(Event ev) {
    for (const auto& line : ev.refusals) log(line);
    serverView = ev.root;
    std::vector<Path> extra;  // pending writes whose layering may have moved
    if (ev.ack) {
      while (!pending.empty() && pending.front().seq <= ev.ack) {
        PendingWrite& w = pending.front();
        if (w.create) {
          bool created = ev.created.value_or(false);
          enqueue([done = std::move(w.done), created] { if (done) done(created); });
        } else if (w.conditional) {
          bool applied = ev.created.value_or(false);
          enqueue([done = std::move(w.doneIf), applied, found = std::move(ev.found)] {
            if (done) done(applied, found);
          });
        } else {
          for (const auto& x : w.batch) extra.push_back(x.path);
        }
        pending.pop_front();
      }
    }
    NodePtr local = serverView;
    for (const auto& w : pending) {
      if (w.decided()) continue;
      local = db::applyUpdate(local, w.batch).root;
      for (const auto& x : w.batch) extra.push_back(x.path);
    }
    localView = local;
    localExact = local == serverView;
    if (extra.empty()) {
      notify(*ev.changed, ev.checkAll);
    } else {
      extra.insert(extra.end(), ev.changed->begin(), ev.changed->end());
      notify(extra, ev.checkAll);
    }
    for (uint64_t id : ev.initial) {
      auto it = subs.find(id);
      if (it != subs.end() && !it->second.live) startSub(id, it->second);
    }
    for (auto& read : ev.gets) {
      NodePtr node = read.denied ? nullptr : seen(read.path);
      enqueue([done = std::move(read.done), snap = Snapshot(read.path.back(), std::move(node))] { done(snap); });
    }
    for (auto& answer : ev.answers) enqueue(std::move(answer));
  }

  Event snapshotEvent() const {
    Event ev;
    ev.root = state->root;
    ev.changed = std::make_shared<const std::vector<Path>>();
    return ev;
  }

  // --- connection ------------------------------------------------------------------------------

  // The service's answer to a refused request: one console line when it reaches this client.
  void refuseLater(std::string line) {
    Event ev = snapshotEvent();
    ev.refusals.push_back(std::move(line));
    receive(std::move(ev));
  }

  // Registers an on-disconnect write with the service (connected only), checked as the service
  // checks it; a refusal leaves the service's earlier registration at that path as it was.
  void arm(const std::string& key, const WriteBatch& batch) {
    std::string denied;
    if (!state->mayWrite(who, batch, &denied)) {
      return refuseLater("database: request refused: permission_denied: write denied at " + denied);
    }
    std::erase_if(armed, [&](const Armed& a) { return a.key == key; });
    armed.push_back({key, batch, who});
  }

  // Checks a subscription as the service does when it arrives; true when admitted.
  bool admit(Sub& sub) {
    const bool allowed = state->mayRead(who, sub.path);
    if (allowed && sub.denied) state->index.add(sub.globalId, sub.path);
    if (!allowed && !sub.denied) state->index.remove(sub.globalId);
    sub.denied = !allowed;
    return allowed;
  }

  // The service ends the connection: each registration runs as its own write, in order, with the
  // rights of the identity that registered it; then the service forgets them.
  void fireOnDisconnect() {
    std::vector<Armed> runs;
    runs.swap(armed);
    for (const auto& a : runs) {
      std::string denied;
      if (!state->mayWrite(a.who, a.batch, &denied)) {
        log("database: on-disconnect write at " + a.key + " refused by the access rules at " + denied);
        continue;
      }
      state->apply(a.batch, nullptr, 0, false);
    }
  }

  void drop() {
    if (!connected || closed) return;
    connected = false;
    fireOnDisconnect();
    if (networkHandler) enqueue([h = networkHandler] { h(false); });
  }

  void restore() {
    if (connected || closed) return;
    connected = true;
    // As a client library does on reconnection: its registrations and subscriptions again (the
    // service checks each with the identity now), then its unacknowledged writes in order.
    for (const auto& [key, batch] : onDisconnect) arm(key, batch);
    Event ev = snapshotEvent();
    ev.checkAll = true;
    for (auto& [id, sub] : subs) {
      if (!admit(sub)) ev.refusals.push_back("database: subscription refused: permission_denied: read denied at " +
                                             db::joinPath(sub.path));
      if (!sub.live) ev.initial.push_back(id);
    }
    for (auto& [path, done] : waitingGets) {
      Event::Read read{std::move(path), std::move(done)};
      if (!state->mayRead(who, read.path)) {
        read.denied = true;
        ev.refusals.push_back("database: read refused: permission_denied: read denied at " + db::joinPath(read.path));
      }
      ev.gets.push_back(std::move(read));
    }
    waitingGets.clear();
    sendPending();
    ev.root = state->root;
    receive(std::move(ev));
    if (networkHandler) enqueue([h = networkHandler] { h(true); });
  }

  void close() {
    if (closed) return;
    if (connected) fireOnDisconnect();
    for (const auto& [id, sub] : subs) {
      state->index.remove(sub.globalId);
      state->owners.erase(sub.globalId);
    }
    subs.clear();
    auto& cs = state->connections;
    cs.erase(std::remove(cs.begin(), cs.end(), this), cs.end());
    closed = true;
    deliveries.clear();
    inbox.clear();
  }
};

db::AuthIdentity MemoryDatabase::State::registrant(const MemoryConnection::Impl* writer, const WriteBatch& batch,
                                                   bool create) const {
  db::AuthIdentity who = writer->who;
  if (create && isRegistration(batch)) who.user = batch.front().path[1];
  return who;
}

bool MemoryDatabase::State::apply(const WriteBatch& batch, MemoryConnection::Impl* writer, uint64_t seq,
                                  bool create) {
  bool applied = true;
  db::UpdateResult r;
  std::string denied;
  // A registration replaces a record that holds no account (as tarvola-db does).
  const bool taken = create && (isRegistration(batch) ? db::holdsAccount(root, batch.front().path[1])
                                                      : db::nodeAt(root, batch.front().path) != nullptr);
  // "Already there" only to who may read the path or could have written it (as tarvola-db does).
  const bool tellsTaken = taken && (!writer || isRegistration(batch) || mayRead(writer->who, batch.front().path) ||
                                    mayWrite(writer->who, batch, &denied));
  if (tellsTaken) {
    applied = false;
    r.root = root;
  } else if (writer && !mayWrite(registrant(writer, batch, create), batch, &denied)) {
    refuse(writer, seq, create,
           std::string("database: ") + (create ? "create" : "write") + " refused: permission_denied: write denied at " +
               denied);
    return false;
  } else {
    r = db::applyUpdate(root, batch);
    // Registration: the creator of users/<name> is <name> from now on. The name was free, so a
    // device still bound to it belonged to an account that is gone: it must not come back as the
    // new owner (as tarvola-db does).
    if (create && isRegistration(batch)) {
      const std::string& user = batch.front().path[1];
      for (auto& [device, boundTo] : devices) {
        if (boundTo == user && (!writer || device != writer->who.device)) boundTo.clear();
      }
      if (writer) bind(writer->who, user);
    }
  }
  publish(std::move(r), writer, seq, create ? std::optional<bool>(applied) : std::nullopt);
  return applied;
}

void MemoryDatabase::State::refuse(MemoryConnection::Impl* writer, uint64_t seq, bool decided, std::string line) {
  // Nothing changes and only the writer hears of it. Its acknowledgement takes the write out of its
  // layer, so its own subscriptions get the value without it again.
  Event ev;
  ev.root = root;
  ev.changed = std::make_shared<const std::vector<Path>>();
  ev.ack = seq;
  if (decided) ev.created = false;
  ev.refusals.push_back(std::move(line));
  writer->receive(std::move(ev));
}

bool MemoryDatabase::State::applyIf(const WriteBatch& batch, const db::ConditionList& conditions,
                                    MemoryConnection::Impl* writer, uint64_t seq) {
  const db::AuthIdentity& who = writer->who;
  // The rights first, so that a refusal says nothing about the values.
  for (const auto& c : conditions) {
    if (!mayRead(who, c.path)) {
      refuse(writer, seq, true, "database: updateIf refused: permission_denied: read denied at " + db::joinPath(c.path));
      return false;
    }
  }
  std::string denied;
  if (!mayWrite(who, batch, &denied)) {
    refuse(writer, seq, true, "database: updateIf refused: permission_denied: write denied at " + denied);
    return false;
  }
  auto valueAt = [&](const Path& path) { return visible(who, path, db::nodeAt(root, path)); };
  if (!db::conditionsHold(conditions, valueAt)) {
    Event ev;
    ev.root = root;
    ev.changed = std::make_shared<const std::vector<Path>>();
    ev.ack = seq;
    ev.created = false;
    ev.found = db::foundValues(conditions, valueAt);
    writer->receive(std::move(ev));
    return false;
  }
  publish(db::applyUpdate(root, batch), writer, seq, true);
  return true;
}

void MemoryDatabase::State::publish(db::UpdateResult r, MemoryConnection::Impl* writer, uint64_t seq,
                                    std::optional<bool> created) {
  root = r.root;
  uint64_t epoch = ++publishEpoch;
  bool any = false;
  if (!r.changed.empty()) {
    index.affected(r.changed, &affectedIds);
    for (uint64_t id : affectedIds) {
      owners[id].first->publishMark = epoch;
      any = true;
    }
  }
  if (writer) {
    writer->publishMark = epoch;
    any = true;
  }
  if (!any) return;
  auto changed = std::make_shared<const std::vector<Path>>(std::move(r.changed));
  // In connection order, so that runs are reproducible. receive() only queues, so the list
  // cannot change under the loop.
  for (auto* c : connections) {
    if (c->publishMark != epoch || !c->connected || c->closed) continue;
    Event ev;
    ev.root = root;
    ev.changed = changed;
    if (c == writer) {
      ev.ack = seq;
      ev.created = created;
    }
    c->receive(std::move(ev));
  }
}

// --- MemoryDatabase ------------------------------------------------------------------------------

MemoryDatabase::MemoryDatabase() : state_(std::make_shared<State>()) {}
MemoryDatabase::MemoryDatabase(db::AccessRules rules) : MemoryDatabase() { state_->rules.emplace(std::move(rules)); }
MemoryDatabase::~MemoryDatabase() = default;

std::optional<db::AccessRules> MemoryDatabase::readRulesFile(const std::string& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read the access rules file " + file;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  auto rules = db::AccessRules::parseText(text.str(), &why);
  if (!rules && error) *error = "rules file " + file + ": " + why;
  return rules;
}

std::unique_ptr<MemoryDatabase> MemoryDatabase::withRulesFile(const std::string& file, std::string* error) {
  auto rules = readRulesFile(file, error);
  if (!rules) return nullptr;
  return std::make_unique<MemoryDatabase>(std::move(*rules));
}

bool MemoryDatabase::hasRules() const { return state_->rules.has_value(); }

std::unique_ptr<MemoryConnection> MemoryDatabase::connect(EventLoop& loop, std::string device) {
  auto impl = std::make_shared<MemoryConnection::Impl>(state_, loop);
  impl->presentedDevice = std::move(device);
  impl->serverView = impl->localView = state_->root;
  state_->connections.push_back(impl.get());
  return std::unique_ptr<MemoryConnection>(new MemoryConnection(std::move(impl)));
}

Snapshot MemoryDatabase::peek(std::string_view path) const {
  std::optional<Path> p = db::parsePath(path, nullptr, /*allowEmpty=*/true);
  if (!p) return {};
  return Snapshot(p->empty() ? "" : p->back(), db::nodeAt(state_->root, *p));
}

bool MemoryDatabase::write(std::string_view path, const Json& value) {
  std::optional<Path> p = db::parsePath(path);
  WriteBatch batch;
  if (!p || !db::makeSetBatch(*p, value, &batch, nullptr)) return false;
  state_->apply(batch, nullptr, 0, false);
  return true;
}

// --- MemoryConnection ----------------------------------------------------------------------------

MemoryConnection::MemoryConnection(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
MemoryConnection::~MemoryConnection() { impl_->close(); }

namespace {

// Parses a client path; on failure writes the console line and returns nothing.
std::optional<Path> clientPath(MemoryConnection::Impl& c, std::string_view call, std::string_view text) {
  std::string why;
  std::optional<Path> p = db::parsePath(text, &why);
  if (!p) c.log("database " + std::string(call) + " refused: " + why);
  return p;
}

}  // namespace

void MemoryConnection::signInAnonymously(ResultHandler done) {
  auto& c = *impl_;
  bool ok = c.connected;
  if (ok && !c.signedIn) {
    c.signedIn = true;
    auto known = c.state->devices.find(c.presentedDevice);
    if (known != c.state->devices.end()) {
      // The stored credential of an earlier run: the device, and the account it is bound to.
      c.who.device = known->first;
      c.who.user = known->second;
    } else {
      c.who.device = deviceId(c.state->nextDevice++);
      c.state->devices[c.who.device] = c.who.user;
    }
  }
  c.enqueue([done = std::move(done), ok] { if (done) done(ok); });
}

bool MemoryConnection::isSignedIn() const { return impl_->signedIn; }

void MemoryConnection::logIn(std::string_view user, std::string_view password, LoginHandler done) {
  auto& c = *impl_;
  if (!c.connected || c.closed) {
    c.enqueue([done = std::move(done)] { done(LoginResult::Unavailable); });
    return;
  }
  LoginResult result = LoginResult::Unavailable;  // not one valid key: the service's bad request
  std::optional<Path> key = db::parsePath(user);
  if (key && key->size() == 1) {
    switch (db::checkLogin(c.state->root, user, password)) {
      case db::LoginCheck::Accepted:
        result = LoginResult::Accepted;
        c.state->bind(c.who, std::string(user));
        break;
      case db::LoginCheck::NoSuchUser:
        result = LoginResult::NoSuchUser;
        break;
      case db::LoginCheck::WrongPassword:
      case db::LoginCheck::Unusable:
        result = LoginResult::WrongPassword;
        break;
    }
  }
  // The answer travels like the service's other replies: after what the service sent before.
  Event ev = c.snapshotEvent();
  ev.answers.push_back([done = std::move(done), result] { done(result); });
  c.receive(std::move(ev));
}

void MemoryConnection::logOut() { impl_->state->bind(impl_->who, ""); }

std::string MemoryConnection::user() const { return impl_->who.user; }

void MemoryConnection::get(std::string_view path, ValueHandler done) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "get", path);
  if (!p) {
    c.enqueue([done = std::move(done)] { done(Snapshot()); });
    return;
  }
  if (!c.connected) {
    if (c.cacheCovers(*p))
      c.enqueue([done = std::move(done), snap = Snapshot(p->back(), c.seen(*p))] { done(snap); });
    else
      c.waitingGets.emplace_back(std::move(*p), std::move(done));
    return;
  }
  Event ev = c.snapshotEvent();
  Event::Read read{std::move(*p), std::move(done)};
  if (!c.state->mayRead(c.who, read.path)) {
    read.denied = true;
    ev.refusals.push_back("database: read refused: permission_denied: read denied at " + db::joinPath(read.path));
  }
  ev.gets.push_back(std::move(read));
  c.receive(std::move(ev));
}

void MemoryConnection::set(std::string_view path, const Json& value) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "set", path);
  WriteBatch batch;
  std::string why;
  if (!p) return;
  if (!db::makeSetBatch(*p, value, &batch, &why)) return c.log("database set refused: " + why);
  c.write(std::move(batch));
}

void MemoryConnection::remove(std::string_view path) { set(path, nullptr); }

void MemoryConnection::update(std::string_view basePath, const PathValues& values) {
  auto& c = *impl_;
  std::optional<Path> base = clientPath(c, "update", basePath);
  if (!base || values.empty()) return;
  WriteBatch batch;
  std::string why;
  if (!db::makeWriteBatchFromMap(*base, values, &batch, &why)) return c.log("database update refused: " + why);
  c.write(std::move(batch));
}

void MemoryConnection::create(std::string_view path, const Json& value, ResultHandler done) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "create", path);
  WriteBatch batch;
  std::string why;
  auto refuse = [&] { c.enqueue([done = std::move(done)] { if (done) done(false); }); };
  if (!p) return refuse();
  if (!db::makeSetBatch(*p, value, &batch, &why)) {
    c.log("database create refused: " + why);
    return refuse();
  }
  if (!batch.front().node) return refuse();  // nothing to create
  Impl::PendingWrite w;
  w.seq = c.nextSeq++;
  w.batch = std::move(batch);
  w.create = true;
  w.done = std::move(done);
  c.pending.push_back(std::move(w));
  if (c.connected) c.sendPending();
}

void MemoryConnection::updateIf(std::string_view basePath, const PathConditions& conditions,
                                const PathValues& values, ConditionalHandler done) {
  auto& c = *impl_;
  auto refuse = [&] { c.enqueue([done = std::move(done)] { if (done) done(false, PathValues{}); }); };
  std::optional<Path> base = clientPath(c, "updateIf", basePath);
  if (!base) return refuse();
  Impl::PendingWrite w;
  std::string why;
  if (!db::makeWriteBatchFromMap(*base, values, &w.batch, &why) ||
      !db::makeConditions(*base, conditions, &w.conditions, &why)) {
    c.log("database updateIf refused: " + why);
    return refuse();
  }
  w.seq = c.nextSeq++;
  w.conditional = true;
  w.doneIf = std::move(done);
  c.pending.push_back(std::move(w));
  if (c.connected) c.sendPending();
}

// Indexes a new value subscription or query and delivers its first value (or, offline, the
// cached one when the cache covers it).
static SubscriptionId registerSubscription(MemoryConnection::Impl& c, uint64_t id, MemoryConnection::Impl::Sub& sub) {
  sub.globalId = c.state->nextGlobalId++;
  c.state->index.add(sub.globalId, sub.path);
  c.state->owners[sub.globalId] = {&c, id};
  c.localIndex.add(id, sub.path);
  if (!c.connected) {
    if (c.cacheCovers(sub.path)) c.startSub(id, sub);
    return SubscriptionId{id};
  }
  Event ev = c.snapshotEvent();
  if (!c.admit(sub)) {
    ev.refusals.push_back(std::string("database: ") + (sub.window ? "query" : "subscription") +
                          " refused: permission_denied: read denied at " + db::joinPath(sub.path));
  }
  ev.initial.push_back(id);
  c.receive(std::move(ev));
  return SubscriptionId{id};
}

SubscriptionId MemoryConnection::subscribe(std::string_view path, ValueHandler handler) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "subscribe", path);
  if (!p || !handler) return {};
  uint64_t id = c.nextSubId++;
  Impl::Sub& sub = c.subs[id];
  sub.path = *p;
  sub.onValue = std::make_shared<const ValueHandler>(std::move(handler));
  return registerSubscription(c, id, sub);
}

SubscriptionId MemoryConnection::subscribeChildAdded(std::string_view path, const ChildQuery& query,
                                                     ChildHandler handler) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "query", path);
  if (!p || !handler) return {};
  std::string why;
  std::optional<Path> orderBy = db::parsePath(query.orderByChild, &why);
  if (!orderBy) {
    c.log("database query refused: orderByChild " + why);
    return {};
  }
  if (query.limit == 0) {
    c.log("database query refused: limit 0");
    return {};
  }
  uint64_t id = c.nextSubId++;
  Impl::Sub& sub = c.subs[id];
  sub.path = *p;
  sub.onChild = std::make_shared<const ChildHandler>(std::move(handler));
  sub.window = std::make_unique<db::ChildWindow>(*p, *orderBy, query.limit);
  return registerSubscription(c, id, sub);
}

void MemoryConnection::unsubscribe(SubscriptionId id) {
  auto& c = *impl_;
  auto it = c.subs.find(id.value);
  if (it == c.subs.end()) return;
  c.state->index.remove(it->second.globalId);
  c.state->owners.erase(it->second.globalId);
  c.localIndex.remove(id.value);
  c.subs.erase(it);
}

void MemoryConnection::onDisconnectSet(std::string_view path, const Json& value) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "onDisconnectSet", path);
  WriteBatch batch;
  std::string why;
  if (!p) return;
  if (!db::makeSetBatch(*p, value, &batch, &why)) return c.log("database onDisconnectSet refused: " + why);
  std::string key = db::joinPath(*p);
  std::erase_if(c.onDisconnect, [&](const auto& entry) { return entry.first == key; });
  c.onDisconnect.emplace_back(key, batch);
  if (c.connected && !c.closed) c.arm(key, batch);
}

void MemoryConnection::onDisconnectCancel(std::string_view path) {
  auto& c = *impl_;
  std::optional<Path> p = clientPath(c, "onDisconnectCancel", path);
  if (!p) return;
  std::string key = db::joinPath(*p);
  std::erase_if(c.onDisconnect, [&](const auto& entry) { return entry.first == key; });
  std::erase_if(c.armed, [&](const auto& a) { return a.key == key; });
}

void MemoryConnection::setNetworkStateHandler(ResultHandler handler) {
  auto& c = *impl_;
  c.networkHandler = std::move(handler);
  if (c.networkHandler) c.enqueue([h = c.networkHandler, up = c.connected] { h(up); });
}

bool MemoryConnection::isConnected() const { return impl_->connected; }
void MemoryConnection::setConsoleSink(ConsoleSink sink) { impl_->console = std::move(sink); }

void MemoryConnection::dropConnection() { impl_->drop(); }
void MemoryConnection::restoreConnection() { impl_->restore(); }
void MemoryConnection::setDeliveryDelayMs(int64_t ms) { impl_->delayMs = std::max<int64_t>(0, ms); }

const db::AuthIdentity& MemoryConnection::identity() const { return impl_->who; }
void MemoryConnection::setUser(std::string user) { impl_->state->bind(impl_->who, user); }
void MemoryConnection::setOperator(bool isOperator) { impl_->who.isOperator = isOperator; }

}  // namespace tarvola
