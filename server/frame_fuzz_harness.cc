#include "server/frame_fuzz_harness.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/access_rules.h"
#include "db/default_access_rules.h"
#include "db/node.h"
#include "db/path.h"
#include "db/stored_password.h"
#include "db/update.h"
#include "server/memory_store.h"
#include "server/password_verifier.h"
#include "server/service_core.h"

namespace tarvola::server::fuzzing {
namespace {

using Json = nlohmann::json;

constexpr size_t kConnections = 6;
constexpr size_t kAnna = 3, kBruno = 4, kOperator = 5;
constexpr size_t kMaxWaitingChecks = 4;
constexpr char kOperatorCredential[] = "credenziale-operatore";
constexpr int64_t kStartMs = 1767225600000;
constexpr int64_t kStepMs = 250;  // the clock moves this much per line: failure budgets refill

struct Account {
  const char* user;
  const char* password;
};
constexpr Account kAccounts[] = {{"anna", "anna-segreta"}, {"bruno", "bruno-segreto"}, {"carla", "carla-segreta"}};

// The stored passwords of one run: the same passwords, hashed under fresh salts, at the cheapest
// cost (the check is the same at any cost).
using Hashes = std::array<std::string, std::size(kAccounts)>;

Hashes hashAccounts() {
  if (sodium_init() < 0) std::abort();
  Hashes hashes;
  for (size_t i = 0; i < hashes.size(); ++i) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, kAccounts[i].password, std::strlen(kAccounts[i].password), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
      std::abort();
    }
    hashes[i] = out;
  }
  return hashes;
}

const db::AccessRules& builtInRules() {
  static const db::AccessRules rules = [] {
    std::string error;
    auto parsed = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
    if (!parsed) std::abort();
    return std::move(*parsed);
  }();
  return rules;
}

// A table's tree as the game leaves it: accounts with friends, an inbox and a request, a record
// that is no account (a message left for a free name), a room, the ranking and the public notices.
Json seedTree(const Hashes& hashes) {
  return {
      {"users",
       {{"anna",
         {{"password", hashes[0]},
          {"nome", "Anna"},
          {"amici", {{"bruno", true}}},
          {"msg", {{"m1", {{"da", "bruno"}, {"testo", "ciao"}}}}}}},
        {"bruno", {{"password", hashes[1]}, {"nome", "Bruno"}, {"richieste", {{"carla", true}}}}},
        {"carla", {{"password", hashes[2]}, {"nome", "Carla"}}},
        {"dario", {{"msg", {{"m1", {{"da", "anna"}}}}}}}}},
      {"classifica", {{"anna", {{"punti", 12}}}, {"bruno", {{"punti", 7}}}, {"carla", {{"punti", 9}}}}},
      {"stanza",
       {{"anna", {{"stato", "attesa"}, {"pls", {{"anna", {{"pnt", "si"}}}, {"bruno", {{"pnt", "no"}}}}}}}}},
      {"pub", {{"tavoli", {{"anna", 2}}}}},
      {"man", {{"attivo", false}}},
      {"versione", {{"min", 25}}},
      {"stagione", {{"n", 3}}},
      {"privato", {{"nota", "solo operatore"}}},
  };
}

// Small limits, so that a short script reaches every bound.
CoreLimits fuzzLimits() {
  CoreLimits limits;
  limits.maxFrameBytes = 2048;
  limits.maxSubscriptions = 8;
  limits.maxOnDisconnect = 4;
  limits.maxQueryLimit = 50;
  limits.maxBadFramesInARow = 8;
  limits.maxHeldFrames = 16;
  limits.maxHeldBytes = 16 * 1024;
  limits.maxUsersWithFailures = 8;
  return limits;
}

const std::set<std::string, std::less<>>& documentedCodes() {
  static const std::set<std::string, std::less<>> codes = {
      "bad_frame",         "bad_request",          "unknown_op",        "hello_required",
      "unsupported_version", "invalid_path",       "invalid_value",     "invalid_query",
      "permission_denied", "auth_failed",          "user_not_found",    "wrong_password",
      "rate_limited",      "operator_disabled",    "duplicate_subscription", "too_many_subscriptions",
      "too_many_registrations", "unavailable"};
  return codes;
}

