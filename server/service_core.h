#pragma once
// ServiceCore: the whole database service without sockets. It takes the text frames that
// connections receive, validates them, checks them against the access rules, applies them to the store,
// and produces the frames each connection must be sent (docs/protocol.md). The network layer is a
// thin shell around it; tests and the fuzzer drive it directly.
//
// Threading: every method is called on one thread (its event loop). A service may run several
// loops, each with a core of its own holding its connections, their subscriptions and query
// windows, and a view of the tree (server/loop_hub.h): writes go through the hub's one commit
// step, and every core takes in every commit in `rev` order, from its inbox. The subscription
// index and the query windows are the core's own and need no locks, and one connection's requests
// are applied strictly in order. A core built on a Store alone is the only loop of a hub of its
// own, and runs the store's durable handler on its thread.
//
// Durability: no frame that shows a write leaves before the store reports that write durable (a new
// device and a device's user binding count as writes: the ack of signIn, login, logout or a
// registration waits for them too).
// Frames are queued in one outbox in production order, each tagged with the store's queued ticket
// at that moment; the durable handler releases every frame whose ticket is on disk. Frames of a
// connection thus keep their order, and an ack always follows the events its write caused.
//
// Logins: the password check is handed to a PasswordVerifier (server/password_verifier.h), which
// may answer later (a worker pool). Until it does, the connection's later frames are held in
// order and handled when the result is in, so each is judged with the identity the login gives;
// other connections go on meanwhile. The held frames are bounded (CoreLimits::maxHeldFrames and
// maxHeldBytes): past that the connection is closed with 1008.
//
// Requests are dispatched through a table of ops (service_core.cc): each op's name, its handler and
// what it needs before it is handled. The handlers live by subject: service_identity.cc (hello,
// signIn, logout, operator), service_login.cc (login, with its budgets in login_budgets.h),
// service_reads.cc (get, listen, query, unlisten), service_writes.cc (set, remove, update, create,
// the on-disconnect writes and the events of a commit).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/child_query.h"
#include "db/stored_password.h"
#include "db/access_rules.h"
#include "db/subscription_index.h"
#include "server/accounts.h"
#include "server/login_budgets.h"
#include "server/loop_hub.h"
#include "server/ordered_indexes.h"
#include "server/outgoing_frame.h"
#include "server/password_verifier.h"
#include "server/store.h"

namespace tarvola::server {

// Where a connection's outgoing frames go (the WebSocket session; a recorder in tests). send()
// and close() only queue: they must not call back into the core (the connection ends later, when
// its owner calls ServiceCore::close()), since the core goes on using the connection after them.
class SessionSink {
 public:
  virtual ~SessionSink() = default;
  virtual void send(std::string frame) = 0;
  // A frame whose body may be shared with other connections. A sink that writes the pieces as
  // they are (the WebSocket session) saves the copy; the others get the frame as one text.
  virtual void sendFrame(OutgoingFrame frame) { send(frame.flatten()); }
  // Sends a close with code after the frames already sent. The connection then ends and the owner
  // calls ServiceCore::close().
  virtual void close(uint16_t code, std::string reason) = 0;
};

struct CoreLimits {
  size_t maxFrameBytes = 1 << 20;
  size_t maxDepth = 32;  // at most db::kMaxDepth
  size_t maxSubscriptions = 1000;
  size_t maxOnDisconnect = 100;
  size_t maxQueryLimit = 10000;
  size_t maxBadFramesInARow = 100;
  // Failed login and operator attempts per connection: this many at once, then this many a second.
  double failedLoginBurst = 5;
  double failedLoginsPerSecond = 1;
  // Failed logins per user name, whatever the connection: a guesser cannot start afresh by
  // reconnecting. This many at once, then one every 1 / this many seconds.
  double failedLoginBurstPerUser = 10;
  double failedLoginsPerSecondPerUser = 0.2;
  // User names whose failures are remembered at most; the fully refilled ones are forgotten first.
  size_t maxUsersWithFailures = 100000;
  // Frames of one connection held while its login is checked; past either bound it is closed.
  size_t maxHeldFrames = 1000;
  size_t maxHeldBytes = 8 << 20;
  // Announced in the hello reply; enforced by the network layer.
  size_t framesPerSecond = 200;  // 0: unlimited
  size_t burst = 400;
  int64_t idleTimeoutMs = 30000;
  size_t maxOutgoingBytes = 16 << 20;
};

class ServiceCore {
 public:
  using SessionId = uint64_t;
  using NowMs = std::function<int64_t()>;  // Unix milliseconds
  using Log = std::function<void(const std::string&)>;

