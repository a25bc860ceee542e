#pragma once
// The address of a database service: ws://HOST:PORT[/PATH]. One parser for the game's --server, the
// remote database client, tarvola-admin and the load tool, so that all of them accept the same text.
#include <optional>
#include <string>
#include <string_view>

namespace tarvola::net {

struct WebSocketUrl {
  std::string host;
  std::string port;          // digits, 1 to 65535
  std::string target = "/";  // the path of the WebSocket request
  std::string hostPort() const { return host + ":" + port; }
};

// Nothing, with *error saying why (when given), for anything that is not ws://HOST:PORT[/PATH].
std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url, std::string* error = nullptr);

}  // namespace tarvola::net