// The service's own test of a request id (docs/protocol.md, section 2).
bool readableId(const Json& id) {
  return (id.is_number_unsigned() || (id.is_number_integer() && id.get<int64_t>() >= 0)) &&
         id.get<uint64_t>() < (uint64_t{1} << 53);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

struct Sink final : SessionSink {
  std::vector<std::string> frames;  // not yet checked
  std::optional<uint16_t> closed;
  void send(std::string frame) override { frames.push_back(std::move(frame)); }
  void close(uint16_t code, std::string) override {
    if (!closed) closed = code;
  }
};

// Keeps every login check waiting until the script answers it, as the worker pool may; busy past
// four at once.
class WaitingVerifier final : public PasswordVerifier {
 public:
  bool verify(std::string stored, std::string typed, Done done) override {
    if (waiting_.size() >= kMaxWaitingChecks) return false;
    waiting_.push_back({std::move(stored), std::move(typed), std::move(done)});
    ++taken_;
    return true;
  }
  bool answerOldest() {
    if (waiting_.empty()) return false;
    Check check = std::move(waiting_.front());
    waiting_.pop_front();
    check.done(db::checkPassword(check.stored, check.typed));
    return true;
  }
  size_t taken() const { return taken_; }

 private:
  struct Check {
    std::string stored, typed;
    Done done;
  };
  std::deque<Check> waiting_;
  size_t taken_ = 0;
};

// What the harness knows of a request it sent, to match the reply to it.
struct Request {
  Json id;  // null when the frame has no readable id
  std::string op;
  uint64_t sub = 0;
  std::string path;
  std::string text;  // for messages
};

// Parses only what the checks read of a frame: an event's payload is validated by the parse and
// then dropped (it is most of the bytes, and the checks need only its envelope).
bool keepEnvelope(int depth, Json::parse_event_t event, Json& parsed) {
  if (depth != 1 || event != Json::parse_event_t::key) return true;
  const std::string& key = parsed.get_ref<const std::string&>();
  return key != "value" && key != "changes" && key != "added" && key != "removed";
}

Request describe(std::string_view text) {
  Request request{nullptr, {}, 0, {}, std::string(text.substr(0, 200))};
  Json frame = Json::parse(
      text,
      [](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth != 1 || event != Json::parse_event_t::key) return true;
        const std::string& key = parsed.get_ref<const std::string&>();
        return key == "id" || key == "op" || key == "sub" || key == "path";
      },
      false);
  if (!frame.is_object()) return request;
  if (auto id = frame.find("id"); id != frame.end() && readableId(*id)) request.id = *id;
  if (auto op = frame.find("op"); op != frame.end() && op->is_string()) request.op = op->get<std::string>();
  if (auto sub = frame.find("sub"); sub != frame.end() && sub->is_number_integer() && sub->get<int64_t>() > 0) {
    request.sub = sub->get<uint64_t>();
  }
  if (auto path = frame.find("path"); path != frame.end() && path->is_string()) request.path = path->get<std::string>();
  return request;
}

struct Connection {
  ServiceCore::SessionId id = 0;
  std::shared_ptr<Sink> sink;
  bool open = false;
  std::deque<Request> waiting;  // sent, not yet answered, in order
  std::set<uint64_t> subs;      // live subscriptions
  std::string token, credential;
  std::string lastCode;  // of the last reply: empty for an ack
};

// A random value the service handed to one connection: masked in the transcript, and never in
// another connection's frames.
struct Secret {
  std::string value;
  std::string mask;
  size_t owner;
  bool leakChecked;
};

class Run {
 public:
  Run(const Hashes& hashes, const Options& options)
      : hashes_(hashes),
        options_(options),
        core_(store_, builtInRules(), fuzzLimits(), [this] { return now_; },
              [this](const std::string& line) { logs_.push_back(line); }, &verifier_) {
    db::WriteBatch batch;
    std::string error;
    if (!db::makeWriteBatch({}, {{"", seedTree(hashes)}}, &batch, &error)) std::abort();
    store_.apply(batch);
    core_.setOperatorCredential(kOperatorCredential);
  }