  // verifier: where login password checks go (it must outlive the core); none: checked at once.
  // The only loop over store, on the thread that calls it.
  ServiceCore(Store& store, const db::AccessRules& rules, CoreLimits limits, NowMs now, Log log,
              PasswordVerifier* verifier = nullptr);
  // Runs fn on this core's loop thread, later (from any thread).
  using Post = std::function<void(std::function<void()>)>;
  // One of the loops of hub (which must outlive it); post puts work onto its thread.
  ServiceCore(LoopHub& hub, Post post, const db::AccessRules& rules, CoreLimits limits, NowMs now, Log log,
              PasswordVerifier* verifier = nullptr);
  ~ServiceCore();
  ServiceCore(const ServiceCore&) = delete;
  ServiceCore& operator=(const ServiceCore&) = delete;

  // A new connection; its frames go to sink.
  SessionId open(std::shared_ptr<SessionSink> sink, std::string peer);
  // One text frame received on a connection.
  void receive(SessionId session, std::string_view frame);
  // A binary frame received (refused).
  void receiveBinary(SessionId session);
  // The connection ended (any cause): its on-disconnect writes run now. Unknown ids are ignored.
  void close(SessionId session);
  // Shutdown: ends every connection as close() does, then asks each sink to close with code.
  void closeAll(uint16_t code, const std::string& reason);

  // Connections follow their traffic: the core of the loop a connection should move to (the loop
  // of the partition most of its recent events came from), when it asked for one and is between
  // requests with nothing pending (no login being checked, no frame held); null otherwise. The
  // network layer moves its socket to that loop first, then calls moveSession.
  ServiceCore* moveWanted(SessionId session);
  // Hands the connection over to `to` (another loop of the same hub): its subscriptions with what
  // they last sent, its on-disconnect writes, its frames waiting for the disk and its identity,
  // at one point of the commit order. From then on its requests go to `to`, under the same id.
  void moveSession(SessionId session, ServiceCore& to);

  // The operator credential (`operator` op); empty disables operator access. Only a digest is kept.
  void setOperatorCredential(std::string_view credential) { operator_.set(credential); }
  bool operatorEnabled() const { return operator_.enabled(); }

  // One op of the protocol as the dispatcher sees it. Every op but hello needs the connection's
  // hello first; one that needs a sign-in or operator access is refused (permission_denied) on a
  // connection without it, before its handler runs. writes: the op may change the tree or the
  // device records (its ack then waits for the disk); no other op changes either.
  struct OpInfo {
    std::string_view name;
    bool needsHello;
    bool needsSignIn;
    bool needsOperator;
    bool writes;
  };
  static std::vector<OpInfo> opTable();

  // Keeps the children of path ordered by orderBy from now on (server/ordered_indexes.h): the
  // queries on them that every reader sees whole are answered from the index.
  void keepIndex(const db::Path& path, const db::Path& orderBy) { orderedIndexes_.keep(path, orderBy, tree()); }

  size_t sessionCount() const { return sessions_.size(); }
  // The revision of this core's view (the hub's latest once its inbox is taken in).
  uint64_t revision() const { return ownStore_ ? ownStore_->revision() : viewRevision_; }
  const CoreLimits& limits() const { return limits_; }

 private:
  ServiceCore(Store& store, std::unique_ptr<LoopHub> ownHub, const db::AccessRules& rules, CoreLimits limits,
              NowMs now, Log log, PasswordVerifier* verifier);
  struct Session;
  struct Listener;
  struct SharedQuery;
  struct Moving;
  using Json = nlohmann::json;
  // Frames the service sends: objects keep the order they were built in, so that values from the
  // tree list their keys in the tree's key order (docs/protocol.md section 3).
  using Out = nlohmann::ordered_json;
  using Handler = void (ServiceCore::*)(Session& session, const Json& frame, const Json& id);
  struct Op;
  static const Op kOps[];
  static const Op* findOp(std::string_view name);

