#include "server/service_core.h"

#include <algorithm>
#include <map>
#include <utility>

#include "db/condition.h"
#include "db/delta.h"
#include "db/stored_password.h"
#include "db/update.h"
#include "server/frame_writes.h"
#include "server/request_fields.h"
#include "server/service_session.h"

namespace tarvola::server {
namespace {

// The engine's reasons name a path or a value; tell them apart for the client's sake.
const char* faultCode(const std::string& why) {
  bool pathFault = why.find("path") != std::string::npos || why.find("key") != std::string::npos ||
                   why.find("overlap") != std::string::npos || why.find("below") != std::string::npos;
  bool valueFault = why.find("value") != std::string::npos || why.find("deep") != std::string::npos;
  return pathFault && !valueFault ? "invalid_path" : "invalid_value";
}

}  // namespace

void ServiceCore::write(Session& session, const Json& frame, const Json& id) {
  const std::string op = *stringField(frame, "op");  // the dispatcher found it among the ops
  std::string code, why;
  auto path = requestPath(frame, op == "update", &code, &why);
  if (!path) return fail(session, id, code, why);
  if (path->empty() && op != "update") return fail(session, id, "invalid_path", "the root cannot be " + op + "d");

  std::vector<std::pair<std::string, Json>> values;
  if (op == "update") {
    auto it = frame.find("values");
    if (it == frame.end() || !it->is_object()) return fail(session, id, "bad_request", "\"values\" must be an object");
    if (it->empty()) return fail(session, id, "bad_request", "an update needs at least one path");
    for (auto& [rel, value] : it->items()) values.emplace_back(rel, value);
  } else if (op == "remove") {
    values.emplace_back("", nullptr);
  } else {
    auto it = frame.find("value");
    if (it == frame.end()) return fail(session, id, "bad_request", "\"value\" is required");
    values.emplace_back("", *it);
  }
  db::WriteBatch batch;
  if (!db::makeWriteBatch(*path, values, &batch, &why)) return fail(session, id, faultCode(why), why);
  // Registration: a create of users/<name> where no account is makes the connection <name>, so
  // the rules see it with that identity (the owner's rights) and it stays bound afterwards. A
  // record without a password is no account (others' inbox or friend writes to a free name): the
  // registration replaces it, or anyone could make a name unregistrable by writing to it.
  const bool registration = op == "create" && path->size() == 2 && (*path)[0] == "users";
  if (op == "create" && (batch.size() != 1 || !batch[0].node)) {
    return fail(session, id, "invalid_value", "create needs a value that stores something");
  }
  // Judged on the latest tree in the commit step, so that two creates of one path on two loops
  // cannot both find it free.
  enum class Verdict { Applied, Taken, Denied } verdict = Verdict::Denied;
  std::string denied;
  const LoopHub::Outcome outcome = commit(batch, [&](const db::NodePtr& latest, uint64_t) {
    db::AuthIdentity who = session.who;
    if (op == "create") {
      const bool taken = registration ? db::holdsAccount(latest, (*path)[1]) : db::nodeAt(latest, *path) != nullptr;
      if (taken) {
        // "Already there" tells what is there: only to a connection that may read the path or could
        // have written it. Anyone else gets the refusal an absent path would give. (Whether a name is
        // registered is public: it is what registration answers.)
        const bool hidden = !registration && !rules_.canRead(who, *path) && !rules_.canWrite(who, latest, batch, &denied);
        verdict = hidden ? Verdict::Denied : Verdict::Taken;
        return false;
      }
      if (registration) who.user = (*path)[1];
    }
    if (!rules_.canWrite(who, latest, batch, &denied)) return false;
    verdict = Verdict::Applied;
    return true;
  });
  if (verdict == Verdict::Denied) return fail(session, id, "permission_denied", "write denied at " + denied);
  if (verdict == Verdict::Taken) return reply(session, id, {{"created", false}, {"rev", outcome.revision}});
  Out fields = {{"rev", outcome.revision}};
  if (op == "create") fields["created"] = true;
  if (registration) {
    // The name was free, so any device still bound to it belonged to an account that is gone: it
    // must not come back as the new owner.
    const std::string user = (*path)[1];
    wrote(hub_.unbindOthers(user, session.who.device));
    bindUser(session, user);
    identityChanged(session);
    fields["user"] = user;
  }
  reply(session, id, std::move(fields));
}

void ServiceCore::updateIf(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  auto valuesField = frame.find("values");
  auto conditionsField = frame.find("conditions");
  if (valuesField == frame.end() || !valuesField->is_object() || conditionsField == frame.end() ||
      !conditionsField->is_object()) {
    return fail(session, id, "bad_request", "\"conditions\" and \"values\" must be objects");
  }
  if (valuesField->empty()) return fail(session, id, "bad_request", "an update needs at least one path");
  std::vector<std::pair<std::string, Json>> values;
  for (auto& [rel, value] : valuesField->items()) values.emplace_back(rel, value);
  std::map<std::string, Json> wanted;
  for (auto& [rel, value] : conditionsField->items()) wanted[rel] = value;
  db::WriteBatch batch;
  db::ConditionList conditions;
  if (!db::makeWriteBatch(*path, values, &batch, &why) || !db::makeConditions(*path, wanted, &conditions, &why)) {
    return fail(session, id, faultCode(why), why);
  }
  // The rights first, so that a refusal tells nothing about the values compared.
  const db::AuthIdentity& who = session.who;
  for (const auto& c : conditions) {
    if (!rules_.canRead(who, c.path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(c.path));
  }
  // The rules and the conditions on the latest tree, in the commit step: nothing can come between
  // the comparison and the write.
  enum class Verdict { Applied, Differs, Denied } verdict = Verdict::Denied;
  std::string denied;
  std::map<std::string, Json> found;
  const LoopHub::Outcome outcome = commit(batch, [&](const db::NodePtr& latest, uint64_t) {
    if (!rules_.canWrite(who, latest, batch, &denied)) return false;
    auto valueAt = [&](const db::Path& p) { return visible(who, p, db::nodeAt(latest, p)); };
    if (!db::conditionsHold(conditions, valueAt)) {
      verdict = Verdict::Differs;
      found = db::foundValues(conditions, valueAt);
      return false;
    }
    verdict = Verdict::Applied;
    return true;
  });
  if (verdict == Verdict::Denied) return fail(session, id, "permission_denied", "write denied at " + denied);
  if (verdict == Verdict::Differs) {
    return reply(session, id, {{"applied", false}, {"found", found}, {"rev", outcome.revision}});
  }
  reply(session, id, {{"applied", true}, {"rev", outcome.revision}});
}

LoopHub::Outcome ServiceCore::commit(const db::WriteBatch& batch, const LoopHub::Judge& judge) {
  const LoopHub::Outcome outcome = hub_.commit(batch, judge);
  takeInCommits();
  return outcome;
}

void ServiceCore::takeInCommits() {
  if (takingIn_) return;  // the outer call goes on until the inbox is empty
  takingIn_ = true;
  for (inbox_->take(takenIn_, arriving_); !takenIn_.empty() || !arriving_.empty(); inbox_->take(takenIn_, arriving_)) {
    // A connection moving in settles before the first commit after the revision it left at.
    auto arrival = arriving_.begin();
    for (const auto& commit : takenIn_) {
      for (; arrival != arriving_.end() && (*arrival)->after < commit->revision; ++arrival) settle(std::move(*arrival));
      try {
        takeIn(*commit);
      } catch (const std::exception& e) {
        // A defect in one commit's events must not hold back the commits after it: the view has
        // moved on already, and the next commit's events bring every listener up to date.
        log_(std::string("internal error sending the events of a commit: ") + e.what());
      }
    }
    for (; arrival != arriving_.end(); ++arrival) settle(std::move(*arrival));
    takenIn_.clear();
    arriving_.clear();
  }
  takingIn_ = false;
}

void ServiceCore::drainInbox() {
  inbox_->beginDrain();
  takeInCommits();
  for (auto& task : inbox_->takeTasks()) {
    takeInCommits();  // the commits delivered before the task
    task();
  }
  takeInCommits();  // and those a subscription the tasks began may watch
}

void ServiceCore::onLoop(std::function<void()> task) {
  if (!post_) return task();
  inbox_->run(std::move(task));
}

void ServiceCore::takeIn(const LoopHub::Commit& commit) {
  viewRoot_ = commit.root;
  viewRevision_ = commit.revision;
  viewTicket_ = commit.ticket;
  orderedIndexes_.update(commit.root, commit.changed);
  const uint64_t rev = commit.revision;
  // A delta depends only on the value a listener saw last and the value it sees now, both relative
  // to its node. The members of a room listen to one record and see the same view of it, so their
  // deltas are computed and serialised once, by the first loop that needs them, and shared by
  // every loop (LoopHub::Commit::delta); a listener whose access rules hide other parts sees other
  // nodes and gets its own.
  const std::string revText = std::to_string(rev);
  for (uint64_t indexId : index_.affected(commit.changed)) {
    if (auto l = listeners_.find(indexId); l != listeners_.end()) {
      Listener& listener = l->second;
      auto s = sessions_.find(listener.session);
      if (s == sessions_.end()) continue;
      db::NodePtr now = seenBy(s->second->who, listener.path, db::nodeAt(commit.root, listener.path));
      std::shared_ptr<const std::string> changes =
          commit.delta(listener.lastSent, now, [&]() -> std::shared_ptr<const std::string> {
            if (db::deepEqual(now, listener.lastSent)) return nullptr;
            db::WriteBatch delta = db::computeDelta(listener.lastSent, now, {}, kMaxDeltaWrites);
            return std::make_shared<const std::string>(dumpFrame(writesToJson(delta)));
          });
      if (!changes) continue;
      listener.lastSent = now;
      emitFrame(s->second->sink, OutgoingFrame(R"({"op":"delta","sub":)" + std::to_string(listener.sub) +
                                                   R"(,"rev":)" + revText + R"(,"changes":)",
                                               std::move(changes), "}"));
      noteTraffic(*s->second, listener.loop);
    } else if (auto q = queries_.find(indexId); q != queries_.end()) {
      SharedQuery& shared = q->second;
      db::ChildWindow::Events events = shared.window->update(commit.root, commit.changed);
      if (events.added.empty() && events.removed.empty()) continue;
      for (const auto& [sessionId, sub] : shared.members) {
        auto s = sessions_.find(sessionId);
        if (s == sessions_.end()) continue;
        emit(s->second->sink, {{"op", "children"}, {"sub", sub}, {"rev", rev},
                               {"added", addedRows(*s->second, shared.window->path(), events.added)},
                               {"removed", events.removed}});
      }
    }
  }
}

void ServiceCore::onDisconnectSet(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, false, &code, &why);
  if (!path) return fail(session, id, code, why);
  auto value = frame.find("value");
  if (value == frame.end()) return fail(session, id, "bad_request", "\"value\" is required");
  db::WriteBatch batch;
  std::vector<std::pair<std::string, Json>> values{{"", *value}};
  if (!db::makeWriteBatch(*path, values, &batch, &why)) return fail(session, id, "invalid_value", why);
  // Checked against the tree as it is now; checked again when it runs.
  std::string denied;
  if (!rules_.canWrite(session.who, tree(), batch, &denied)) {
    return fail(session, id, "permission_denied", "write denied at " + denied);
  }
  std::string key = db::joinPath(*path);
  auto& regs = session.onDisconnect;
  auto existing = std::find_if(regs.begin(), regs.end(), [&](const auto& r) { return r.path == key; });
  if (existing != regs.end()) {
    regs.erase(existing);
  } else if (regs.size() >= limits_.maxOnDisconnect) {
    return fail(session, id, "too_many_registrations", "on-disconnect limit reached");
  }
  regs.push_back({key, std::move(batch), session.who});
  reply(session, id, {});
}

void ServiceCore::onDisconnectCancel(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, false, &code, &why);
  if (!path) return fail(session, id, code, why);
  std::string key = db::joinPath(*path);
  std::erase_if(session.onDisconnect, [&](const auto& r) { return r.path == key; });
  reply(session, id, {});
}

}  // namespace tarvola::server
