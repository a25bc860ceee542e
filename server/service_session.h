#pragma once
// The state ServiceCore keeps per connection, per subscription and per shared query: private to
// the core's own files (service_core.cc and the op handlers beside it).
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/access_rules.h"
#include "db/child_query.h"
#include "db/update.h"
#include "server/accounts.h"
#include "server/service_core.h"
#include "server/watched_paths.h"

namespace tarvola::server {

// A frame that arrived while its connection waited for a login's check.
struct ServiceCore::Held {
  enum class Kind { Text, Binary, Oversized };  // Oversized: over maxFrameBytes, text not kept
  Kind kind = Kind::Text;
  std::string text;
};

struct ServiceCore::Session {
  SessionId id;
  std::shared_ptr<SessionSink> sink;
  std::string peer;
  std::string token;
  bool greeted = false;
  db::AuthIdentity who;
  size_t badInARow = 0;
  FailureBudget failures{0, 0};
  struct SubRef {
    uint64_t indexId;
    bool isQuery;
  };
  std::map<uint64_t, SubRef> subs;
  struct Registration {
    std::string path;
    db::WriteBatch batch;
    db::AuthIdentity who;
  };
  std::vector<Registration> onDisconnect;  // in registration order
  // A login's password is being checked: the frames after it wait in held, in arrival order.
  bool awaitingLogin = false;
  // Its hello resumed a connection of another loop: the frames after it wait until that one has
  // ended there (its on-disconnect writes applied), and hello is answered then.
  bool awaitingResume = false;
  bool dispatching = false;  // one of its frames is being handled (a verifier may answer within it)
  bool discarding = false;   // closed for holding too much: nothing more is handled or answered
  std::deque<Held> held;
  size_t heldBytes = 0;  // of the texts in held; at most maxHeldBytes
  // Where its events come from: a majority vote over the loops of the partitions of the last
  // events (LoopHub::loopOfPath), counted in windows of kTrafficWindow events. A window won
  // clearly by another loop's partition asks for the move (moveTo), made at the connection's next
  // quiet moment (ServiceCore::moveWanted).
  size_t candidate = LoopHub::npos;
  int votes = 0;
  int seen = 0;
  size_t moveTo = LoopHub::npos;
};

// A connection on its way from one loop to another: all its core keeps of it, taken out of the
// loop it leaves as of revision `after` and settled into the other's at that same point of the
// commit order, so that it misses no event and sees none twice.
struct ServiceCore::Moving {
  std::unique_ptr<Session> session;
  struct Listen {
    uint64_t sub;
    db::Path path;
    db::NodePtr lastSent;
  };
  std::vector<Listen> listens;
  struct Query {
    uint64_t sub;
    db::Path path, orderBy;
    size_t limit;
  };
  std::vector<Query> queries;
  std::vector<Outgoing> waiting;  // its frames waiting for the disk, in order, with their tickets
  uint64_t after = 0;
};

// Marks a connection as handling one of its frames for a scope. At the end the connection is
// looked up again rather than touched through a reference: a sink may have ended it meanwhile.
class ServiceCore::Dispatching {
 public:
  Dispatching(ServiceCore& core, Session& session) : core_(core), id_(session.id) { session.dispatching = true; }
  ~Dispatching() {
    if (auto it = core_.sessions_.find(id_); it != core_.sessions_.end()) it->second->dispatching = false;
  }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;

 private:
  ServiceCore& core_;
  SessionId id_;
};

// The core's mailbox in the hub: commits in `rev` order, connections moving in (each at its point
// among the commits) and tasks from other loops, taken in on the core's thread. Filled from any
// thread; a drain is posted when something arrives that the loop must see now and none is pending.
//
// A commit that none of the loop's subscriptions can see (WatchedPaths) does not wake it: it waits
// for the next one that does, the loop's next request or a wake-up for anything else, and the loop
// is woken anyway once kMaxUnseenCommits wait, so that old trees do not pile up. Durable reports
// wake the loop only while it holds frames for the disk.
class ServiceCore::Inbox final : public LoopHub::Loop {
 public:
  static constexpr size_t kMaxUnseenCommits = 256;

  explicit Inbox(ServiceCore& core) : core_(core) {}
  bool deliver(std::shared_ptr<const LoopHub::Commit> commit) override {
    std::lock_guard lock(mutex_);
    const bool seen = watched_.touches(commit->changed);
    commits_.push_back(std::move(commit));
    if (!core_.post_ || drainPending_) return false;
    if (!seen && commits_.size() < kMaxUnseenCommits) return false;
    drainPending_ = true;
    return true;
  }
  void wake() override {
    core_.post_([&core = core_] { core.drainInbox(); });
  }
  void durableMoved() override {
    if (!core_.post_) return core_.release();  // the core's own hub: on its thread already
    if (!holding_.load(std::memory_order_seq_cst)) return;
    std::lock_guard lock(mutex_);
    if (releasePending_) return;
    releasePending_ = true;
    core_.post_([&core = core_] {
      {
        std::lock_guard lock(core.inbox_->mutex_);
        core.inbox_->releasePending_ = false;
      }
      core.release();
    });
  }
  // Set by the core before it looks at the durable ticket again after queuing a frame for the
  // disk (LoopHub::durableReported pairs with it), cleared when nothing waits any more.
  void holding(bool holds) { holding_.store(holds, std::memory_order_seq_cst); }
  void run(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wakeLocked();
  }
  // Under the hub's lock, so that it lands between the commits up to its revision and the next.
  void arrive(std::unique_ptr<Moving> moving) {
    std::lock_guard lock(mutex_);
    arrivals_.push_back(std::move(moving));
    wakeLocked();
  }
  void watch(const db::Path& path) {
    std::lock_guard lock(mutex_);
    watched_.add(path);
  }
  void unwatch(const db::Path& path) {
    std::lock_guard lock(mutex_);
    watched_.remove(path);
  }
  // A drain begins: whatever arrives from now on posts another.
  void beginDrain() {
    std::lock_guard lock(mutex_);
    drainPending_ = false;
  }
  // Swaps what arrived into the outs (emptied by the caller after use, so that the buffers are
  // reused). Both at once: every commit up to an arrival's revision comes with it or before it.
  void take(std::vector<std::shared_ptr<const LoopHub::Commit>>& commits, std::vector<std::unique_ptr<Moving>>& arrivals) {
    std::lock_guard lock(mutex_);
    commits.swap(commits_);
    arrivals.swap(arrivals_);
  }
  std::deque<std::function<void()>> takeTasks() {
    std::lock_guard lock(mutex_);
    return std::exchange(tasks_, {});
  }

 private:
  void wakeLocked() {
    if (!core_.post_ || drainPending_) return;
    drainPending_ = true;
    core_.post_([&core = core_] { core.drainInbox(); });
  }

  ServiceCore& core_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<const LoopHub::Commit>> commits_;
  std::vector<std::unique_ptr<Moving>> arrivals_;
  std::deque<std::function<void()>> tasks_;
  WatchedPaths watched_;
  std::atomic<bool> holding_{false};
  bool drainPending_ = false;
  bool releasePending_ = false;
};

struct ServiceCore::Listener {
  SessionId session;
  uint64_t sub;
  db::Path path;
  db::NodePtr lastSent;
  size_t loop;  // of its partition (LoopHub::loopOfPath)
};

struct ServiceCore::SharedQuery {
  std::string key;
  std::unique_ptr<db::QueryWindow> window;
  std::set<std::pair<SessionId, uint64_t>> members;
};

}  // namespace tarvola::server
