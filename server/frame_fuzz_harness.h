#pragma once
// The frame fuzzer's harness (docs/fuzzing.md): one script of frames played against a service core
// with the built-in access rules, a small table's tree and six connections of different identities,
// every frame the service sends checked as it comes. Shared by the libFuzzer entry
// (server/frame_fuzzer.cc) and the bounded replay of the seed corpus in the normal tests
// (server/frame_fuzz_test.cc), so both hold the service to the same checks.
//
// A script is lines. A line's first byte names the connection by its value modulo six, so the
// digits '0'..'5' read naturally; a connection is opened, with its identity, when a line first
// names it (one that is never named would change nothing):
//   0  fresh: nothing sent yet (the script's frames decide its hello)
//   1  greeted: hello only
//   2  a device: hello, then signIn as a new device
//   3  anna, 4 bruno: signed in, then logged in (bound to their user)
//   5  the operator: signed in, then the operator credential
// The rest of the line is one text frame for that connection, after "$token<n>" and
// "$credential<n>" are replaced by the session token and device credential of connection n (so
// that `resume` and a sign-in with a known credential can be reached). Control lines: the
// connection byte alone drops that connection (its on-disconnect writes run) and opens it afresh
// with its identity; followed by "\x7f", a binary message; followed by "\x06", the oldest login
// check still waiting is answered (checks wait until then, as in the worker pool, and at most four
// wait at once).
//
// Checked, for every script:
// - every request gets exactly one reply (`ack` or `error`), in order, with the request's id (or
//   null when the frame had no readable id); every pending request is answered by the end;
// - an error frame has exactly op, id, a documented code and a message (and `supported` for
//   `unsupported_version`); `internal` (a defect) never comes;
// - a refused request leaves the tree as it was;
// - events only for subscriptions the connection has live (or is opening);
// - no stored password hash, nor its salt or digest, in any frame or log line unless the script
//   holds it (the fuzzer can learn a hash from the comparisons it watches and write it itself),
//   and no connection's session token or device credential in another connection's frames;
// - whatever the service sends does not depend on the stored password hashes: the script is
//   played twice, with hashes of the same passwords under different salts, and (once the session
//   tokens and credentials are masked) both runs send the same frames. A query ordered by a hidden
//   value, a window or error that depends on one, shows as a difference. Skipped for scripts that
//   use "$token<n>" or "$credential<n>", whose random values may themselves steer an order;
// - after the script, the tree is a valid tree and a new connection is answered normally.
#include <string>
#include <string_view>

namespace tarvola::server::fuzzing {

struct Options {
  // Prints what the first run sent (masked), line by line, to stderr: to read a failing input.
  bool trace = false;
};

// Plays script and returns the first check that broke, empty when all hold.
std::string runFrameScript(std::string_view script, const Options& options = {});

}  // namespace tarvola::server::fuzzing