  void play(std::string_view script) {
    for (const std::string& hash : hashes_) {
      // The whole hash, its salt and its digest: none may show, not even in part. The fuzzer can
      // learn a hash from the comparisons it watches (a write over a password compares the old
      // value with the new) and write it elsewhere itself: a value the script holds is its own.
      size_t digest = hash.rfind('$'), salt = hash.rfind('$', digest - 1);
      for (std::string value : {hash, hash.substr(salt + 1, digest - salt - 1), hash.substr(digest + 1)}) {
        if (script.find(value) == std::string_view::npos) hidden_.push_back(std::move(value));
      }
    }
    while (!script.empty() && !failed()) {
      size_t end = script.find('\n');
      step(script.substr(0, end));
      if (end == std::string_view::npos) break;
      script.remove_prefix(end + 1);
    }
    if (!failed()) finish();
  }

  const std::string& failure() const { return failure_; }
  const std::vector<std::string>& transcript() const { return transcript_; }
  bool usedSecrets() const { return usedSecrets_; }

 private:
  bool failed() const { return !failure_.empty(); }
  void fail(const std::string& why) {
    if (!failed()) failure_ = why;
  }

  void step(std::string_view line) {
    now_ += kStepMs;
    if (line.empty()) return;
    const size_t slot = static_cast<unsigned char>(line[0]) % kConnections;
    std::string_view rest = line.substr(1);
    if (rest.empty()) return connect(slot);
    if (rest == "\x06") {
      verifier_.answerOldest();
      return settle();
    }
    if (!connections_[slot].open) connect(slot);
    if (rest == "\x7f") return receive(slot, rest, true);
    std::string text = substitute(rest);
    receive(slot, text, false);
  }

  // "$token<n>" and "$credential<n>" in a frame: the values connection n holds now.
  std::string substitute(std::string_view text) {
    std::string out(text);
    if (out.find('$') == std::string::npos) return out;
    for (size_t n = 0; n < kConnections; ++n) {
      const std::string token = "$token" + std::to_string(n), credential = "$credential" + std::to_string(n);
      if (out.find(token) == std::string::npos && out.find(credential) == std::string::npos) continue;
      if (!connections_[n].sink) connect(n);
      const std::string before = out;
      replaceAll(out, token, connections_[n].token);
      replaceAll(out, credential, connections_[n].credential);
      if (out != before) usedSecrets_ = true;
    }
    return out;
  }

  // Opens the connection of slot with its identity (closing the one there first).
  void connect(size_t slot) {
    if (connections_[slot].open) {
      connections_[slot].open = false;
      core_.close(connections_[slot].id);
      settle();
    }
    Connection& c = connections_[slot];
    c = Connection{};
    c.sink = std::make_shared<Sink>();
    c.id = core_.open(c.sink, "fuzz" + std::to_string(slot));
    c.open = true;
    if (slot >= 1) receive(slot, R"({"op":"hello","id":1,"v":1})", false);
    if (slot >= 2) receive(slot, R"({"op":"signIn","id":2})", false);
    if (slot == kAnna || slot == kBruno) {
      const Account& account = kAccounts[slot - kAnna];
      receive(slot, Json{{"op", "login"}, {"id", 3}, {"user", account.user}, {"password", account.password}}.dump(),
              false);
      while (!failed() && verifier_.answerOldest()) settle();
    }
    if (slot == kOperator) {
      receive(slot, Json{{"op", "operator"}, {"id", 3}, {"credential", kOperatorCredential}}.dump(), false);
    }
  }

  // One frame to a connection, and every check on what it causes.
  void receive(size_t slot, std::string_view text, bool binary) {
    Connection& c = connections_[slot];
    if (!c.open || failed()) return;
    const db::NodePtr before = store_.root();
    const size_t checksBefore = verifier_.taken();
    const bool idle = c.waiting.empty();  // nothing held: the frame is handled now
    Request request = binary ? Request{nullptr, {}, 0, {}, "(binary)"} : describe(text);
    c.waiting.push_back(request);
    if (binary) {
      core_.receiveBinary(c.id);
    } else {
      core_.receive(c.id, text);
    }
    collect();
    if (failed()) return;
    if (idle && verifier_.taken() == checksBefore) {
      if (!c.waiting.empty()) return fail("no reply to " + request.text);
      if (!c.lastCode.empty() && !db::deepEqual(before, store_.root())) {
        return fail("the tree changed on a refused request (" + c.lastCode + "): " + request.text);
      }
    }
    settle();
  }

