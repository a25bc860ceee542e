#pragma once
// The state ServiceCore keeps per connection, per subscription and per shared query: private to
// the core's own files (service_core.cc and the op handlers beside it).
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

// The core's mailbox in the hub: commits in `rev` order and tasks from other loops, taken in on
// the core's thread. Filled from any thread; a drain is posted when it receives something and
// none is pending.
class ServiceCore::Inbox final : public LoopHub::Loop {
 public:
  explicit Inbox(ServiceCore& core) : core_(core) {}
  bool deliver(std::shared_ptr<const LoopHub::Commit> commit) override {
    std::lock_guard lock(mutex_);
    commits_.push_back(std::move(commit));
    if (!core_.post_ || drainPending_) return false;
    drainPending_ = true;
    return true;
  }
  void wake() override {
    core_.post_([&core = core_] { core.drainInbox(); });
  }
  void durableMoved() override {
    if (!core_.post_) return core_.release();  // the core's own hub: on its thread already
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
  void run(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wakeLocked();
  }
  // A drain begins: whatever arrives from now on posts another.
  void beginDrain() {
    std::lock_guard lock(mutex_);
    drainPending_ = false;
  }
  // Swaps what arrived into out (emptied by the caller after use), so that the buffers are reused.
  void takeCommits(std::vector<std::shared_ptr<const LoopHub::Commit>>& out) {
    std::lock_guard lock(mutex_);
    out.swap(commits_);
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
  std::deque<std::function<void()>> tasks_;
  bool drainPending_ = false;
  bool releasePending_ = false;
};

struct ServiceCore::Listener {
  SessionId session;
  uint64_t sub;
  db::Path path;
  db::NodePtr lastSent;
};

struct ServiceCore::SharedQuery {
  std::string key;
  std::unique_ptr<db::QueryWindow> window;
  std::set<std::pair<SessionId, uint64_t>> members;
};

}  // namespace tarvola::server
