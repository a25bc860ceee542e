// The worker pool that checks login passwords: answers come back only through the post function,
// at most `threads` checks run at once, a full queue refuses, and destruction waits for the
// running checks and calls nobody.
#include "server/password_verifier_pool.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "server/testing/account_fixtures.h"

namespace tarvola::server {
namespace {

using testing::hashOf;

using Check = db::PasswordCheck;
constexpr auto kPatience = std::chrono::seconds(60);  // only for a broken pool; never a measure

// Stands in for the core's event loop: posted functions wait here until the test runs them.
class Loop {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
    changed_.notify_all();
  }
  // Waits until count functions are posted (false if they never are).
  bool waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return posted_.size() >= count; });
  }
  size_t runAll() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(posted_);
    }
    for (auto& fn : batch) fn();
    return batch.size();
  }
  PasswordVerifierPool::Post poster() {
    return [this](std::function<void()> fn) { post(std::move(fn)); };
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
};

// A check that holds every worker until opened, and counts how many run at once.
class Gate {
 public:
  Check check() {
    std::unique_lock lock(mutex_);
    ++started_;
    maxRunning_ = std::max(maxRunning_, ++running_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --running_;
    ++finished_;
    return Check::Match;
  }
  bool waitRunning(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return running_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int maxRunning() {
    std::lock_guard lock(mutex_);
    return maxRunning_;
  }
  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  PasswordVerifierPool::Check function() {
    return [this](std::string_view, std::string_view) { return check(); };
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int running_ = 0, maxRunning_ = 0, started_ = 0, finished_ = 0;
};

TEST(PasswordVerifierPoolTest, AnswersComeBackOnlyThroughThePostFunction) {
  const std::string hash = hashOf("giusta");
  struct Case {
    std::string stored, typed;
    Check expected;
  } cases[] = {
      {hash, "giusta", Check::Match},
      {hash, "sbagliata", Check::Mismatch},
      {"segreta", "segreta", Check::Match},
      {"", "", Check::Unusable},
  };
  Loop loop;
  PasswordVerifierPool pool({.threads = 2, .maxWaiting = 8}, loop.poster());
  std::vector<std::optional<Check>> results(std::size(cases));
  std::vector<std::thread::id> calledOn(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(pool.verify(cases[i].stored, cases[i].typed, [&, i](Check result) {
      results[i] = result;
      calledOn[i] = std::this_thread::get_id();
    }));
  }
  ASSERT_TRUE(loop.waitFor(std::size(cases)));
  for (const auto& r : results) EXPECT_FALSE(r) << "done ran on a worker, not through the loop";
  EXPECT_EQ(loop.runAll(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_EQ(results[i], cases[i].expected);
    EXPECT_EQ(calledOn[i], std::this_thread::get_id());
  }
}

TEST(PasswordVerifierPoolTest, ACheckThatThrowsIsUnusable) {
  Loop loop;
  PasswordVerifierPool pool({.threads = 1}, loop.poster(),
                            [](std::string_view, std::string_view) -> Check { throw std::bad_alloc(); });
  std::optional<Check> result;
  ASSERT_TRUE(pool.verify("x", "x", [&](Check r) { result = r; }));
  ASSERT_TRUE(loop.waitFor(1));
  loop.runAll();
  EXPECT_EQ(result, Check::Unusable);
}

TEST(PasswordVerifierPoolTest, RunsAtMostItsThreadsAtOnceAndRefusesPastItsQueue) {
  Loop loop;
  Gate gate;
  PasswordVerifierPool pool({.threads = 2, .maxWaiting = 3}, loop.poster(), gate.function());
  int answered = 0;
  auto count = [&](Check) { ++answered; };
  ASSERT_TRUE(pool.verify("s", "1", count));
  ASSERT_TRUE(pool.verify("s", "2", count));
  ASSERT_TRUE(gate.waitRunning(2));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pool.verify("s", "w", count)) << "waiting job " << i;
  EXPECT_FALSE(pool.verify("s", "refused", count)) << "three wait already";
  gate.open();
  ASSERT_TRUE(loop.waitFor(5));
  EXPECT_EQ(loop.runAll(), 5u);
  EXPECT_EQ(answered, 5);
  EXPECT_EQ(gate.maxRunning(), 2);
  // Room again once the queue has drained.
  EXPECT_TRUE(pool.verify("s", "later", count));
  ASSERT_TRUE(loop.waitFor(1));
  loop.runAll();
  EXPECT_EQ(answered, 6);
}

TEST(PasswordVerifierPoolTest, DestructionWaitsForRunningChecksAndCallsNobody) {
  Loop loop;
  Gate gate;
  auto pool = std::make_unique<PasswordVerifierPool>(PasswordVerifierPool::Options{.threads = 1, .maxWaiting = 4},
                                                     loop.poster(), gate.function());
  std::atomic<int> answered{0};
  auto count = [&](Check) { ++answered; };
  ASSERT_TRUE(pool->verify("s", "running", count));
  ASSERT_TRUE(gate.waitRunning(1));
  ASSERT_TRUE(pool->verify("s", "waiting-1", count));
  ASSERT_TRUE(pool->verify("s", "waiting-2", count));
  // The destructor blocks on the running check; open the gate so that it can finish.
  std::thread destroyer([&] { pool.reset(); });
  gate.open();
  destroyer.join();
  EXPECT_EQ(gate.started(), gate.finished()) << "the destructor returned while a check was running";
  loop.runAll();  // the answers posted before or during destruction
  EXPECT_EQ(answered, 0) << "an answer reached its caller after the pool was gone";
}

}  // namespace
}  // namespace tarvola::server
