// The frame fuzzer's checks in the normal suite (server/frame_fuzz_harness.h): the committed seed
// corpus replayed, and a bounded run of generated and mutated frames from the six connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/frame_fuzz_harness.h"

namespace tarvola::server {
namespace {

using Json = nlohmann::json;

TEST(FrameFuzzTest, SeedCorpusPassesEveryCheck) {
  size_t scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TARVOLA_FRAME_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream script;
    script << in.rdbuf();
    EXPECT_EQ(fuzzing::runFrameScript(script.str()), "") << entry.path().filename();
    ++scripts;
  }
  EXPECT_GE(scripts, 5u);
}

// Frames of every op, mostly well-formed, over the keys of the harness's tree, a quarter of them
// mutated at the byte level.
class FrameGenerator {
 public:
  explicit FrameGenerator(uint32_t seed) : rng_(seed) {}

  // Whether frames name the connections' tokens and credentials (the harness then cannot compare
  // the runs with different password hashes, so only some scripts do).
  bool placeholders = false;

  // One script line: a connection digit, then a frame (or a control line now and then).
  std::string nextLine() {
    std::string line(1, static_cast<char>('0' + pick(6)));
    switch (pick(40)) {
      case 0: return line;           // drop and reconnect
      case 1: return line + "\x7f";  // a binary message
      case 2: return line + "\x06";  // answer a waiting login check
      default: break;
    }
    std::string text = generate().dump(-1, ' ', false, Json::error_handler_t::replace);
    if (pick(4) == 0) mutate(text);
    std::erase(text, '\n');
    return line + text;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string key() {
    static const char* keys[] = {"users", "anna",  "bruno", "carla", "dario", "elena", "password", "nome",
                                 "msg",   "amici", "richieste", "classifica", "punti", "stanza", "pls", "pnt",
                                 "stato", "pub",   "man",   "versione", "privato", "0", "-3", "007", "a.b", "",
                                 "é",     "k#",    "\x01"};
    return keys[pick(std::size(keys))];
  }
  std::string path() {
    static const char* roots[] = {"users/anna", "users/bruno", "users/elena", "stanza/anna", "classifica", "pub"};
    std::string p = pick(3) == 0 ? roots[pick(std::size(roots))] : key();
    for (size_t n = pick(4); n > 0; --n) p += "/" + key();
    return pick(8) == 0 ? "/" + p : p;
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
    static const char* ops[] = {"hello",    "signIn", "login",    "logout",          "operator",
                                "get",      "set",    "remove",   "update",          "create",
                                "listen",   "query",  "unlisten", "onDisconnectSet", "onDisconnectCancel",
                                "ping",     "updateIf", "bogus"};
    Json frame = {{"op", ops[pick(std::size(ops))]}, {"id", static_cast<int64_t>(pick(100)) - 2}};
    if (pick(10) == 0) frame["op"] = pick(3);
    frame["v"] = pick(8) == 0 ? 2 : 1;
    frame["path"] = pick(10) == 0 ? Json(pick(3)) : Json(path());
    frame["value"] = value(0);
    frame["sub"] = static_cast<int64_t>(pick(8));
    frame["orderBy"] = pick(2) == 0 ? "punti" : key();
    frame["limit"] = static_cast<int64_t>(pick(5));
    frame["user"] = key();
    frame["password"] = pick(2) == 0 ? "anna-segreta" : "x";
    if (placeholders && pick(4) == 0) frame["credential"] = "$credential" + std::to_string(pick(6));
    if (placeholders && pick(8) == 0) frame["resume"] = "$token" + std::to_string(pick(6));
    Json values = Json::object();
    for (size_t i = pick(4); i > 0; --i) values[path()] = value(0);
    frame["values"] = values;
    Json conditions = Json::object();
    for (size_t i = pick(3); i > 0; --i) conditions[path()] = value(0);
    frame["conditions"] = conditions;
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

TEST(FrameFuzzTest, GeneratedScriptsPassEveryCheck) {
  FrameGenerator generator(20240601);
  for (int script = 0; script < 150; ++script) {
    generator.placeholders = script % 2 == 1;
    std::string text;
    for (int line = 0; line < 100; ++line) text += generator.nextLine() + "\n";
    ASSERT_EQ(fuzzing::runFrameScript(text), "") << "script " << script << ":\n" << text;
  }
}

}  // namespace
}  // namespace tarvola::server
