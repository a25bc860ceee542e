#pragma once
// The load tool's baseline: a bare WebSocket broadcast server on the same library (Boost.Beast),
// with no tree, no journal and no rules. It understands just enough of the wire protocol for the
// load tool's clients (hello, signIn, listen, update, ping): an update is sent as one delta frame
// to every connection listening on its path, then acknowledged. The load against it is the same,
// so the service's figures can be read as a ratio to it.
//
// With N threads it is N event loops of one thread each. A connection lives on one loop (dealt
// out in turn as they arrive), so its state needs no lock. A room's members are an immutable list
// grouped by loop, replaced whole when someone joins or leaves; an update takes the current list
// and hands the shared frame to each loop with members once: directly on its own loop, one posted
// task on each of the others. That is the least a broadcast over N threads must do, so the
// service, given the same threads, is compared with a lower bound of its work.
#include <cstdint>

namespace tarvola::load {

// Listens on 127.0.0.1 at port (0: a free one), prints "listening on 127.0.0.1:PORT" and serves
// with `threads` event loops until killed.
int runBaselineServer(uint16_t port, int threads);

}  // namespace tarvola::load
