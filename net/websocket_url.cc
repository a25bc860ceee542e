/*
 * Narrows a view of the address step by step, and the first check that fails fills the error and
 * ends the parse. The path comes off before the port is sought, so a colon inside it can't be
 * taken for the port's.
 */
#include "net/websocket_url.h"

#include <algorithm>

namespace tarvola::net {

std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url, std::string* error) {
  auto fail = [error](const char* why) -> std::optional<WebSocketUrl> {
    if (error) *error = why;
    return std::nullopt;
  };
  constexpr std::string_view scheme = "ws://";
  if (url.substr(0, scheme.size()) != scheme) return fail("must start with ws://");
  std::string_view rest = url.substr(scheme.size());
  WebSocketUrl out;
  if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
    out.target = std::string(rest.substr(slash));
    rest = rest.substr(0, slash);
  }
  // The last colon splits, so a host may hold colons itself: [::1]:80 gives host [::1] and port
  // 80.
  const size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
    return fail("must be ws://HOST:PORT");
  }
  const std::string_view port = rest.substr(colon + 1);
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return fail("the port must be a number");
  }
  // Leading zeros aside, more than five digits is out of range (and would overflow stoul).
  const std::string_view digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  // A port of zeros only leaves digits empty.
  if (digits.empty() || digits.size() > 5 || std::stoul(std::string(digits)) > 65535) {
    return fail("the port must be 1 to 65535");
  }
  out.host = std::string(rest.substr(0, colon));
  // Leading zeros stay: 0080 is accepted and stored as 0080.
  out.port = std::string(port);
  return out;
}

}  // namespace tarvola::net