  // Checks the frames sent so far, then ends the connections the service closed (their
  // on-disconnect writes run) and checks what that sends, until nothing more comes.
  void settle() {
    for (bool again = true; again && !failed();) {
      collect();
      again = false;
      for (size_t slot = 0; slot < kConnections; ++slot) {
        Connection& c = connections_[slot];
        if (c.open && c.sink->closed) {
          transcript_.push_back(std::to_string(slot) + " closed " + std::to_string(*c.sink->closed));
          c.open = false;
          core_.close(c.id);
          again = true;
        }
      }
    }
  }

  void collect() {
    for (std::string& line : logs_) {
      checkHidden(line, "a log line");
      transcript_.push_back("log " + masked(line));
    }
    logs_.clear();
    for (size_t slot = 0; slot < kConnections; ++slot) {
      if (!connections_[slot].sink) continue;  // not opened yet
      std::vector<std::string> frames = std::move(connections_[slot].sink->frames);
      connections_[slot].sink->frames.clear();
      for (const std::string& frame : frames) check(slot, frame);
    }
  }

  void checkHidden(const std::string& text, const std::string& where) {
    for (const std::string& value : hidden_) {
      if (text.find(value) != std::string::npos) return fail("a stored password hash in " + where + ": " + text);
    }
  }

  std::string masked(std::string text) const {
    for (const Secret& secret : secrets_) replaceAll(text, secret.value, secret.mask);
    return text;
  }

