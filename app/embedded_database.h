#pragma once
// The database of the embedded default (`tarvola` without --server). It is the one place that
// decides what "embedded" means, so that the program's start-up does not change when the
// in-process service on a loopback port replaces the in-process tree used now.
#include <filesystem>
#include <memory>

#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola {

class EmbeddedDatabase {
 public:
  virtual ~EmbeddedDatabase() = default;
  // The client connection the App uses.
  virtual Database& connection() = 0;
  // Where other players can reach it ("" when it cannot be reached from outside this process).
  virtual std::string address() const = 0;
};

// An in-process database whose connection runs its callbacks on loop. The data folder is where a
// durable service keeps its files; the in-memory tree keeps nothing between runs.
std::unique_ptr<EmbeddedDatabase> makeEmbeddedDatabase(EventLoop& loop,
                                                       const std::filesystem::path& dataFolder);

}  // namespace tarvola