  struct Held;
  class Dispatching;
  // One frame of a connection whose earlier frames are all handled.
  void dispatch(Session& session, Held& frame);
  void dispatchText(Session& session, std::string_view text);
  void dispatchBinary(Session& session);
  void refuseOversized(Session& session);
  // Any first frame but a well-formed hello: hello_required, then a close (1008).
  void refuseBeforeHello(Session& session, const Json& id);
  // Keeps a frame that arrived while the connection waits for a login's check.
  void hold(Session& session, Held frame);
  // Handles the held frames of a connection in order, until one waits again.
  void drainHeld(SessionId id);
  void drainHeldFrames(SessionId id);
  void handle(Session& session, const Json& frame, const Json& id);

  // The op handlers, one per entry of kOps.
  void hello(Session& session, const Json& frame, const Json& id);
  void signIn(Session& session, const Json& frame, const Json& id);
  void login(Session& session, const Json& frame, const Json& id);
  void logout(Session& session, const Json& frame, const Json& id);
  void becomeOperator(Session& session, const Json& frame, const Json& id);
  void ping(Session& session, const Json& frame, const Json& id);
  void get(Session& session, const Json& frame, const Json& id);
  void write(Session& session, const Json& frame, const Json& id);  // set, remove, update, create
  void updateIf(Session& session, const Json& frame, const Json& id);
  void listen(Session& session, const Json& frame, const Json& id);
  void query(Session& session, const Json& frame, const Json& id);
  void unlisten(Session& session, const Json& frame, const Json& id);
  void onDisconnectSet(Session& session, const Json& frame, const Json& id);
  void onDisconnectCancel(Session& session, const Json& frame, const Json& id);

  // The verifier's answer to a login of session (which may have ended since).
  // checked: the stored password the check was made against.
  void loginChecked(SessionId sessionId, const std::string& user, const Json& id, const db::NodePtr& checked,
                    db::PasswordCheck result);
  // Binds the connection to user (empty: unbinds) and, when it is signed in, its device too.
  void bindUser(Session& session, const std::string& user);
  // The connection's identity changed: its subscriptions show at once what the new one may read.
  void identityChanged(Session& session);

  // Queries. A window is shared by the identical queries of every connection that sees the same
  // rows; where the access rules may hide something below the queried node, that is only the
  // connections of one identity, and the window orders and cuts what that identity may read.
  // Returns the window's index id.
  // The key of the window for who; *readable: who may read path; *perIdentity: the window is who's own.
  std::string queryKey(const db::AuthIdentity& who, const db::Path& path, const db::Path& orderBy, size_t limit,
                       bool* readable, bool* perIdentity) const;
  uint64_t joinQuery(Session& session, uint64_t sub, const db::Path& path, const db::Path& orderBy, size_t limit);
  void leaveQuery(SessionId session, uint64_t sub, uint64_t indexId);
  // A new window of a query: over the ordered index of path by orderBy when one is kept and the
  // window has no row view, otherwise ordering the children itself.
  std::unique_ptr<db::QueryWindow> makeWindow(const db::Path& path, const db::Path& orderBy, size_t limit,
                                              db::ChildWindow::RowView view) const;
  Out addedRows(const Session& session, const db::Path& path, const std::vector<db::ChildWindow::Child>& rows) const;

