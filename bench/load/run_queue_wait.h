#pragma once
// How long a process's threads were ready to run but waited for a CPU: on a machine shared with
// other work, a server can miss its latency limit with its own CPU time low, because its threads
// sat in the run queue. Read from /proc/PID/task/*/schedstat (its second field).
#include <sys/types.h>

namespace tarvola::load {

// Run-queue wait of every current thread of the process so far, in seconds; -1 when unknown.
// Threads that ended before the reading are not counted, so take differences over a window in
// which the threads stay (the servers' and the clients' do).
double runQueueWaitSeconds(pid_t pid);

}  // namespace tarvola::load
