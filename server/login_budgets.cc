#include "server/login_budgets.h"

#include <iterator>

#include "server/service_core.h"

namespace tarvola::server {

LoginBudgets::LoginBudgets(const CoreLimits& limits)
    : perSecondPerUser_(limits.failedLoginsPerSecondPerUser),
      burstPerUser_(limits.failedLoginBurstPerUser),
      perSecondPerConnection_(limits.failedLoginsPerSecond),
      burstPerConnection_(limits.failedLoginBurst),
      maxUsers_(limits.maxUsersWithFailures) {}

FailureBudget LoginBudgets::forConnection() const { return FailureBudget(perSecondPerConnection_, burstPerConnection_); }

bool LoginBudgets::allows(FailureBudget& connection, const std::string& user, int64_t nowMs) {
  std::lock_guard lock(mutex_);
  FailureBudget& name = forUser(user, nowMs);
  if (!connection.allows(nowMs)) return false;
  auto checking = beingChecked_.find(user);
  if (checking == beingChecked_.end()) return name.allows(nowMs);
  FailureBudget ifTheyAllFail = name;
  for (size_t i = 0; i < checking->second && ifTheyAllFail.allows(nowMs); ++i) ifTheyAllFail.failed(nowMs);
  return ifTheyAllFail.allows(nowMs);
}

void LoginBudgets::checking(const std::string& user) {
  std::lock_guard lock(mutex_);
  ++beingChecked_[user];
}

void LoginBudgets::checked(const std::string& user) {
  std::lock_guard lock(mutex_);
  auto it = beingChecked_.find(user);
  if (it != beingChecked_.end() && --it->second == 0) beingChecked_.erase(it);
}

void LoginBudgets::failed(const std::string& user, int64_t nowMs) {
  std::lock_guard lock(mutex_);
  forUser(user, nowMs).failed(nowMs);
}

FailureBudget& LoginBudgets::forUser(const std::string& user, int64_t nowMs) {
  auto it = users_.find(user);
  if (it != users_.end()) return it->second;
  if (users_.size() >= maxUsers_) {
    // Forget the names that have recovered; if every one is still spent, forget one anyway, so a
    // flood of made-up names cannot grow this without bound.
    for (auto it = users_.begin(); it != users_.end();) {
      it = it->second.full(nowMs) ? users_.erase(it) : std::next(it);
    }
    if (users_.size() >= maxUsers_) users_.erase(users_.begin());
  }
  return users_.emplace(user, FailureBudget(perSecondPerUser_, burstPerUser_)).first->second;
}

}  // namespace tarvola::server
