#pragma once
// PasswordVerifierPool: password checks on a few worker threads, so that a login's hash costs the
// core's thread nothing. Each check at the clients' cost takes 64 MiB, so the threads are few (a
// setting) and the jobs waiting for one are bounded: past the bound verify() refuses at once and
// the core answers `unavailable`. Results go back through the post function given at
// construction (in tarvola-db: onto the io_context), and done runs there, on the core's thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "server/password_verifier.h"

namespace tarvola::server {

class PasswordVerifierPool final : public PasswordVerifier {
 public:
  // Runs fn later on the core's thread; called from the worker threads, so it must be thread-safe.
  using Post = std::function<void(std::function<void()> fn)>;
  // The check a worker runs; db::checkPassword unless a test wants to hold the workers.
  using Check = std::function<db::PasswordCheck(std::string_view stored, std::string_view typed)>;

  struct Options {
    size_t threads = 2;
    size_t maxWaiting = 256;  // jobs waiting for a thread (the running ones not counted)
  };

  // Throws std::system_error when a thread cannot be started (none is left running then).
  PasswordVerifierPool(Options options, Post post, Check check = db::checkPassword);
  // Drops the waiting jobs and waits for the running ones (at most one check per thread). Their
  // done, and the done of results posted but not yet run, are never called: call it on the core's
  // thread, or once that thread has stopped.
  ~PasswordVerifierPool() override;
  PasswordVerifierPool(const PasswordVerifierPool&) = delete;
  PasswordVerifierPool& operator=(const PasswordVerifierPool&) = delete;

  bool verify(std::string stored, std::string typed, Done done) override;

 private:
  struct Job {
    std::string stored;
    std::string typed;
    Done done;
  };
  void work();

  const Options options_;
  const Post post_;
  const Check check_;
  // Expires with the pool; the posted results hold it weakly.
  std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The verifier of one event loop where several loops share a pool (built with a Post that runs its
// function at once, on the worker): each answer is posted onto the loop whose core asked.
class LoopVerifier final : public PasswordVerifier {
 public:
  LoopVerifier(PasswordVerifier& pool, PasswordVerifierPool::Post post) : pool_(pool), post_(std::move(post)) {}
  bool verify(std::string stored, std::string typed, Done done) override;

 private:
  PasswordVerifier& pool_;
  const PasswordVerifierPool::Post post_;
};

}  // namespace tarvola::server