  void learnSecret(const Json& frame, const char* field, size_t slot, bool leakChecked) {
    auto it = frame.find(field);
    if (it == frame.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return;
    const std::string& value = it->get_ref<const std::string&>();
    for (const Secret& known : secrets_) {
      if (known.value == value) return;
    }
    secrets_.push_back({value, "<" + std::string(field) + std::to_string(secrets_.size()) + ">", slot, leakChecked});
  }

  void check(size_t slot, const std::string& text) {
    Connection& c = connections_[slot];
    const std::string where = "a frame to connection " + std::to_string(slot);
    checkHidden(text, where);
    if (!usedSecrets_) {
      for (const Secret& secret : secrets_) {
        if (secret.leakChecked && secret.owner != slot && text.find(secret.value) != std::string::npos) {
          return fail("connection " + std::to_string(secret.owner) + "'s secret in " + where + ": " + text);
        }
      }
    }
    Json frame = Json::parse(text, keepEnvelope, false);
    if (!frame.is_object() || !frame.contains("op") || !frame["op"].is_string()) {
      return fail(where + " is not a JSON object with an op: " + text);
    }
    const std::string op = frame["op"].get<std::string>();
    if (op == "ack" || op == "error") {
      if (c.waiting.empty()) return fail(where + " answers no request: " + text);
      Request request = std::move(c.waiting.front());
      c.waiting.pop_front();
      if (!frame.contains("id")) return fail(where + " has no id: " + text);
      const Json& id = frame["id"];
      const std::string code = op == "error" && frame.contains("code") && frame["code"].is_string()
                                   ? frame["code"].get<std::string>()
                                   : std::string();
      // A frame refused before it is read (too big, too deep) is answered without its id.
      const bool unread = id.is_null() && (code == "bad_frame" || code == "invalid_value");
      if (id != request.id && !unread) return fail(where + " has the wrong id for " + request.text + ": " + text);
      if (op == "error") {
        checkError(frame, code, where + " (for " + request.text + ")");
        c.lastCode = code.empty() ? "?" : code;
      } else {
        if (id.is_null()) return fail(where + ": an ack without an id: " + text);
        c.lastCode.clear();
        if (request.op == "listen" || request.op == "query") c.subs.insert(request.sub);
        if (request.op == "unlisten") c.subs.erase(request.sub);
        learnSecret(frame, "credential", slot, true);
        learnSecret(frame, "device", slot, false);
        learnSecret(frame, "session", slot, true);
        if (frame.contains("session") && frame["session"].is_string()) c.token = frame["session"];
        if (frame.contains("credential") && frame["credential"].is_string()) c.credential = frame["credential"];
      }
    } else if (op == "value" || op == "delta" || op == "children") {
      auto sub = frame.find("sub");
      if (sub == frame.end() || !sub->is_number_unsigned()) return fail(where + ": an event without a sub: " + text);
      const uint64_t n = sub->get<uint64_t>();
      const bool opening = !c.waiting.empty() && (c.waiting.front().op == "listen" || c.waiting.front().op == "query") &&
                           c.waiting.front().sub == n;
      if (!c.subs.count(n) && !opening) return fail(where + ": an event for a subscription not live: " + text);
    } else {
      return fail(where + " has an unknown op: " + text);
    }
    transcript_.push_back(std::to_string(slot) + " " + masked(text));
  }

  void checkError(const Json& frame, const std::string& code, const std::string& where) {
    if (code == "internal") return fail("an internal error in " + where + ": " + frame.dump());
    if (!documentedCodes().count(code)) return fail("an undocumented error code in " + where + ": " + frame.dump());
    auto message = frame.find("message");
    if (message == frame.end() || !message->is_string() || message->get_ref<const std::string&>().empty()) {
      return fail("an error without a message in " + where + ": " + frame.dump());
    }
    size_t expected = code == "unsupported_version" ? 5 : 4;
    if (frame.size() != expected || (expected == 5 && !frame.contains("supported"))) {
      return fail("an error with other fields in " + where + ": " + frame.dump());
    }
  }

  void finish() {
    while (!failed() && verifier_.answerOldest()) settle();
    for (size_t slot = 0; slot < kConnections && !failed(); ++slot) {
      const Connection& c = connections_[slot];
      if (c.open && !c.waiting.empty()) fail("never answered on connection " + std::to_string(slot) + ": " + c.waiting.front().text);
    }
    for (size_t slot = 0; slot < kConnections && !failed(); ++slot) {
      if (connections_[slot].open) {
        connections_[slot].open = false;
        core_.close(connections_[slot].id);
        settle();
      }
    }
    if (failed()) return;
    // Still a valid tree: it survives a round trip through the validating converter.
    db::NodePtr copy;
    std::string error;
    if (!db::nodeFromJson(db::nodeToJson(store_.root()), db::kMaxDepth, &copy, &error) ||
        !db::deepEqual(copy, store_.root())) {
      return fail("the tree is no longer valid: " + error);
    }
    // And a new connection is answered normally.
    connect(1);
    receive(1, R"({"op":"ping","id":2})", false);
    if (!failed() && connections_[1].lastCode != "") fail("a new connection is refused: " + connections_[1].lastCode);
  }

  const Hashes& hashes_;
  const Options options_;
  MemoryStore store_;
  WaitingVerifier verifier_;
  int64_t now_ = kStartMs;
  std::vector<std::string> logs_;
  ServiceCore core_;
  std::array<Connection, kConnections> connections_;
  std::vector<std::string> hidden_;
  std::vector<Secret> secrets_;
  bool usedSecrets_ = false;
  std::vector<std::string> transcript_;
  std::string failure_;
};

}  // namespace

std::string runFrameScript(std::string_view script, const Options& options) {
  // Hashed once: hashing maps fresh memory each time, which would cost more than the script.
  static const Hashes first = hashAccounts(), second = hashAccounts();
  Run run(first, options);
  run.play(script);
  if (options.trace) {
    for (const std::string& line : run.transcript()) std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (!run.failure().empty() || run.usedSecrets()) return run.failure();
  Run other(second, options);
  other.play(script);
  if (!other.failure().empty()) return other.failure();
  const auto& a = run.transcript();
  const auto& b = other.transcript();
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "(nothing)", right = i < b.size() ? b[i] : "(nothing)";
    if (left != right) {
      return "what the service sends depends on the stored password hashes:\n  " + left + "\n  " + right;
    }
  }
  return {};
}

}  // namespace tarvola::server::fuzzing