  // The step of a write in the hub (LoopHub::commit), then every commit delivered so far is taken in,
  // so that the events the write caused on this core are queued before its reply.
  LoopHub::Outcome commit(const db::WriteBatch& batch, const LoopHub::Judge& judge);
  // Takes in the commits in the inbox, in order: the view moves on and every affected
  // subscription of this core is sent its event.
  void takeInCommits();
  void takeIn(const LoopHub::Commit& commit);
  // Posted when the inbox receives something: the commits, then the tasks.
  void drainInbox();
  // Runs task on this core's loop after the commits delivered so far (at once without a loop).
  void onLoop(std::function<void()> task);
  // A connection of another loop resumed one of ours: it ends here, on-disconnect writes and all.
  void endResumed(SessionId id);
  // Ends the connection of token wherever it is now (it may have moved since it was looked up),
  // then runs then on this loop.
  void endResumedThen(const std::string& token, SessionId id, std::function<void()> then);
  // A connection leaves this loop (under the hub's lock, the view as of the latest commit), or
  // settles into it at the arrival's point among the commits.
  std::unique_ptr<Moving> takeOut(SessionId id);
  void settle(std::unique_ptr<Moving> moving);
  // One event of a subscription in the partition of loop reached session.
  void noteTraffic(Session& session, size_t loop);
  // A subscription begins or ends watching path: the inbox wakes the loop for what concerns it.
  void watch(const db::Path& path);
  void unwatch(const db::Path& path);
  // Ours is the new connection: the old one has ended on its loop; hello is answered now.
  void resumed(SessionId id, const Json& helloId);
  void helloReply(Session& session, const Json& id);
  // The tree as this core sees it. The only loop of its own hub reads the store itself, as does
  // everything else on its thread.
  const db::NodePtr& tree() const { return ownStore_ ? ownStore_->root() : viewRoot_; }
  // A frame that shows the tree as this core sees it, or a device record it wrote, waits for this.
  uint64_t queuedTicket() const { return ownStore_ ? ownStore_->queuedTicket() : std::max(viewTicket_, ownTicket_); }
  uint64_t durableTicket() const { return ownStore_ ? ownStore_->durableTicket() : hub_.durableTicket(); }
  void wrote(uint64_t ticket) { ownTicket_ = std::max(ownTicket_, ticket); }
  void endSession(SessionId id);
  void dropSubscription(Session& session, uint64_t sub);
  db::NodePtr visible(const db::AuthIdentity& who, const db::Path& path, const db::NodePtr& node) const;
  // What who may see at path: nothing where it may not read path itself, else visible().
  db::NodePtr seenBy(const db::AuthIdentity& who, const db::Path& path, const db::NodePtr& node) const;

  void emit(const std::shared_ptr<SessionSink>& sink, const Out& frame);
  void emitFrame(const std::shared_ptr<SessionSink>& sink, OutgoingFrame frame);
  void emitClose(const std::shared_ptr<SessionSink>& sink, uint16_t code, std::string reason);
  void reply(Session& session, const Json& id, Out fields);
  void fail(Session& session, const Json& id, const std::string& code, const std::string& message);
  void release();
  // Whether a frame for sink may go out at once: nothing waits before it, the disk has what it
  // shows, and sink is not the connection being handed to another loop.
  bool sendsNow(const SessionSink& sink) const;
  // Queues a frame (or close) until the disk has what it shows.
  struct Outgoing;
  void waitForDisk(Outgoing out);

  class Inbox;
  std::unique_ptr<LoopHub> ownHub_;  // a core built on a Store alone
  Store* ownStore_ = nullptr;        // its store
  LoopHub& hub_;
  Post post_;  // empty: the core's own hub, everything on the caller's thread
  std::unique_ptr<Inbox> inbox_;
  bool takingIn_ = false;
  std::vector<std::shared_ptr<const LoopHub::Commit>> takenIn_;  // the batch being taken in
  std::vector<std::unique_ptr<Moving>> arriving_;                // and the connections with it
  size_t loopIndex_ = LoopHub::npos;                             // this loop's number in the hub
  // The sink of the connection being handed to another loop: what is sent to it meanwhile waits
  // in the outbox and goes with it, so that only its new loop ever writes to it.
  const SessionSink* handingOver_ = nullptr;
  // The view: the tree as of the last commit taken in.
  db::NodePtr viewRoot_;
  uint64_t viewRevision_ = 0;
  uint64_t viewTicket_ = 0;
  uint64_t ownTicket_ = 0;  // the last device record this core queued
  const db::AccessRules& rules_;
  CoreLimits limits_;
  NowMs now_;
  Log log_;
  OperatorCredential operator_;
  std::unique_ptr<PasswordVerifier> ownVerifier_;  // when none was given
  PasswordVerifier& verifier_;
  // Held weakly by the verifier's callbacks: a result arriving after the core is gone is dropped.
  std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');

  std::map<SessionId, std::unique_ptr<Session>> sessions_;
  LoginBudgets& logins_;  // the hub's: a name's budget holds on every loop

  db::SubscriptionIndex index_;
  uint64_t nextIndexId_ = 1;
  std::unordered_map<uint64_t, Listener> listeners_;
  OrderedIndexes orderedIndexes_;  // before the windows that read them
  std::unordered_map<uint64_t, SharedQuery> queries_;
  std::map<std::string, uint64_t> queryByKey_;

  struct Outgoing {
    uint64_t ticket;
    std::shared_ptr<SessionSink> sink;
    OutgoingFrame frame;  // for a close: its reason in head
    bool close = false;
    uint16_t code = 0;
  };
  std::deque<Outgoing> outbox_;
};

}  // namespace tarvola::server
