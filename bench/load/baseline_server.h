#pragma once
// The load tool's baseline: a bare WebSocket broadcast server on the same library (Boost.Beast),
// with no tree, no journal and no rules. It understands just enough of the wire protocol for the
// load tool's clients (hello, signIn, listen, update, ping): an update is sent as one delta frame
// to every connection listening on its path, then acknowledged. The load against it is the same,
// so the service's figures can be read as a ratio to it.
#include <cstdint>

namespace tarvola::load {

// Listens on 127.0.0.1 at port (0: a free one), prints "listening on 127.0.0.1:PORT" and serves
// with `threads` io threads until killed.
int runBaselineServer(uint16_t port, int threads);

}  // namespace tarvola::load
