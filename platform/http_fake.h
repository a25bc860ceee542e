#pragma once
// FakeHttp: Http for unit tests of the layers above. Answers are scripted per URL (exact match,
// query included) and delivered on the loop's clock after their scripted delay, so a test on a
// manual clock decides when an answer arrives and sees timeouts fire when the delay exceeds
// the request's timeout. Unscripted URLs answer 404 at once.
#include <map>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/http.h"

namespace tarvola {

class FakeHttp final : public Http {
 public:
  explicit FakeHttp(EventLoop& loop) : loop_(loop) {}

  // A text answer (any status) after delayMs.
  void answer(const std::string& url, int status, std::string body, int64_t delayMs = 0);
  // A download of bytes taking elapsedMs (reported as its elapsed time).
  void file(const std::string& url, uint64_t bytes, int64_t elapsedMs);
  // A failure ("connection refused") after delayMs.
  void fail(const std::string& url, std::string error, int64_t delayMs = 0);

  // Every URL requested, in order.
  const std::vector<std::string>& requests() const { return requests_; }

  void getText(const std::string& url, int64_t timeoutMs, TextHandler done, size_t maxBytes = 1 << 16) override;
  void download(const std::string& url, int64_t timeoutMs, DownloadHandler done) override;

 private:
  struct Script {
    int status = 200;
    std::string body;
    uint64_t bytes = 0;
    int64_t delayMs = 0;
    std::string error;
  };
  Script lookup(const std::string& url) const;

  EventLoop& loop_;
  std::map<std::string, Script> scripts_;
  std::vector<std::string> requests_;
};

}  // namespace tarvola
