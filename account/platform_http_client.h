#pragma once
// The accounts' HttpClient over the platform's Http: the server-time request gives up after
// 6000 ms (a later reply would be ignored anyway), a test download after 30000 ms.
#include "account/http_client.h"
#include "platform/http.h"

namespace tarvola::account {

class PlatformHttpClient final : public HttpClient {
 public:
  static constexpr int64_t kTempoTimeoutMs = 6000;
  static constexpr int64_t kDownloadTimeoutMs = 30000;
  explicit PlatformHttpClient(Http& http) : http_(http) {}

  void getText(const std::string& url, TextDone done) override {
    http_.getText(url, kTempoTimeoutMs, [done](const HttpTextResult& r) { done(r.ok, r.body); }, 256);
  }
  void download(const std::string& url, DownloadDone done) override {
    http_.download(url, kDownloadTimeoutMs, [done](const HttpDownloadResult& r) { done(r.ok, size_t(r.bytes)); });
  }

 private:
  Http& http_;
};

}  // namespace tarvola::account
