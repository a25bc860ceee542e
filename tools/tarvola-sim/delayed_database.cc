#include "tools/tarvola-sim/delayed_database.h"

#include <utility>

namespace tarvola::sim {

DelayedDatabase::DelayedDatabase(Database& inner, EventLoop& loop) : inner_(inner), loop_(loop) {
  inner_.setConsoleSink([this](std::string_view line) {
    if (observer_) observer_(line);
    if (sink_) sink_(line);
  });
}

DelayedDatabase::~DelayedDatabase() {
  *alive_ = false;
  timer_.cancel();
  inner_.setConsoleSink(nullptr);
  inner_.setNetworkStateHandler(nullptr);
}

void DelayedDatabase::pass(std::shared_ptr<uint64_t> subscription, std::function<void()> deliver) {
  if (delayMs_ <= 0 && held_.empty()) {
    deliver();
    return;
  }
  held_.push_back({loop_.uptimeMs() + delayMs_, std::move(subscription), std::move(deliver)});
  if (!timer_.active()) release();
}

// Delivers what has come due, in order; then waits for the next one.
void DelayedDatabase::release() {
  auto alive = alive_;
  while (!held_.empty() && held_.front().dueMs <= loop_.uptimeMs()) {
    Held h = std::move(held_.front());
    held_.pop_front();
    if (!h.subscription || live_.count(*h.subscription)) h.deliver();
    if (!*alive) return;
  }
  if (held_.empty()) return;
  timer_ = loop_.after(held_.front().dueMs - loop_.uptimeMs(), [this, alive] {
    if (*alive) release();
  });
}

void DelayedDatabase::signInAnonymously(ResultHandler done) {
  inner_.signInAnonymously([this, alive = alive_, done = std::move(done)](bool ok) {
    if (*alive) pass(nullptr, [done, ok] { done(ok); });
  });
}

void DelayedDatabase::logIn(std::string_view user, std::string_view password, LoginHandler done) {
  inner_.logIn(user, password, [this, alive = alive_, done = std::move(done)](LoginResult r) {
    if (*alive) pass(nullptr, [done, r] { done(r); });
  });
}

void DelayedDatabase::get(std::string_view path, ValueHandler done) {
  inner_.get(path, [this, alive = alive_, done = std::move(done)](const Snapshot& s) {
    if (*alive) pass(nullptr, [done, s] { done(s); });
  });
}

void DelayedDatabase::create(std::string_view path, const Json& value, ResultHandler done) {
  inner_.create(path, value, [this, alive = alive_, done = std::move(done)](bool ok) {
    if (*alive) pass(nullptr, [done, ok] { done(ok); });
  });
}

void DelayedDatabase::updateIf(std::string_view basePath, const PathConditions& conditions, const PathValues& values,
                               ConditionalHandler done) {
  inner_.updateIf(basePath, conditions, values,
                  [this, alive = alive_, done = std::move(done)](bool applied, const PathValues& found) {
                    if (*alive) pass(nullptr, [done, applied, found] { done(applied, found); });
                  });
}

SubscriptionId DelayedDatabase::subscribe(std::string_view path, ValueHandler handler) {
  // The id is known only once subscribe returns, and the first value may come before.
  auto id = std::make_shared<uint64_t>(0);
  const SubscriptionId sub = inner_.subscribe(path, [this, alive = alive_, id, handler = std::move(handler)](const Snapshot& s) {
    if (*alive) pass(id, [handler, s] { handler(s); });
  });
  *id = sub.value;
  if (sub) live_.insert(sub.value);
  return sub;
}

SubscriptionId DelayedDatabase::subscribeChildAdded(std::string_view path, const ChildQuery& query,
                                                    ChildHandler handler) {
  auto id = std::make_shared<uint64_t>(0);
  const SubscriptionId sub =
      inner_.subscribeChildAdded(path, query, [this, alive = alive_, id, handler = std::move(handler)](const Snapshot& s) {
        if (*alive) pass(id, [handler, s] { handler(s); });
      });
  *id = sub.value;
  if (sub) live_.insert(sub.value);
  return sub;
}

void DelayedDatabase::unsubscribe(SubscriptionId id) {
  live_.erase(id.value);
  inner_.unsubscribe(id);
}

void DelayedDatabase::setNetworkStateHandler(ResultHandler handler) {
  if (!handler) {
    inner_.setNetworkStateHandler(nullptr);
    return;
  }
  inner_.setNetworkStateHandler([this, alive = alive_, handler = std::move(handler)](bool up) {
    if (*alive) pass(nullptr, [handler, up] { handler(up); });
  });
}

void DelayedDatabase::setConsoleSink(ConsoleSink sink) { sink_ = std::move(sink); }

}  // namespace tarvola::sim
