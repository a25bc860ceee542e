#include "server/service_core.h"

#include <set>

#include "db/access_rules.h"
#include "db/delta.h"
#include "server/frame_writes.h"
#include "server/request_fields.h"
#include "server/service_session.h"

namespace tarvola::server {

void ServiceCore::get(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));
  db::NodePtr node = visible(session.who, *path, db::nodeAt(tree(), *path));
  reply(session, id, {{"value", db::nodeToOrderedJson(node)}, {"rev", revision()}});
}

// Expects the caller to have checked canRead for the path itself. When the rules cannot hide
// anything below it, the node is returned as it is and the filtering is skipped.
db::NodePtr ServiceCore::visible(const db::AuthIdentity& who, const db::Path& path, const db::NodePtr& node) const {
  return rules_.mayHideBelow(path) ? rules_.filterRead(who, path, node) : node;
}

// Gives null both for a missing node and for an unreadable one, so losing access looks like the
// data going away rather than an error.
db::NodePtr ServiceCore::seenBy(const db::AuthIdentity& who, const db::Path& path, const db::NodePtr& node) const {
  if (!node || !rules_.canRead(who, path)) return nullptr;
  return visible(who, path, node);
}

void ServiceCore::listen(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  if (session.subs.count(sub)) return fail(session, id, "duplicate_subscription", "sub " + std::to_string(sub) + " is live");
  if (session.subs.size() >= limits_.maxSubscriptions) return fail(session, id, "too_many_subscriptions", "subscription limit reached");
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));
  uint64_t indexId = nextIndexId_++;
  db::NodePtr value = visible(session.who, *path, db::nodeAt(tree(), *path));
  listeners_.emplace(indexId, Listener{session.id, sub, *path, value, hub_.loopOfPath(*path)});
  index_.add(indexId, *path);
  watch(*path);
  session.subs[sub] = {indexId, false};
  emit(session.sink, {{"op", "value"}, {"sub", sub}, {"rev", revision()}, {"value", db::nodeToOrderedJson(value)}});
  reply(session, id, {{"rev", revision()}});
}

void ServiceCore::query(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0, limit = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  const std::string* orderByText = stringField(frame, "orderBy");
  if (!orderByText) return fail(session, id, "bad_request", "\"orderBy\" must be a string");
  auto orderBy = db::parsePath(*orderByText, &why);
  if (!orderBy || path->size() + 1 + orderBy->size() > db::kMaxDepth) {
    return fail(session, id, "invalid_query", "bad orderBy: " + why);
  }
  if (!positiveInteger(frame, "limit", &limit) || limit > limits_.maxQueryLimit) {
    return fail(session, id, "invalid_query", "\"limit\" must be 1.." + std::to_string(limits_.maxQueryLimit));
  }
  if (session.subs.count(sub)) return fail(session, id, "duplicate_subscription", "sub " + std::to_string(sub) + " is live");
  if (session.subs.size() >= limits_.maxSubscriptions) return fail(session, id, "too_many_subscriptions", "subscription limit reached");
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));

  uint64_t indexId = joinQuery(session, sub, *path, *orderBy, limit);
  session.subs[sub] = {indexId, true};
  emit(session.sink, {{"op", "children"}, {"sub", sub}, {"rev", revision()},
                      {"added", addedRows(session, *path, queries_.at(indexId).window->window())},
                      {"removed", Json::array()}});
  reply(session, id, {{"rev", revision()}});
}

namespace {

// The line breaks keep the parts apart: device "ab" with user "c" differs from device "a" with
// user "bc". Operator rights are part of the key, so gaining or losing them changes it.
std::string identityKey(const db::AuthIdentity& who) {
  return who.device + '\n' + who.user + '\n' + (who.isOperator ? "operator" : "");
}

}  // namespace

// The key settles two things: which queries share a window in joinQuery, and whether
// identityChanged has to move a subscription. Anything that can change a window's rows must
// therefore be part of it. The identity is added only when the path is unreadable or something
// below it may be hidden; otherwise two viewers with the same path, order and limit get the same
// key.
std::string ServiceCore::queryKey(const db::AuthIdentity& who, const db::Path& path, const db::Path& orderBy,
                                  size_t limit, bool* readable, bool* perIdentity) const {
  *readable = rules_.canRead(who, path);
  *perIdentity = !*readable || rules_.mayHideBelow(path);
  std::string key = db::joinPath(path) + '\n' + db::joinPath(orderBy) + '\n' + std::to_string(limit);
  if (*perIdentity) key += '\n' + identityKey(who);
  return key;
}

