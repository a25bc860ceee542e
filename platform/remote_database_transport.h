#pragma once
// RemoteTransport: the one WebSocket connection of a remote database client, on a network thread
// of its own. It connects, reconnects after any loss with exponential backoff and jitter, answers
// the service's pings (and pings a quiet service itself), and hands every received text frame to
// its owner. It knows nothing of the protocol's meaning.
//
// Each successful connection is a numbered session. Handlers run on the network thread (the owner
// posts them into its EventLoop); send() takes the session it is meant for, so a frame written for
// a connection that has died never slips into the next one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarvola {

struct RemoteTransportOptions {
  std::string host = "127.0.0.1";
  std::string port = "7420";
  std::string target = "/";
  int64_t backoffMinMs = 250;  // first retry delay; doubles per failed attempt
  int64_t backoffMaxMs = 10000;
  int64_t connectTimeoutMs = 5000;  // TCP connect plus WebSocket handshake
  int64_t idleTimeoutMs = 30000;    // ping after half of it quiet; give up after all of it
  size_t maxFrameBytes = 64 << 20;
};

class RemoteTransport {
 public:
  struct Handlers {
    std::function<void(uint64_t session)> opened;
    std::function<void(uint64_t session, std::string frame)> frame;
    std::function<void(uint64_t session)> closed;  // an opened session ended
    std::function<void()> attemptFailed;            // a connection attempt did not open
  };

  RemoteTransport(RemoteTransportOptions options, Handlers handlers);
  ~RemoteTransport();  // stops and joins the network thread; no handler runs afterwards
  RemoteTransport(const RemoteTransport&) = delete;
  RemoteTransport& operator=(const RemoteTransport&) = delete;

  // Starts connecting (once).
  void start();
  // Queues a text frame on session; dropped when that session is no longer the open one. Any thread.
  void send(uint64_t session, std::string frame);
  // Closes the open session (the owner then hears closed) and connects again after the backoff.
  void reconnect();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tarvola
