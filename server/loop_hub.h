#pragma once
// LoopHub: what the event loops of one service share (docs/server.md, "Threads").
//
// Each loop (a ServiceCore on its own thread) owns its connections, their subscriptions and query
// windows, and a view of the tree: the tree as of the last commit it has taken in. Every write of
// every loop goes through one short step here, under one lock: the access rules and conditions are
// judged on the latest tree, the batch is applied, `rev` counts it and its journal record (encoded
// beforehand) is queued, and the result is put into every loop's inbox, all in that one step. So every loop takes
// in the commits in `rev` order and each one whole, and the journal's order is the commit order.
// What is costly about an update (the deltas, their frames, the sockets) is done by each loop for
// its own connections, in parallel; a delta that listeners on several loops need is computed once,
// by the first of them (Commit::delta).
//
// The store is touched only under the lock: the tree, the device credentials and their bindings.
// The hub also keeps what must hold across connections whatever loop they are on: the failed-login
// budgets of user names, the connections' resume tokens and ids, and the count of connections.
//
// A connection may move to another loop (ServiceCore::moveSession): the loop of the partition most
// of its events come from, so that a room's members end up on one loop and an update of the room
// wakes that loop alone. The loop of a partition is fixed by its name (loopOfPath).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/node.h"
#include "db/update.h"
#include "server/login_budgets.h"
#include "server/store.h"

namespace tarvola::server {

struct CoreLimits;
class ServiceCore;

class LoopHub {
 public:
  // One applied update as every loop takes it in.
  class Commit {
   public:
    Commit(db::UpdateResult result, uint64_t revision, uint64_t ticket)
        : root(std::move(result.root)), changed(std::move(result.changed)), revision(revision), ticket(ticket) {}
    const db::NodePtr root;
    const std::vector<db::Path> changed;
    const uint64_t revision;
    const uint64_t ticket;  // the store's queued ticket once it was applied

    // The serialised changes from before to after (null: no visible change), computed by compute
    // the first time a loop asks for that pair and shared with every other loop that asks. The
    // entries hold both nodes, so no address in the table can be reused while the commit lives.
    std::shared_ptr<const std::string> delta(const db::NodePtr& before, const db::NodePtr& after,
                                             const std::function<std::shared_ptr<const std::string>()>& compute) const;

   private:
    struct Shared {
      db::NodePtr before, after;
      std::shared_ptr<const std::string> changes;
    };
    mutable std::mutex mutex_;
    mutable std::map<std::pair<const db::Node*, const db::Node*>, Shared> deltas_;
  };

  // A loop, as the hub reaches it. Called from any thread; each must only queue and return.
  class Loop {
   public:
    virtual ~Loop() = default;
    // Called under the hub's lock, so every loop receives the commits in one order. True: the
    // loop must be woken (wake(), called once the lock is let go, so that no system call of the
    // wake-up lengthens the commit step).
    virtual bool deliver(std::shared_ptr<const Commit> commit) = 0;
    virtual void wake() = 0;
    // The store's durable ticket moved (durableTicket()). Called where the store reports, the
    // journal's writer thread in the service, outside the commit lock: each loop is woken by the
    // report itself, not through another loop.
    virtual void durableMoved() = 0;
    // Runs task on the loop once it has taken in every commit delivered before it.
    virtual void run(std::function<void()> task) = 0;
  };

  LoopHub(Store& store, const CoreLimits& limits);
  ~LoopHub();
  LoopHub(const LoopHub&) = delete;
  LoopHub& operator=(const LoopHub&) = delete;

  struct Snapshot {
    db::NodePtr root;
    uint64_t revision = 0;
    uint64_t ticket = 0;
    size_t index = 0;  // the loop's number
  };
  // A loop joins with the tree as it is: every later commit reaches its inbox. Loops are numbered
  // in the order they join.
  Snapshot join(Loop& loop, ServiceCore& core);
  void leave(Loop& loop);
  size_t loopCount() const;
  ServiceCore* core(size_t index) const;
  // The loop that a connection listening to path belongs on: its partition's (the first two
  // segments; every loop's count of loops is the same once they have joined). npos for a path
  // above the partitions, or with one loop.
  size_t loopOfPath(const db::Path& path) const;
  static constexpr size_t npos = static_cast<size_t>(-1);

  // The step of a write of batch. judge sees the latest tree and revision and says whether batch
  // is applied; what is applied reaches every loop before the lock is let go. The batch's journal
  // record is encoded before the lock is taken, on the caller's thread, so that the serial step
  // holds only the judging, the apply and the deliveries.
  struct Outcome {
    bool applied = false;   // the batch changed the tree
    uint64_t revision = 0;  // the revision after the step
    uint64_t ticket = 0;    // the store's queued ticket after the step
  };
  using Judge = std::function<bool(const db::NodePtr& latest, uint64_t revision)>;
  Outcome commit(const db::WriteBatch& batch, const Judge& judge);

  uint64_t revision() const;

  // Device records; the writes return the store's queued ticket after them.
  uint64_t addDevice(const std::string& device, const std::string& secretHash);
  std::optional<std::string> deviceSecretHash(const std::string& device) const;
  uint64_t bindDeviceUser(const std::string& device, const std::string& user);
  std::string deviceUser(const std::string& device) const;
  // Unbinds every device bound to user but keep (a registration of a freed name).
  uint64_t unbindOthers(const std::string& user, const std::string& keep);

  uint64_t durableTicket() const { return durable_.load(std::memory_order_seq_cst); }
  // Runs fn under the hub's lock: the service's calls into the store itself (snapshots, a flush)
  // go through here, so they never meet a commit. The store's durable reports need not: they
  // take only the lock of the list of loops.
  void locked(const std::function<void()>& fn);

  LoginBudgets& logins() { return logins_; }

  // Resume tokens: which loop holds the connection of a token, and under which id there.
  void registerToken(const std::string& token, ServiceCore& core, uint64_t session);
  void forgetToken(const std::string& token);
  struct Holder {
    ServiceCore* core = nullptr;
    uint64_t session = 0;
  };
  std::optional<Holder> holderOf(const std::string& token) const;

  // Connection ids are the hub's, so that a connection keeps its id when it moves between loops.
  uint64_t newSessionId() { return nextSession_.fetch_add(1, std::memory_order_relaxed); }
  void connectionMoved() { moves_.fetch_add(1, std::memory_order_relaxed); }
  uint64_t connectionsMoved() const { return moves_.load(std::memory_order_relaxed); }

  void connectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void connectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  size_t connections() const { return connections_.load(std::memory_order_relaxed); }

 private:
  // The store's durable handler, on whatever thread the store reports.
  void durableReported();

  Store& store_;
  mutable std::mutex mutex_;
  // Changed under both locks (mutex_ first), so that either one keeps it still: a commit reads it
  // under mutex_, a durable report under loopsMutex_, and a loop that has left gets neither.
  std::vector<Loop*> loops_;
  std::vector<ServiceCore*> cores_;  // beside loops_, under the same locks
  mutable std::mutex loopsMutex_;
  std::atomic<uint64_t> durable_{0};
  LoginBudgets logins_;
  mutable std::mutex tokensMutex_;
  std::unordered_map<std::string, Holder> tokens_;
  std::atomic<size_t> connections_{0};
  std::atomic<uint64_t> nextSession_{1};
  std::atomic<uint64_t> moves_{0};
};

}  // namespace tarvola::server
