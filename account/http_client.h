#pragma once
// The two HTTP requests of the accounts: a short text reply (the web server's tempo.php) and a
// file download whose size is measured (the bandwidth test). Completion handlers run on the loop.
// An adapter over the platform's HTTP client implements it in the app; tests use a fake whose
// replies arrive when the test says so.
#include <cstddef>
#include <functional>
#include <string>

namespace tarvola::account {

class HttpClient {
 public:
  using TextDone = std::function<void(bool ok, const std::string& body)>;
  using DownloadDone = std::function<void(bool ok, size_t bytes)>;
  virtual ~HttpClient() = default;
  virtual void getText(const std::string& url, TextDone done) = 0;
  virtual void download(const std::string& url, DownloadDone done) = 0;
};

// Every request fails (a build or a test without a network).
class NoHttpClient final : public HttpClient {
 public:
  explicit NoHttpClient(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}
  void getText(const std::string&, TextDone done) override {
    post_([done] { done(false, ""); });
  }
  void download(const std::string&, DownloadDone done) override {
    post_([done] { done(false, 0); });
  }

 private:
  std::function<void(std::function<void()>)> post_;
};

}  // namespace tarvola::account
