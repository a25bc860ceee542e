#pragma once
// The in-memory fallback: the database the program plays on when it has no service, that is when
// the embedded default's own tarvola-db cannot be started (app/local_service.h), and in the
// screenshot mode. One in-memory tree in this process with one connection: nothing is kept
// between runs and nobody else can reach it. It applies the service's built-in access rules, as
// every service does.
#include <memory>

#include "platform/event_loop.h"
#include "platform/memory_database.h"

namespace tarvola {

class MemoryFallbackDatabase {
 public:
  // The connection runs its callbacks on loop.
  explicit MemoryFallbackDatabase(EventLoop& loop);
  // The client connection the App uses.
  Database& connection() { return *connection_; }
  // Another client of the same tree (a bot the player seats), its callbacks on loop.
  std::unique_ptr<Database> connect(EventLoop& loop) { return db_.connect(loop); }

 private:
  MemoryDatabase db_;
  std::unique_ptr<MemoryConnection> connection_;
};

}  // namespace tarvola
