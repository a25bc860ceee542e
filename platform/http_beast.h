#pragma once
// BeastHttp: Http over real sockets (Boost.Beast), one network thread of its own; results are
// posted into the loop given to the constructor, which must outlive it. Requests in flight when it
// is destroyed are abandoned: their results are never delivered.
#include <memory>

#include "platform/event_loop.h"
#include "platform/http.h"

namespace tarvola {

class BeastHttp final : public Http {
 public:
  explicit BeastHttp(EventLoop& loop);
  ~BeastHttp() override;
  BeastHttp(const BeastHttp&) = delete;
  BeastHttp& operator=(const BeastHttp&) = delete;

  void getText(const std::string& url, int64_t timeoutMs, TextHandler done, size_t maxBytes = 1 << 16) override;
  void download(const std::string& url, int64_t timeoutMs, DownloadHandler done) override;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace tarvola
