#pragma once
// A layer over one client's Database that holds back everything the database delivers to the App
// (values of subscriptions, answers of reads, creates, conditional updates, logins, sign-ins,
// network state) by a delay that can change at any time: a slow phone's view of the game. The
// deliveries keep their order, also across a change of the delay. With no delay and nothing held
// back, a delivery passes at once, as without the layer. The console lines of the database go to
// the App's sink and to an extra observer (the simulator's count of errors).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>

#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola::sim {

class DelayedDatabase final : public Database {
 public:
  DelayedDatabase(Database& inner, EventLoop& loop);
  ~DelayedDatabase() override;

  void setDelayMs(int64_t ms) { delayMs_ = ms; }
  int64_t delayMs() const { return delayMs_; }
  void setConsoleObserver(ConsoleSink observer) { observer_ = std::move(observer); }

  void signInAnonymously(ResultHandler done) override;
  bool isSignedIn() const override { return inner_.isSignedIn(); }
  void logIn(std::string_view user, std::string_view password, LoginHandler done) override;
  void logOut() override { inner_.logOut(); }
  std::string user() const override { return inner_.user(); }
  void get(std::string_view path, ValueHandler done) override;
  void set(std::string_view path, const Json& value) override { inner_.set(path, value); }
  void remove(std::string_view path) override { inner_.remove(path); }
  void update(std::string_view basePath, const PathValues& values) override { inner_.update(basePath, values); }
  void create(std::string_view path, const Json& value, ResultHandler done) override;
  void updateIf(std::string_view basePath, const PathConditions& conditions, const PathValues& values,
                ConditionalHandler done) override;
  SubscriptionId subscribe(std::string_view path, ValueHandler handler) override;
  SubscriptionId subscribeChildAdded(std::string_view path, const ChildQuery& query, ChildHandler handler) override;
  void unsubscribe(SubscriptionId id) override;
  void onDisconnectSet(std::string_view path, const Json& value) override { inner_.onDisconnectSet(path, value); }
  void onDisconnectCancel(std::string_view path) override { inner_.onDisconnectCancel(path); }
  void setNetworkStateHandler(ResultHandler handler) override;
  bool isConnected() const override { return inner_.isConnected(); }
  void setConsoleSink(ConsoleSink sink) override;

 private:
  struct Held {
    int64_t dueMs;
    std::shared_ptr<uint64_t> subscription;  // its id; null: not a subscription's delivery
    std::function<void()> deliver;
  };
  // Runs deliver now, or after the delay behind what is held back.
  void pass(std::shared_ptr<uint64_t> subscription, std::function<void()> deliver);
  void release();

  Database& inner_;
  EventLoop& loop_;
  int64_t delayMs_ = 0;
  std::deque<Held> held_;
  TimerHandle timer_;
  std::set<uint64_t> live_;  // the subscriptions not yet ended
  ConsoleSink sink_;
  ConsoleSink observer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::sim
