#pragma once
// FakeService: a small in-process stand-in for the network service, speaking the wire protocol
// (docs/protocol.md) over real WebSocket connections on 127.0.0.1, on a thread of its own. It
// keeps the tree with the shared engine (db/), answers every op of the client library, sends
// deltas and query windows, runs on-disconnect writes, and refuses every write below "denied".
// No journal, no rules file, no rate limits: it exists to test the client without the service.
#include <cstdint>
#include <memory>
#include <string>

namespace tarvola {

class FakeService {
 public:
  FakeService();  // listening on 127.0.0.1 at a free port
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  uint16_t port() const;
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/"; }
  // Open connections that have finished their handshake (thread-safe).
  size_t connections() const;
  // Sends text as a frame to every open connection (malformed-input tests).
  void broadcastRaw(const std::string& text);
  // The tree as JSON at path (thread-safe, waits for the service thread).
  std::string dump(const std::string& path);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace tarvola
