#include "server/service_core.h"

#include "db/access_rules.h"
#include "server/request_fields.h"
#include "server/service_session.h"

namespace tarvola::server {

void ServiceCore::get(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));
  db::NodePtr node = visible(session.who, *path, db::nodeAt(store_.root(), *path));
  reply(session, id, {{"value", db::nodeToJson(node)}, {"rev", store_.revision()}});
}

db::NodePtr ServiceCore::visible(const db::AuthIdentity& who, const db::Path& path, const db::NodePtr& node) const {
  return rules_.mayHideBelow(path) ? rules_.filterRead(who, path, node) : node;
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
  db::NodePtr value = visible(session.who, *path, db::nodeAt(store_.root(), *path));
  listeners_.emplace(indexId, Listener{session.id, sub, *path, value});
  index_.add(indexId, *path);
  session.subs[sub] = {indexId, false};
  emit(session.sink, {{"op", "value"}, {"sub", sub}, {"rev", store_.revision()}, {"value", db::nodeToJson(value)}});
  reply(session, id, {{"rev", store_.revision()}});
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

  // Identical queries share one window: it is kept up to date once per update, not per viewer.
  std::string key = db::joinPath(*path) + '\n' + db::joinPath(*orderBy) + '\n' + std::to_string(limit);
  uint64_t indexId;
  if (auto found = queryByKey_.find(key); found != queryByKey_.end()) {
    indexId = found->second;
  } else {
    indexId = nextIndexId_++;
    SharedQuery shared{key, std::make_unique<db::ChildWindow>(*path, *orderBy, limit), {}};
    shared.window->reset(store_.root());
    queries_.emplace(indexId, std::move(shared));
    queryByKey_[key] = indexId;
    index_.add(indexId, *path);
  }
  SharedQuery& shared = queries_.at(indexId);
  shared.members.insert({session.id, sub});
  session.subs[sub] = {indexId, true};
  Json added = Json::array();
  for (const auto& child : shared.window->window()) {
    db::Path childPath = *path;
    childPath.push_back(child.key);
    added.push_back({child.key, db::nodeToJson(visible(session.who, childPath, child.node))});
  }
  emit(session.sink, {{"op", "children"}, {"sub", sub}, {"rev", store_.revision()}, {"added", std::move(added)},
                      {"removed", Json::array()}});
  reply(session, id, {{"rev", store_.revision()}});
}

void ServiceCore::unlisten(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  dropSubscription(session, sub);
  reply(session, id, {});
}

void ServiceCore::dropSubscription(Session& session, uint64_t sub) {
  auto it = session.subs.find(sub);
  if (it == session.subs.end()) return;
  uint64_t indexId = it->second.indexId;
  if (it->second.isQuery) {
    SharedQuery& shared = queries_.at(indexId);
    shared.members.erase({session.id, sub});
    if (shared.members.empty()) {
      queryByKey_.erase(shared.key);
      queries_.erase(indexId);
      index_.remove(indexId);
    }
  } else {
    listeners_.erase(indexId);
    index_.remove(indexId);
  }
  session.subs.erase(it);
}

}  // namespace tarvola::server
