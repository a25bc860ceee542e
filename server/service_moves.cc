// Connections moving between loops (docs/server.md, "Threads"): a connection follows the partition
// most of its events come from, so that the members of a room end up on the room's loop and an
// update of the room is taken in and sent by that loop alone.
#include <algorithm>

#include "server/service_core.h"
#include "server/service_session.h"

namespace tarvola::server {
namespace {

// Events per vote, and the share of them the winner must have had (a majority vote keeps a
// margin of at least votes/window over every other loop).
constexpr int kTrafficWindow = 16;
constexpr int kClearWin = kTrafficWindow / 2;

}  // namespace

void ServiceCore::watch(const db::Path& path) {
  if (post_) inbox_->watch(path);
}

void ServiceCore::unwatch(const db::Path& path) {
  if (post_) inbox_->unwatch(path);
}

void ServiceCore::noteTraffic(Session& session, size_t loop) {
  if (session.votes == 0) {
    session.candidate = loop;
    session.votes = 1;
  } else {
    session.votes += session.candidate == loop ? 1 : -1;
  }
  if (++session.seen < kTrafficWindow) return;
  if (session.candidate != LoopHub::npos && session.candidate != loopIndex_ && session.votes >= kClearWin) {
    session.moveTo = session.candidate;
  }
  session.seen = 0;
  session.votes = 0;
}

ServiceCore* ServiceCore::moveWanted(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  Session& session = *it->second;
  if (session.moveTo == LoopHub::npos) return nullptr;
  if (!session.greeted || session.awaitingLogin || session.awaitingResume || session.dispatching ||
      session.discarding || !session.held.empty()) {
    return nullptr;  // asked again at its next quiet moment
  }
  ServiceCore* to = hub_.core(session.moveTo);
  session.moveTo = LoopHub::npos;
  return to == this ? nullptr : to;
}

void ServiceCore::moveSession(SessionId id, ServiceCore& to) {
  if (!sessions_.count(id) || &to == this) return;
  hub_.locked([&] {
    // No commit can happen now: the view becomes the latest tree, and the connection arrives at
    // `to` between the commits up to it and the next. Its events of the commits taken in here are
    // queued, not written: its socket is the other loop's already.
    handingOver_ = sessions_.at(id)->sink.get();
    takeInCommits();
    handingOver_ = nullptr;
    std::unique_ptr<Moving> moving = takeOut(id);
    moving->after = viewRevision_;
    hub_.registerToken(moving->session->token, to, id);
    to.inbox_->arrive(std::move(moving));
  });
  hub_.connectionMoved();
}

std::unique_ptr<ServiceCore::Moving> ServiceCore::takeOut(SessionId id) {
  auto moving = std::make_unique<Moving>();
  auto it = sessions_.find(id);
  moving->session = std::move(it->second);
  sessions_.erase(it);
  Session& session = *moving->session;
  for (const auto& [sub, ref] : session.subs) {
    if (ref.isQuery) {
      const db::QueryWindow& window = *queries_.at(ref.indexId).window;
      moving->queries.push_back({sub, window.path(), window.orderBy(), window.limit()});
      leaveQuery(id, sub, ref.indexId);
    } else {
      auto l = listeners_.find(ref.indexId);
      moving->listens.push_back({sub, l->second.path, l->second.lastSent});
      unwatch(l->second.path);
      listeners_.erase(l);
      index_.remove(ref.indexId);
    }
  }
  session.subs.clear();
  // Its frames still waiting for the disk go with it, in their order; the others stay in theirs.
  std::deque<Outgoing> staying;
  for (Outgoing& out : outbox_) {
    if (out.sink == session.sink) {
      moving->waiting.push_back(std::move(out));
    } else {
      staying.push_back(std::move(out));
    }
  }
  outbox_.swap(staying);
  if (outbox_.empty()) inbox_->holding(false);
  return moving;
}

void ServiceCore::settle(std::unique_ptr<Moving> moving) {
  if (moving->after != viewRevision_) {
    // Cannot happen while the hub delivers in order; a connection that would see a stale or
    // skipped view is closed instead, so that its library starts afresh.
    log_("connection " + moving->session->peer + " arrived at revision " + std::to_string(moving->after) +
         " on a loop at " + std::to_string(viewRevision_) + ": closed");
    emitClose(moving->session->sink, 1011, "internal error");
    sessions_.emplace(moving->session->id, std::move(moving->session));
    return;
  }
  const SessionId id = moving->session->id;
  Session& session = *sessions_.emplace(id, std::move(moving->session)).first->second;
  session.candidate = LoopHub::npos;
  session.votes = session.seen = 0;
  for (Moving::Listen& listen : moving->listens) {
    const uint64_t indexId = nextIndexId_++;
    const size_t loop = hub_.loopOfPath(listen.path);
    index_.add(indexId, listen.path);
    watch(listen.path);
    session.subs[listen.sub] = {indexId, false};
    listeners_.emplace(indexId, Listener{id, listen.sub, std::move(listen.path), std::move(listen.lastSent), loop});
  }
  // The view is the one the windows were left at, so a window joined here holds the rows the
  // connection was last sent.
  for (const Moving::Query& query : moving->queries) {
    session.subs[query.sub] = {joinQuery(session, query.sub, query.path, query.orderBy, query.limit), true};
  }
  if (moving->waiting.empty()) return;
  // Merged by ticket, which orders both queues: each connection's frames keep their order.
  std::deque<Outgoing> merged;
  auto theirs = moving->waiting.begin();
  for (Outgoing& out : outbox_) {
    for (; theirs != moving->waiting.end() && theirs->ticket <= out.ticket; ++theirs) merged.push_back(std::move(*theirs));
    merged.push_back(std::move(out));
  }
  for (; theirs != moving->waiting.end(); ++theirs) merged.push_back(std::move(*theirs));
  outbox_.swap(merged);
  inbox_->holding(true);
  release();
}

}  // namespace tarvola::server
