/*
 * Keeps the user's presence and connection speed up to date from two loop timers. The heartbeat
 * repeats at a fixed interval, while the bandwidth test is a chain: each run arms the next, either
 * straight away when the user is idle at the table or the app is in the background, or once its
 * download ends. Network state changes drive the indicator separately. Both database writes depend
 * on loggato().
 */
#include "account/connection_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "account/online.h"
#include "account/screen_numbers.h"
#include "db/path.h"

namespace tarvola::account {

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

ConnectionCheck::ConnectionCheck(AccountHost& host, HttpClient& http, std::vector<std::string> testFiles)
    : host_(host), http_(http), files_(std::move(testFiles)) {}

ConnectionCheck::~ConnectionCheck() {
  *alive_ = false;
  stop();
}

void ConnectionCheck::start() {
  if (started_) return;
  started_ = true;
  heartbeat_ = host_.loop().every(kHeartbeatMs, [this] { heartbeat(); });
  prossimoTest(kPrimoTestMs);
  std::weak_ptr<bool> alive = alive_;
  host_.database().setNetworkStateHandler([this, alive](bool reachable) {
    if (!alive.expired()) networkChangeHandler(reachable);
  });
}

void ConnectionCheck::stop() {
  heartbeat_.cancel();
  test_.cancel();
  // The destructor also calls stop(), so a check that was never started must not remove a handler
  // it did not install.
  if (started_) host_.database().setNetworkStateHandler(nullptr);
  started_ = false;
}

bool ConnectionCheck::loggato() const {
  const std::string utente = host_.utente();
  return host_.screen() >= kScreenMainMenu && !blank(utente) && db::isValidKey(utente);
}

void ConnectionCheck::heartbeat() {
  if (!loggato() || host_.offLineAlTavolo() || !host_.appAttiva()) return;
  host_.database().update("users/" + host_.utente() + "/oL", {{"t", host_.loop().nowMs() / 1000}});
}

// Cancelling first keeps at most one test timer pending, even when testBanda is called directly.
void ConnectionCheck::prossimoTest(int64_t ms) {
  if (files_.empty()) return;
  test_.cancel();
  test_ = host_.loop().after(ms, [this] { testBanda(); });
}

void ConnectionCheck::testBanda() {
  if (files_.empty()) return;
  // With eleven files, random() = 0.5 gives 5.5 and so index 5, the sixth file; min keeps the
  // index inside the list.
  const size_t pick = std::min(files_.size() - 1, size_t(host_.random() * double(files_.size())));
  if (host_.offLineAlTavolo() || !host_.appAttiva()) return prossimoTest(kProssimoTestMs);
  // A random query so that no cache answers.
  char query[32];
  std::snprintf(query, sizeof query, "?%.6f", host_.random() * 100000.0);
  const int64_t started = host_.loop().uptimeMs();
  std::weak_ptr<bool> alive = alive_;
  // The weak pointer expires with this object, so a download that ends later is ignored.
  http_.download(files_[pick] + query, [this, alive, started](bool ok, size_t bytes) {
    if (!alive.expired()) fineDownload(started, ok, bytes);
  });
}

void ConnectionCheck::fineDownload(int64_t startedMs, bool ok, size_t bytes) {
  if (!ok) return prossimoTest(kDopoErroreMs);
  // At least one millisecond: a download finished within one tick of the clock is not infinitely fast.
  const int64_t elapsedMs = std::max<int64_t>(1, host_.loop().uptimeMs() - startedMs);
  // KB per second: 512000 bytes in 2000 ms are 500 KB in 2 s, so 250.
  const double speed = (double(bytes) / 1024.0) / (double(elapsedMs) / 1000.0);
  ultimaVelocita_ = speed;
  // Checked now and not when the download began, since the user may have logged out in between.
  if (loggato()) {
    host_.database().update("users/" + host_.utente() + "/oL", {{"v", int64_t(std::llround(speed))}});
  }
  if (host_.screen() >= kScreenTavolo) host_.setConnLamp(frameConnessione(speed));
  prossimoTest(kProssimoTestMs);
}

void ConnectionCheck::networkChangeHandler(bool reachable) { host_.setVisible("noConnesso", !reachable); }

}  // namespace tarvola::account
