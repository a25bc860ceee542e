#pragma once
// An in-process database for the program when it has no service: the fallback of the embedded
// default when its own tarvola-db cannot be started (app/local_service.h), and the screenshot
// mode's. It applies the service's built-in access rules, as every service does.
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
