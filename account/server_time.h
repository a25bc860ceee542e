#pragma once
// The device clock's check against the game's web server: `tempo.php` answers the server's Unix
// time in whole seconds; a reply within 6000 ms that lies strictly within 10 s of the device clock
// hides the wrong-clock warning `orErrato`, any other timely reply shows it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/account_host.h"
#include "account/http_client.h"

namespace tarvola::account {

class ServerTimeCheck {
 public:
  ServerTimeCheck(AccountHost& host, HttpClient& http, std::string tempoUrl);
  ~ServerTimeCheck();

  // Sends the request (`checkGetTempo` = the uptime now).
  void richiestaOraServer();
  // The reply's handler: ok false (a failed request) changes nothing.
  void flGetTempo(int64_t sentAtUptimeMs, bool ok, const std::string& body);

 private:
  AccountHost& host_;
  HttpClient& http_;
  std::string url_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The reply as whole seconds: optional white space around a decimal integer; nothing otherwise.
std::optional<int64_t> leggiTempo(const std::string& body);

}  // namespace tarvola::account
