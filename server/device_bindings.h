#pragma once
// DeviceBindings: which user each device is bound to (store.h), the in-memory part shared by the
// stores. Devices without a binding have no entry, so an unbind leaves nothing behind.
#include <map>
#include <string>
#include <vector>

namespace tarvola::server {

class DeviceBindings {
 public:
  // Binds device to user (empty user: unbinds). False when that was already the case, so callers
  // record only real changes.
  bool set(const std::string& device, const std::string& user) {
    auto it = byDevice_.find(device);
    if (user.empty()) {
      if (it == byDevice_.end()) return false;
      byDevice_.erase(it);
      return true;
    }
    if (it != byDevice_.end() && it->second == user) return false;
    byDevice_[device] = user;
    return true;
  }
  std::string userOf(const std::string& device) const {
    auto it = byDevice_.find(device);
    return it == byDevice_.end() ? std::string() : it->second;
  }
  // A scan: it runs only when a name is registered afresh, which is rare.
  std::vector<std::string> devicesOf(const std::string& user) const {
    std::vector<std::string> devices;
    for (const auto& [device, bound] : byDevice_) {
      if (bound == user) devices.push_back(device);
    }
    return devices;
  }
  const std::map<std::string, std::string>& all() const { return byDevice_; }

 private:
  std::map<std::string, std::string> byDevice_;
};

}  // namespace tarvola::server
