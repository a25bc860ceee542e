// libFuzzer entry (built only with clang): one connection, frames taken from the input split at
// newlines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/memory_store.h"
#include "server/service_core.h"

namespace {

struct NullSink : tarvola::server::SessionSink {
  void send(std::string) override {}
  void close(uint16_t, std::string) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvola;
  server::MemoryStore store;
  static const db::Rules rules = db::Rules::allowAll();
  server::ServiceCore core(store, rules, server::CoreLimits{}, [] { return int64_t{0}; }, [](const std::string&) {});
  auto id = core.open(std::make_shared<NullSink>(), "fuzz");
  core.receive(id, R"({"op":"hello","id":0,"v":1})");
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    size_t end = input.find('\n');
    core.receive(id, input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  core.close(id);
  return 0;
}
