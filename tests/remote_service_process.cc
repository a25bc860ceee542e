#include "tests/remote_service_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace tarvola {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

std::string makeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return "";
  return pattern;
}

std::string httpGetBody(uint16_t port, const std::string& path) {
  try {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(2));
    stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> request(http::verb::get, path, 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return response.result() == http::status::ok ? response.body() : "";
  } catch (const std::exception&) {
    return "";
  }
}

ProcessRemoteService::ProcessRemoteService(const std::string& binary, ServiceRules rules) {
  dataDir_ = makeTempDir("tarvola-db-test");
  int out[2];
  if (dataDir_.empty() || ::pipe(out) != 0) {
    failure_ = "no temporary folder or pipe";
    return;
  }
  std::string rulesPath;
  if (rules == ServiceRules::SignedInDevices) {
    rulesPath = dataDir_ + "/devices-rules.json";
    std::FILE* file = std::fopen(rulesPath.c_str(), "w");
    if (file) {
      std::fputs(R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})", file);
      std::fclose(file);
    }
  }
  const std::string dataPath = dataDir_ + "/data";
  std::error_code made;
  std::filesystem::create_directories(dataPath, made);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (rulesPath.empty()) {
      ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data", dataPath.c_str(),
              static_cast<char*>(nullptr));
    } else {
      ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data", dataPath.c_str(), "--rules",
              rulesPath.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ::close(out[1]);
  // The first line, within 20 s (a sanitizer build starts slowly).
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c[256];
    ssize_t n = ::read(out[0], c, sizeof c);
    if (n <= 0) break;
    line.append(c, static_cast<size_t>(n));
  }
  ::close(out[0]);  // later output goes nowhere; the service must not block on it (it gets EPIPE)
  const std::string prefix = "listening on ";
  size_t colon = line.rfind(':', line.find('\n'));
  if (line.rfind(prefix, 0) != 0 || colon == std::string::npos) {
    failure_ = "no 'listening on HOST:PORT' line from " + binary + ", got: " + line;
    return;
  }
  port_ = static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
}

ProcessRemoteService::~ProcessRemoteService() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Wait (at most 10 s) for the exit on a process descriptor; then insist.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) ::kill(pid_, SIGKILL);
      ::close(pidfd);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (!dataDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
  }
}

size_t ProcessRemoteService::connections() {
  auto health = nlohmann::json::parse(httpGetBody(port_, "/health"), nullptr, false);
  if (!health.is_object() || !health.contains("connections") || !health["connections"].is_number()) return SIZE_MAX;
  return health["connections"].get<size_t>();
}

}  // namespace tarvola
