#include "app/embedded_database.h"

#include <cstdlib>

#include "platform/memory_database.h"
#include "server/default_rules.h"

namespace tarvola {

namespace {

// The service's built-in access rules, which the game meets on every service.
db::Rules builtInRules() {
  std::string error;
  auto rules = db::Rules::parseText(server::kDefaultRules, &error);
  if (!rules) std::abort();  // compiled in from the documented file, which the tests parse
  return std::move(*rules);
}

// The in-memory tree of platform/memory_database.h with one connection: a complete database for
// one player, with nothing on disk and nothing on the network.
class InProcessDatabase final : public EmbeddedDatabase {
 public:
  explicit InProcessDatabase(EventLoop& loop) : db_(builtInRules()), connection_(db_.connect(loop)) {}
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
