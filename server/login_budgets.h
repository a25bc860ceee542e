#pragma once
// The budgets of failed logins (docs/protocol.md section 5): one per connection, shared with the
// `operator` attempts, and one per user name whatever the connection, so that a guesser cannot
// start afresh by reconnecting. Checks still running count against the name's budget as failures,
// so parallel connections cannot guess past it while the verifier works.
//
// One object serves every event loop of the service (server/loop_hub.h): its methods lock.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/accounts.h"

namespace tarvola::server {

struct CoreLimits;

class LoginBudgets {
 public:
  explicit LoginBudgets(const CoreLimits& limits);

  // The budget of a new connection.
  FailureBudget forConnection() const;
  // Whether a login of user from a connection with budget connection may be checked at nowMs:
  // neither budget is spent, counting the checks of user still running as failures.
  bool allows(FailureBudget& connection, const std::string& user, int64_t nowMs);
  // A check of user started; it ends with checked().
  void checking(const std::string& user);
  void checked(const std::string& user);
  // A failed login of user, charged to the name's budget.
  void failed(const std::string& user, int64_t nowMs);

 private:
  // The name's budget, made on first use; at most maxUsersWithFailures are remembered.
  FailureBudget& forUser(const std::string& user, int64_t nowMs);

  double perSecondPerUser_;
  double burstPerUser_;
  double perSecondPerConnection_;
  double burstPerConnection_;
  size_t maxUsers_;
  std::mutex mutex_;
  std::unordered_map<std::string, FailureBudget> users_;
  std::unordered_map<std::string, size_t> beingChecked_;  // by user name; no zero entries
};

}  // namespace tarvola::server
