#pragma once
// The load tool's simulated tables: per table, `players` WebSocket clients that sign in, listen to
// the table's room record, and take turns writing card-play-sized updates to it (a timestamp and
// the writer inside the value). Receivers measure the latency from the write to its delivery.
//
// Each worker is one io_context on one thread and owns whole tables, so a table's clients share
// a thread and need no locks. One run can be measured in several steps at different rates: the
// clients stay connected, and each step's counters are taken on their own (takeCounters).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvola::load {

struct LoadOptions {
  std::string host = "127.0.0.1";
  std::string port;
  int tables = 10;
  int playersPerTable = 8;
  double rate = 1000;  // updates per second over all tables; 0: each table as fast as acks come back
  int threads = 4;  // the clients' io threads
  int connectConcurrency = 256;  // handshakes in flight at once
  // Device credentials to sign in with, by client (table * playersPerTable + player); a client
  // without one signs in as a new device. credentials() gives them back after the run.
  std::vector<std::string> credentials;
};

struct LoadCounters {
  uint64_t updatesSent = 0;
  uint64_t updatesAcked = 0;
  // Per acknowledged update, the listeners of its table: the events it should have caused.
  uint64_t eventsExpected = 0;
  // Events (delta or value frames of the table's record) received by every listener, the writer
  // included, while writing; the latency is taken at the other players.
  uint64_t eventsDelivered = 0;
  uint64_t bytesReceived = 0;    // WebSocket payload plus frame header, every frame
  uint64_t errors = 0;
  std::vector<uint32_t> latencyUs;
};

class LoadRun {
 public:
  explicit LoadRun(LoadOptions options);
  ~LoadRun();
  LoadRun(const LoadRun&) = delete;
  LoadRun& operator=(const LoadRun&) = delete;

  // Starts the workers: every client connects, signs in and listens.
  void connectAll();
  // Clients connected, signed in and listening.
  int readyClients() const;
  int failedClients() const { return failed_.load(); }
  int totalClients() const { return options_.tables * options_.playersPerTable; }

  // The rate of the next startWriting(), updates per second over all tables (0: as fast as acks
  // come back). Only while not writing.
  void setRate(double rate) { options_.rate = rate; }
  // Starts / stops the writing. Counters count from startWriting() to takeCounters() or finish(),
  // so the acks and events of the last writes are counted after stopWriting().
  void startWriting();
  void stopWriting();
  // Updates sent and not yet acknowledged in the counting window.
  uint64_t updatesInFlight() const;
  // Stops counting and returns the counters since startWriting(), leaving the clients connected.
  LoadCounters takeCounters();
  // Stops every worker and returns the merged counters.
  LoadCounters finish();
  // After finish(): every client's device credential (empty where the sign-in did not answer).
  std::vector<std::string> credentials() const;

  struct Worker;

 private:
  LoadOptions options_;
  std::atomic<int> failed_{0};
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace tarvola::load
