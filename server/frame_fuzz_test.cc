// Bounded random-frame test of the frame handler: generated and mutated frames from several
// connections must never crash the core, and the tree must stay valid and usable.
#include <gtest/gtest.h>

#include <random>

#include "server/memory_store.h"
#include "server/service_core.h"

namespace tarvola::server {
namespace {

using Json = nlohmann::json;

struct CountingSink : SessionSink {
  size_t frames = 0;
  bool closed = false;
  void send(std::string frame) override {
    ++frames;
    EXPECT_TRUE(Json::accept(frame)) << frame;  // every frame the service sends is valid JSON
  }
  void close(uint16_t, std::string) override { closed = true; }
};

class FrameGenerator {
 public:
  explicit FrameGenerator(uint32_t seed) : rng_(seed) {}

  std::string next() {
    Json frame = generate();
    std::string text = frame.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (pick(4) == 0) mutate(text);
    return text;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string key() {
    static const char* keys[] = {"stanza", "anna", "pls", "v", "0", "1", "-3", "007", "classifica", "users",
                                 "a.b", "x$", "", "é", "k#", "[", "\x01", "oL", "t", "msg"};
    return keys[pick(std::size(keys))];
  }
  std::string path() {
    std::string p;
    size_t n = pick(6);
    for (size_t i = 0; i < n; ++i) p += (i ? "/" : (pick(5) == 0 ? "/" : "")) + key();
    return p;
  }
  Json value(int depth) {
    switch (pick(depth > 36 ? 5 : 8)) {
      case 0: return nullptr;
      case 1: return static_cast<int64_t>(pick(1000)) - 500;
      case 2: return "s" + std::to_string(pick(10));
      case 3: return pick(2) == 0;
      case 4: return 0.5 * static_cast<double>(pick(7));
      case 5: {
        Json array = Json::array();
        for (size_t i = pick(4); i > 0; --i) array.push_back(value(depth + 1));
        return array;
      }
      default: {
        Json object = Json::object();
        for (size_t i = pick(4); i > 0; --i) object[key()] = value(depth + 1);
        return object;
      }
    }
  }
  Json generate() {
    static const char* ops[] = {"hello", "signIn", "get", "set", "remove", "update", "create", "listen", "query",
                                "unlisten", "onDisconnectSet", "onDisconnectCancel", "ping", "bogus"};
    Json frame = {{"op", ops[pick(std::size(ops))]}, {"id", static_cast<int64_t>(pick(100)) - 2}};
    if (pick(10) == 0) frame["op"] = pick(3);
    frame["v"] = pick(4) == 0 ? 2 : 1;
    frame["path"] = pick(10) == 0 ? Json(pick(3)) : Json(path());
    frame["value"] = value(0);
    frame["sub"] = static_cast<int64_t>(pick(8));
    frame["orderBy"] = key();
    frame["limit"] = static_cast<int64_t>(pick(5));
    Json values = Json::object();
    for (size_t i = pick(4); i > 0; --i) values[path()] = value(0);
    frame["values"] = values;
    if (pick(6) == 0) frame.erase(frame.begin());
    return frame;
  }
  void mutate(std::string& text) {
    for (size_t i = pick(4) + 1; i > 0 && !text.empty(); --i) {
      size_t at = pick(text.size());
      switch (pick(4)) {
        case 0: text[at] = static_cast<char>(pick(256)); break;
        case 1: text.erase(at, pick(8)); break;
        case 2: text.insert(at, std::string(pick(40), "[{\"]}"[pick(5)])); break;
        default: text.resize(at); break;
      }
    }
  }

  std::mt19937 rng_;
};

TEST(FrameFuzzTest, RandomFramesNeverBreakTheService) {
  MemoryStore store;
  db::Rules rules = db::Rules::allowAll();
  CoreLimits limits;
  limits.maxFrameBytes = 64 * 1024;
  ServiceCore core(store, rules, limits, [] { return int64_t{0}; }, [](const std::string&) {});
  FrameGenerator generator(20240601);
  std::vector<std::pair<ServiceCore::SessionId, std::shared_ptr<CountingSink>>> clients;
  std::mt19937 rng(7);
  for (int i = 0; i < 30000; ++i) {
    if (clients.empty() || rng() % 200 == 0) {
      auto sink = std::make_shared<CountingSink>();
      auto id = core.open(sink, "fuzz");
      core.receive(id, R"({"op":"hello","id":0,"v":1})");
      clients.emplace_back(id, sink);
    }
    auto& [id, sink] = clients[rng() % clients.size()];
    core.receive(id, generator.next());
    if (sink->closed || rng() % 500 == 0) {
      core.close(id);  // runs whatever on-disconnect writes the fuzz registered
      clients.erase(std::find_if(clients.begin(), clients.end(), [&](auto& c) { return c.first == id; }));
    }
  }
  // The tree is still a valid tree: it survives a round trip through the validating converter.
  db::NodePtr copy;
  std::string error;
  ASSERT_TRUE(db::nodeFromJson(db::nodeToJson(store.root()), db::kMaxDepth, &copy, &error)) << error;
  EXPECT_TRUE(db::deepEqual(copy, store.root()));
  // And the service still answers normally.
  auto sink = std::make_shared<CountingSink>();
  auto id = core.open(sink, "after");
  core.receive(id, R"({"op":"hello","id":1,"v":1})");
  core.receive(id, R"({"op":"set","id":2,"path":"after/fuzz","value":1})");
  EXPECT_EQ(sink->frames, 2u);
  EXPECT_EQ(db::nodeToJson(db::nodeAt(store.root(), {"after", "fuzz"})), 1);
}

}  // namespace
}  // namespace tarvola::server
