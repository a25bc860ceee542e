/*
 * Runs the parser over two tables, one of addresses it must split and one of texts it must refuse
 * with an exact message. Each row is traced by its address, so a failure names the input.
 */
#include "net/websocket_url.h"

#include <gtest/gtest.h>

namespace tarvola::net {
namespace {

TEST(WebSocketUrlTest, SplitsHostPortAndTarget) {
  struct Case {
    const char* url;
    const char* host;
    const char* port;
    const char* target;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:7420/", "127.0.0.1", "7420", "/"},
      {"ws://localhost:80", "localhost", "80", "/"},
      {"ws://h:1/db/x", "h", "1", "/db/x"},
      {"ws://h:65535", "h", "65535", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    const std::optional<WebSocketUrl> url = parseWebSocketUrl(c.url, &error);
    // Has to be an ASSERT, because the lines below dereference url and it may be empty here.
    ASSERT_TRUE(url) << error;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
  }
}

TEST(WebSocketUrlTest, RefusesWhatIsNotAServiceAddress) {
  struct Case {
    const char* url;
    const char* why;
  };
  const Case cases[] = {
      {"http://h:1/", "must start with ws://"},
      {"", "must start with ws://"},
      {"ws://h/", "must be ws://HOST:PORT"},
      {"ws://:1/", "must be ws://HOST:PORT"},
      {"ws://h:/", "must be ws://HOST:PORT"},
      {"ws://h:x1/", "the port must be a number"},
      {"ws://h:-1", "the port must be a number"},
      {"ws://h:0", "the port must be 1 to 65535"},
      {"ws://h:65536", "the port must be 1 to 65535"},
      {"ws://h:99999999999999999999", "the port must be 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    EXPECT_FALSE(parseWebSocketUrl(c.url, &error));
    EXPECT_EQ(error, c.why);
  }
}

}  // namespace
}  // namespace tarvola::net
