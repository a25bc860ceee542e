#include "server/watched_paths.h"

namespace tarvola::server {

uint64_t prefixHash(const db::Path& path, size_t names) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < names && i < path.size(); ++i) {
    for (unsigned char c : path[i]) h = (h ^ c) * 1099511628211ull;
    h = (h ^ '/') * 1099511628211ull;
  }
  return h;
}

void WatchedPaths::bump(std::unordered_map<uint64_t, int64_t>& counts, uint64_t key, int64_t by) {
  auto it = counts.try_emplace(key, 0).first;
  if ((it->second += by) <= 0) counts.erase(it);
}

void WatchedPaths::change(const db::Path& path, int64_t by) {
  total_ += by;
  if (path.empty()) {
    root_ += by;
  } else if (path.size() == 1) {
    bump(whole_, prefixHash(path, 1), by);
  } else {
    bump(inside_, prefixHash(path, 1), by);
    bump(partitions_, prefixHash(path, 2), by);
  }
}

bool WatchedPaths::touches(const std::vector<db::Path>& changed) const {
  if (total_ == 0) return false;
  if (root_ > 0) return true;
  for (const db::Path& path : changed) {
    // A change at the root or at a first-level node reaches every subscription below it.
    if (path.empty()) return true;
    const uint64_t first = prefixHash(path, 1);
    if (whole_.count(first)) return true;
    if (path.size() == 1 ? inside_.count(first) > 0 : partitions_.count(prefixHash(path, 2)) > 0) return true;
  }
  return false;
}

}  // namespace tarvola::server
