#pragma once
// The plain HTTP side of the service (docs/protocol.md, section 12): the web server's time, the
// bandwidth test files and a health check. Pure: method and target in, status and body out.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::server {

struct HttpReply {
  unsigned status = 200;
  std::string contentType = "text/plain";
  std::shared_ptr<const std::string> body;  // shared: test files are served without copying
};

// The bandwidth test files: "<n>.bin" for n = 1..sizes.size(), incompressible random bytes.
std::map<std::string, std::shared_ptr<const std::string>> makeSpeedFiles(const std::vector<size_t>& sizes);

class HttpRoutes {
 public:
  using NowMs = std::function<int64_t()>;
  using Health = std::function<std::string()>;  // the /health JSON

  HttpRoutes(std::map<std::string, std::shared_ptr<const std::string>> speedFiles, NowMs now, Health health);
  // method: "GET", "HEAD", ...; target: the request target ("/speed/3.bin?123.4").
  HttpReply answer(std::string_view method, std::string_view target) const;

 private:
  std::map<std::string, std::shared_ptr<const std::string>> speedFiles_;
  NowMs now_;
  Health health_;
};

}  // namespace tarvola::server
