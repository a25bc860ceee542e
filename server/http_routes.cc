/*
 * Turns a request's method and target into a complete reply without touching a socket. The speed
 * files are filled with random bytes once, handed to HttpRoutes and only read from then on, so
 * replies share one buffer, while the time and health texts are built per request through the two
 * callbacks.
 */
#include "server/http_routes.h"

#include <sodium.h>

namespace tarvola::server {
namespace {

HttpReply text(unsigned status, std::string body) {
  return {status, "text/plain", std::make_shared<const std::string>(std::move(body))};
}

}  // namespace

std::map<std::string, std::shared_ptr<const std::string>> makeSpeedFiles(const std::vector<size_t>& sizes) {
  std::map<std::string, std::shared_ptr<const std::string>> files;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string bytes(sizes[i], '\0');
    randombytes_buf(bytes.data(), bytes.size());  // random, so no proxy can compress the test away
    files[std::to_string(i + 1) + ".bin"] = std::make_shared<const std::string>(std::move(bytes));
  }
  return files;
}

HttpRoutes::HttpRoutes(std::map<std::string, std::shared_ptr<const std::string>> speedFiles, NowMs now,
                       Health health)
    : speedFiles_(std::move(speedFiles)), now_(std::move(now)), health_(std::move(health)) {}

HttpReply HttpRoutes::answer(std::string_view method, std::string_view target) const {
  if (method != "GET" && method != "HEAD") return text(405, "method not allowed\n");
  // With no '?' find() gives npos and substr() keeps the whole target; "/speed/3.bin?123.4"
  // becomes "/speed/3.bin".
  std::string_view path = target.substr(0, target.find('?'));
  if (path == "/tempo.php") return text(200, std::to_string(now_() / 1000));
  if (path == "/health") return {200, "application/json", std::make_shared<const std::string>(health_())};
  constexpr std::string_view kSpeed = "/speed/";
  if (path.starts_with(kSpeed)) {
    // The remainder is a key of the map, not a file path, so an unknown name ends in the 404
    // below.
    auto it = speedFiles_.find(std::string(path.substr(kSpeed.size())));
    if (it != speedFiles_.end()) return {200, "application/octet-stream", it->second};
  }
  return text(404, "not found\n");
}

}  // namespace tarvola::server
