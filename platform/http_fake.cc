/*
 * Plays back scripted HTTP answers through the event loop's timers. Each request is logged, its
 * script is looked up by URL, and the result is worked out at once but delivered after the
 * scripted delay. Even a delay of zero goes through the loop, so handlers do not run inside the
 * call.
 */
#include "platform/http_fake.h"

namespace tarvola {

// Scripting a URL again replaces its earlier script, whichever of the three methods set it.
void FakeHttp::answer(const std::string& url, int status, std::string body, int64_t delayMs) {
  scripts_[url] = Script{status, std::move(body), 0, delayMs, ""};
}

void FakeHttp::file(const std::string& url, uint64_t bytes, int64_t elapsedMs) {
  scripts_[url] = Script{200, "", bytes, elapsedMs, ""};
}

void FakeHttp::fail(const std::string& url, std::string error, int64_t delayMs) {
  scripts_[url] = Script{0, "", 0, delayMs, std::move(error)};
}

FakeHttp::Script FakeHttp::lookup(const std::string& url) const {
  auto it = scripts_.find(url);
  if (it != scripts_.end()) return it->second;
  return Script{404, "not found", 0, 0, ""};
}

void FakeHttp::getText(const std::string& url, int64_t timeoutMs, TextHandler done, size_t maxBytes) {
  requests_.push_back(url);
  Script s = lookup(url);
  HttpTextResult r;
  // A delay equal to the timeout still counts as answered: with a timeout of 200, a delay of 200
  // delivers and 201 times out at 200.
  if (s.delayMs > timeoutMs) {
    r.error = "timeout";
    loop_.after(timeoutMs, [done = std::move(done), r] { done(r); });
    return;
  }
  r.status = s.status;
  r.body = std::move(s.body);
  if (!s.error.empty()) {
    r.error = s.error;
  } else if (r.body.size() > maxBytes) {
    // Status and body are wiped as in the real client, which reports 0 for an answer over the
    // limit.
    r.status = 0;
    r.body.clear();
    r.error = "answer too long";
  } else if (s.status != 200) {
    r.error = "status " + std::to_string(s.status);
  } else {
    r.ok = true;
  }
  loop_.after(s.delayMs, [done = std::move(done), r = std::move(r)] { done(r); });
}

void FakeHttp::download(const std::string& url, int64_t timeoutMs, DownloadHandler done) {
  requests_.push_back(url);
  Script s = lookup(url);
  HttpDownloadResult r;
  if (s.delayMs > timeoutMs) {
    r.error = "timeout";
    r.elapsedMs = timeoutMs;
    loop_.after(timeoutMs, [done = std::move(done), r] { done(r); });
    return;
  }
  r.status = s.status;
  r.elapsedMs = s.delayMs;
  if (!s.error.empty()) {
    r.error = s.error;
  } else if (s.status != 200) {
    r.error = "status " + std::to_string(s.status);
  } else {
    r.ok = true;
    r.bytes = s.bytes;
  }
  loop_.after(s.delayMs, [done = std::move(done), r] { done(r); });
}

}  // namespace tarvola
