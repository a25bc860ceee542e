#include "server/password_verifier_pool.h"

#include <algorithm>

namespace tarvola::server {

PasswordVerifierPool::PasswordVerifierPool(Options options, Post post, Check check)
    : options_(options), post_(std::move(post)), check_(std::move(check)) {
  const size_t threads = std::max<size_t>(1, options_.threads);
  threads_.reserve(threads);
  try {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // A thread could not be started (a process limit): the started ones are stopped and joined, so
    // that the failure reaches the caller instead of terminating the process.
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
    throw;
  }
}

PasswordVerifierPool::~PasswordVerifierPool() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(waiting_);
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  for (Job& job : dropped) {
    wipeText(job.typed);
    wipeText(job.stored);
  }
}

bool PasswordVerifierPool::verify(std::string stored, std::string typed, Done done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && waiting_.size() < options_.maxWaiting) {
      waiting_.push_back({std::move(stored), std::move(typed), std::move(done)});
      wake_.notify_one();
      return true;
    }
  }
  wipeText(typed);
  wipeText(stored);
  return false;
}

void PasswordVerifierPool::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    db::PasswordCheck result = db::PasswordCheck::Unusable;
    try {
      result = check_(job.stored, job.typed);
    } catch (const std::exception&) {
      // Out of memory and the like: this login cannot be checked now (Unusable).
    }
    wipeText(job.typed);
    wipeText(job.stored);
    // A result that runs once the pool is gone finds its token expired and calls nobody.
    post_([alive = std::weak_ptr<const char>(alive_), done = std::move(job.done), result] {
      if (alive.lock()) done(result);
    });
  }
}

bool LoopVerifier::verify(std::string stored, std::string typed, Done done) {
  return pool_.verify(std::move(stored), std::move(typed), [post = post_, done = std::move(done)](db::PasswordCheck result) {
    post([done, result] { done(result); });
  });
}

}  // namespace tarvola::server