uint64_t ServiceCore::joinQuery(Session& session, uint64_t sub, const db::Path& path, const db::Path& orderBy,
                                size_t limit) {
  // Identical queries share one window: it is kept up to date once per update, not per viewer.
  // Where the access rules may hide rows or their values (or the whole node, for a connection
  // that can no longer read it), the window is that identity's own and built from what it may
  // read: which rows, in which order and how many may not depend on anything hidden from it.
  bool readable = false, perIdentity = false;
  const std::string key = queryKey(session.who, path, orderBy, limit, &readable, &perIdentity);
  uint64_t indexId;
  if (auto found = queryByKey_.find(key); found != queryByKey_.end()) {
    indexId = found->second;
  } else {
    indexId = nextIndexId_++;
    db::ChildWindow::RowView view;
    if (!readable) {
      view = [](const std::string&, const db::NodePtr&) { return db::NodePtr(); };
    } else if (perIdentity) {
      view = [this, who = session.who, path](const std::string& key, const db::NodePtr& row) {
        db::Path rowPath = path;
        rowPath.push_back(key);
        return seenBy(who, rowPath, row);
      };
    }
    SharedQuery shared{key, makeWindow(path, orderBy, limit, std::move(view)), {}};
    queries_.emplace(indexId, std::move(shared));
    queryByKey_[key] = indexId;
    index_.add(indexId, path);
    watch(path);
  }
  queries_.at(indexId).members.insert({session.id, sub});
  return indexId;
}

std::unique_ptr<db::QueryWindow> ServiceCore::makeWindow(const db::Path& path, const db::Path& orderBy, size_t limit,
                                                         db::ChildWindow::RowView view) const {
  // A reader who sees every child whole reads the first rows of the index, when one is kept.
  if (const db::ChildIndex* index = view ? nullptr : orderedIndexes_.find(path, orderBy)) {
    return std::make_unique<db::IndexedWindow>(*index, limit);
  }
  auto window = std::make_unique<db::ChildWindow>(path, orderBy, limit, std::move(view));
  window->reset(tree());
  return window;
}

void ServiceCore::leaveQuery(SessionId session, uint64_t sub, uint64_t indexId) {
  SharedQuery& shared = queries_.at(indexId);
  shared.members.erase({session, sub});
  if (shared.members.empty()) {
    unwatch(shared.window->path());
    queryByKey_.erase(shared.key);
    queries_.erase(indexId);
    index_.remove(indexId);
  }
}

ServiceCore::Out ServiceCore::addedRows(const Session& session, const db::Path& path,
                                         const std::vector<db::ChildWindow::Child>& rows) const {
  // Starting from an explicit array makes an empty result go out as [] rather than null. Each row
  // becomes a pair of key and value, in window order.
  Out added = Out::array();
  for (const auto& row : rows) {
    db::Path rowPath = path;
    rowPath.push_back(row.key);
    added.push_back({row.key, db::nodeToOrderedJson(seenBy(session.who, rowPath, row.node))});
  }
  return added;
}

void ServiceCore::identityChanged(Session& session) {
  const uint64_t rev = revision();
  for (auto& [sub, ref] : session.subs) {
    if (!ref.isQuery) {
      Listener& listener = listeners_.at(ref.indexId);
      db::NodePtr now = seenBy(session.who, listener.path, db::nodeAt(tree(), listener.path));
      if (db::deepEqual(now, listener.lastSent)) continue;
      db::WriteBatch changes = db::computeDelta(listener.lastSent, now, {}, kMaxDeltaWrites);
      listener.lastSent = now;
      emit(session.sink, {{"op", "delta"}, {"sub", sub}, {"rev", rev}, {"changes", writesToJson(changes)}});
      continue;
    }
    const SharedQuery& shared = queries_.at(ref.indexId);
    const db::Path path = shared.window->path(), orderBy = shared.window->orderBy();
    const size_t limit = shared.window->limit();
    bool readable = false, perIdentity = false;
    if (queryKey(session.who, path, orderBy, limit, &readable, &perIdentity) == shared.key) continue;
    std::vector<db::ChildWindow::Child> before = shared.window->window();
    const uint64_t oldId = ref.indexId;
    ref.indexId = joinQuery(session, sub, path, orderBy, limit);
    leaveQuery(session.id, sub, oldId);
    std::vector<db::ChildWindow::Child> after = queries_.at(ref.indexId).window->window();
    std::set<std::string> was, is;
    for (const auto& row : before) was.insert(row.key);
    for (const auto& row : after) is.insert(row.key);
    std::vector<db::ChildWindow::Child> entered;
    for (const auto& row : after) {
      if (!was.count(row.key)) entered.push_back(row);
    }
    Out removed = Out::array();
    for (const auto& row : before) {
      if (!is.count(row.key)) removed.push_back(row.key);
    }
    if (entered.empty() && removed.empty()) continue;
    emit(session.sink, {{"op", "children"}, {"sub", sub}, {"rev", rev}, {"added", addedRows(session, path, entered)},
                        {"removed", std::move(removed)}});
  }
}

void ServiceCore::unlisten(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  // An unknown sub is ignored and still gets a successful reply, so repeating an unlisten does no
  // harm.
  dropSubscription(session, sub);
  reply(session, id, {});
}

void ServiceCore::dropSubscription(Session& session, uint64_t sub) {
  auto it = session.subs.find(sub);
  if (it == session.subs.end()) return;
  uint64_t indexId = it->second.indexId;
  if (it->second.isQuery) {
    leaveQuery(session.id, sub, indexId);
  } else {
    if (auto l = listeners_.find(indexId); l != listeners_.end()) unwatch(l->second.path);
    listeners_.erase(indexId);
    index_.remove(indexId);
  }
  session.subs.erase(it);
}

}  // namespace tarvola::server
