#pragma once
// TcpProxy: a loopback TCP forwarder between one client and the service, so that a test can cut
// the network under a client the way a lost connection does: drop() closes every forwarded
// connection and turns new ones away (accepted, then closed at once); restore() forwards again.
#include <cstdint>
#include <memory>

namespace tarvola {

class TcpProxy {
 public:
  explicit TcpProxy(uint16_t targetPort);  // listens on 127.0.0.1 at a free port
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  uint16_t port() const;
  void drop();     // waits until every forwarded connection is closed
  void restore();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace tarvola
