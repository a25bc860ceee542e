#pragma once
// Http: the app's plain HTTP client for the game's web server: a GET for a short text reply (the
// service's Unix time from tempo.php) and a timed download (the bandwidth test over a list of
// files). Both are asynchronous: the result is posted into the App's EventLoop, never delivered
// inside the call. Every request has a timeout; a request that fails (refused, timed out, not 200,
// malformed address) still gets exactly one result, with ok false and a reason.
#include <cstdint>
#include <functional>
#include <string>

namespace tarvola {

struct HttpTextResult {
  bool ok = false;     // a 200 answer arrived whole within the timeout
  int status = 0;      // HTTP status, 0 when no answer arrived
  std::string body;    // the answer's body (also for non-200 answers)
  std::string error;   // why not ok: "timeout", "connection refused", "status 404", ...
};

struct HttpDownloadResult {
  bool ok = false;
  int status = 0;
  uint64_t bytes = 0;     // body bytes received (counted, not kept)
  int64_t elapsedMs = 0;  // from the start of the request to the last byte, in real time
  std::string error;
  // Bytes per second over elapsedMs (0 when nothing was timed).
  double bytesPerSecond() const { return elapsedMs > 0 ? bytes * 1000.0 / elapsedMs : 0; }
};

class Http {
 public:
  using TextHandler = std::function<void(const HttpTextResult&)>;
  using DownloadHandler = std::function<void(const HttpDownloadResult&)>;

  virtual ~Http() = default;
  // GET url ("http://HOST[:PORT]/PATH[?QUERY]"); the body, at most maxBytes (longer: an error).
  virtual void getText(const std::string& url, int64_t timeoutMs, TextHandler done, size_t maxBytes = 1 << 16) = 0;
  // GET url, counting and discarding the body, timing the whole request.
  virtual void download(const std::string& url, int64_t timeoutMs, DownloadHandler done) = 0;
};

struct HttpUrl {
  std::string host;
  std::string port = "80";
  std::string target = "/";  // path and query
};
// Splits an http:// address. False when malformed (other schemes included).
bool parseHttpUrl(const std::string& url, HttpUrl* out);

}  // namespace tarvola
