/*
 * Compares the device clock with the time a web server reports and shows or hides a warning.
 * richiestaOraServer notes the uptime and sends the request; the reply reaches flGetTempo, which
 * parses it with leggiTempo. A failed, late or unreadable reply leaves the warning as it was.
 */
#include "account/server_time.h"

#include <charconv>

namespace tarvola::account {

namespace {
constexpr int64_t kRispostaTroppoTardiMs = 6000;
constexpr int64_t kScartoMassimoS = 10;  // strictly within
}  // namespace

std::optional<int64_t> leggiTempo(const std::string& body) {
  size_t begin = body.find_first_not_of(" \t\r\n");
  size_t end = body.find_last_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::nullopt;
  int64_t value = 0;
  const char* first = body.data() + begin;
  const char* last = body.data() + end + 1;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // "12ab" stops short of last and is refused, as is a value beyond int64_t.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

ServerTimeCheck::ServerTimeCheck(AccountHost& host, HttpClient& http, std::string tempoUrl)
    : host_(host), http_(http), url_(std::move(tempoUrl)) {}

ServerTimeCheck::~ServerTimeCheck() { *alive_ = false; }

void ServerTimeCheck::richiestaOraServer() {
  const int64_t checkGetTempo = host_.loop().uptimeMs();
  std::weak_ptr<bool> alive = alive_;
  http_.getText(url_, [this, alive, checkGetTempo](bool ok, const std::string& body) {
    if (!alive.expired()) flGetTempo(checkGetTempo, ok, body);
  });
}

void ServerTimeCheck::flGetTempo(int64_t sentAtUptimeMs, bool ok, const std::string& body) {
  if (!ok) return;
  // The wait is measured in uptime, since the device clock is what is being checked.
  if (host_.loop().uptimeMs() - sentAtUptimeMs >= kRispostaTroppoTardiMs) return;
  // A reply that is not a number says nothing about the device clock: treated as a failure.
  const std::optional<int64_t> server = leggiTempo(body);
  if (!server) {
    host_.console("tempo.php: risposta non valida");
    return;
  }
  const int64_t device = host_.loop().nowMs() / 1000;
  // Server 1000 with device 991 gives 9 and hides the warning; device 990 gives 10 and shows it.
  const int64_t diff = *server > device ? *server - device : device - *server;
  host_.setVisible("orErrato", diff >= kScartoMassimoS);
}

}  // namespace tarvola::account
