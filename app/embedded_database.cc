#include "app/embedded_database.h"

#include "platform/memory_database.h"

namespace tarvola {

namespace {

// The in-memory tree of platform/memory_database.h with one connection: a complete database for
// one player, with nothing on disk and nothing on the network.
class InProcessDatabase final : public EmbeddedDatabase {
 public:
  explicit InProcessDatabase(EventLoop& loop) : connection_(db_.connect(loop)) {}
  Database& connection() override { return *connection_; }
  std::string address() const override { return ""; }

 private:
  MemoryDatabase db_;
  std::unique_ptr<MemoryConnection> connection_;
};

}  // namespace

std::unique_ptr<EmbeddedDatabase> makeEmbeddedDatabase(EventLoop& loop, const std::filesystem::path&) {
  return std::make_unique<InProcessDatabase>(loop);
}

}  // namespace tarvola
