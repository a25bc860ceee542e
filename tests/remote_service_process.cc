#include "tests/remote_service_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "server/testing/loop_arguments.h"

namespace tarvola {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

std::string makeTempDir(const std::string& prefix) {
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  // An empty return means no folder was created.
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
  if (dataDir_.empty()) {
    failure_ = "no temporary folder";
    return;
  }
  const std::string dataPath = dataDir_ + "/data";
  std::error_code made;
  std::filesystem::create_directories(dataPath, made);
  ServiceProcessOptions options;
  options.argv = {binary, "--listen", "127.0.0.1:0", "--data", dataPath};
  for (std::string& arg : server::testing::loopArgumentsFromEnvironment()) options.argv.push_back(std::move(arg));
  if (rules == ServiceRules::SignedInDevices) {
    const std::string rulesPath = dataDir_ + "/devices-rules.json";
    std::ofstream(rulesPath) << R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";
    options.argv.insert(options.argv.end(), {"--rules", rulesPath});
  }
  process_ = ServiceProcess::start(options, &failure_);
}

ProcessRemoteService::~ProcessRemoteService() {
  if (process_) process_->terminate(std::chrono::seconds(10));
  if (!dataDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
  }
}

size_t ProcessRemoteService::connections() {
  // With exceptions off, an empty or malformed body parses to a discarded value, which fails
  // is_object(). The result is then SIZE_MAX, so a failed request cannot pass for zero
  // connections.
  auto health = nlohmann::json::parse(httpGetBody(port(), "/health"), nullptr, false);
  if (!health.is_object() || !health.contains("connections") || !health["connections"].is_number()) return SIZE_MAX;
  return health["connections"].get<size_t>();
}

}  // namespace tarvola
