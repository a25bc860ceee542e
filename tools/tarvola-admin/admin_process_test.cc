// tarvola-admin run as a program against real tarvola-db processes on loopback ports, with the
// service's built-in access rules: what an operator types, what the service's tree then holds, and what
// the program prints and returns when something is wrong.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <sodium.h>

#include "server/testing/server_process.h"
#include "server/testing/test_client.h"
#include "tools/tarvola-admin/child_process.h"

namespace tarvola::admin {
namespace {

using nlohmann::json;
using server::testing::ServerProcess;
using server::testing::TempDir;
using server::testing::TestClient;
using testing::ChildEnvironment;
using testing::ChildResult;

// Long enough for a sanitizer build on a busy machine; only a hung program reaches it.
constexpr std::chrono::seconds kRunBound{60};
constexpr const char* kKeyVariable = "TARVOLA_OPERATOR_KEY";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A connection that may read and write everything: a signed-in device presenting the operator
// credential. Independent of tarvola-admin, so it checks what the program did.
class OperatorClient {
 public:
  OperatorClient(uint16_t port, const std::string& key) : client_(port) {
    client_.helloAndSignIn();
    json ack = client_.request({{"op", "operator"}, {"credential", key}});
    if (ack.value("op", "") != "ack") throw std::runtime_error("operator refused: " + ack.dump());
  }
  json get(const std::string& path) {
    json reply = client_.request({{"op", "get"}, {"path", path}});
    if (reply.value("op", "") != "ack") throw std::runtime_error("get refused: " + reply.dump());
    return reply["value"];
  }
  void update(const json& values) {
    json reply = client_.request({{"op", "update"}, {"path", ""}, {"values", values}});
    if (reply.value("op", "") != "ack") throw std::runtime_error("update refused: " + reply.dump());
  }

 private:
  TestClient client_;
};

class AdminProcessTest : public ::testing::Test {
 protected:
  // Distinctive, so that any trace of it in an output is found.
  static constexpr const char* kKey = "chiave-operatore-Q7v2Lm9x";

  void SetUp() override {
    // The services read the credential from this variable when no file is given.
    unsetenv(kKeyVariable);
    keyFile_ = dir_.path() + "/operator.key";
    writeFile(keyFile_, std::string(kKey) + "\n");
  }

  // No run of the program and no service log ever shows the credential.
  void TearDown() override {
    for (const std::string& secret : secrets_) {
      for (const ChildResult& r : runs_) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << "credential on stdout: " << r.out;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << "credential on stderr: " << r.err;
      }
      for (const auto& s : servers_) {
        const std::string log = readFile(s->stderrPath());
        EXPECT_EQ(log.find(secret), std::string::npos) << "credential in the service log: " << log;
      }
    }
    EXPECT_FALSE(runs_.empty());
  }

  // A fresh service in its own data directory, with the operator credential unless told otherwise.
  ServerProcess& startService(std::vector<std::string> args = {}, bool withOperator = true) {
    if (withOperator) args.insert(args.begin(), {"--operator-key-file", keyFile_});
    const std::string data = dir_.path() + "/data" + std::to_string(servers_.size());
    servers_.push_back(std::make_unique<ServerProcess>(data, args));
    return *servers_.back();
  }

  static std::string url(uint16_t port) { return "ws://127.0.0.1:" + std::to_string(port); }

  // tarvola-admin with these arguments; the credential variable is unset unless env sets it.
  ChildResult admin(const std::vector<std::string>& args, ChildEnvironment env = {}) {
    std::vector<std::string> argv = {TARVOLA_ADMIN_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    env.unset.push_back(kKeyVariable);
    runs_.push_back(testing::runChild(argv, env, dir_.path(), kRunBound));
    EXPECT_FALSE(runs_.back().timedOut) << "tarvola-admin still running after " << kRunBound.count() << " s";
    return runs_.back();
  }
  // The usual call: the service at port, the credential from the key file.
  ChildResult adminWithKey(uint16_t port, const std::vector<std::string>& command) {
    std::vector<std::string> args = {"--server", url(port), "--operator-key-file", keyFile_};
    args.insert(args.end(), command.begin(), command.end());
    return admin(args);
  }

  json tree(uint16_t port) { return OperatorClient(port, kKey).get(""); }

  TempDir dir_;
  std::string keyFile_;
  std::vector<std::unique_ptr<ServerProcess>> servers_;
  std::vector<ChildResult> runs_;
  std::vector<std::string> secrets_ = {kKey};  // credentials that must never be shown
};

std::string describe(const ChildResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// The operator nodes that the app reads, set and read back, with the credential from the file
// and from the environment; the service really holds them (a plain signed-in device reads them).
TEST_F(AdminProcessTest, SetThenGetTheOperatorNodes) {
  ServerProcess& service = startService();
  struct Case {
    const char* path;
    const char* value;
    bool keyFromEnvironment;
  } cases[] = {
      {"man/v", R"("t")", false},
      {"man/v", R"("s")", true},  // overwrites
      {"versione/v", "26", true},
      {"stagione/v", R"({"n":4,"fine":"2026-06-30","premi":[100,50,25],"nome":"Primavera è qui"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value + (c.keyFromEnvironment ? " (key from environment)" : ""));
    std::vector<std::string> base = {"--server", url(service.port())};
    ChildEnvironment env;
    if (c.keyFromEnvironment) {
      env.set[kKeyVariable] = kKey;
    } else {
      base.insert(base.end(), {"--operator-key-file", keyFile_});
    }
    auto with = [&](std::vector<std::string> command) {
      std::vector<std::string> args = base;
      args.insert(args.end(), command.begin(), command.end());
      return args;
    };
    const ChildResult set = admin(with({"set", c.path, c.value}), env);
    ASSERT_EQ(set.exitCode, 0) << describe(set);
    EXPECT_EQ(set.out.rfind("ok rev ", 0), 0u) << set.out;
    EXPECT_EQ(set.err, "");

    const ChildResult get = admin(with({"get", c.path}), env);
    ASSERT_EQ(get.exitCode, 0) << describe(get);
    EXPECT_EQ(json::parse(get.out, nullptr, false), json::parse(c.value));

    TestClient device(service.port());
    device.helloAndSignIn();
    json read = device.request({{"op", "get"}, {"path", c.path}});
    EXPECT_EQ(read["value"], json::parse(c.value)) << read.dump();
  }
  EXPECT_EQ(tree(service.port()),
            json::parse(R"({"man":{"v":"s"},"versione":{"v":26},
                            "stagione":{"v":{"n":4,"fine":"2026-06-30","premi":[100,50,25],"nome":"Primavera è qui"}}})"));
}

// A tree with the shapes the app stores: arrays, numbers of both kinds, text beyond ASCII, many
// records under one key (bigger than a small frame, so an import must split it).
json sampleTree() {
  json tree = json::parse(R"({
    "man": {"v": "n"}, "versione": {"v": 26}, "stagione": {"v": {"n": 3, "premi": [100, 50, 25]}},
    "classifica": {"anna": {"v": -120}, "bruno": {"v": 7.5}},
    "pub": {"annuncio": "Torneo di sabato: iscrizioni aperte ✓", "attivo": true}
  })");
  for (int i = 0; i < 300; ++i) {
    tree["users"]["giocatore" + std::to_string(i)] = {{"mnt", i}, {"risp", i * 3 - 100}, {"amici", {"anna", "bruno"}}};
  }
  return tree;
}

// Export of the whole tree, then import into fresh services: one with the default frame limit,
// and one whose small frame limit splits the import, already holding keys the file lacks.
TEST_F(AdminProcessTest, ExportThenImportIntoAFreshServiceGivesTheSameTree) {
  ServerProcess& source = startService();
  OperatorClient(source.port(), kKey).update(sampleTree());
  const json original = tree(source.port());
  ASSERT_EQ(original["users"].size(), 300u);

  const std::string file = dir_.path() + "/export.json";
  const ChildResult exported = adminWithKey(source.port(), {"export", file});
  ASSERT_EQ(exported.exitCode, 0) << describe(exported);
  EXPECT_EQ(json::parse(readFile(file), nullptr, false), original);
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

  struct Case {
    const char* name;
    std::vector<std::string> serviceArgs;
    json before;  // what the target holds before the import
  } cases[] = {
      {"fresh service", {}, nullptr},
      {"small frames, stray keys", {"--max-frame-bytes", "2048"},
       json::parse(R"({"stanza":{"anna":{"stato":"attesa"}},"man":{"v":"t"},"users":{"vecchio":{"mnt":1}}})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess& target = startService(c.serviceArgs);
    if (!c.before.is_null()) OperatorClient(target.port(), kKey).update(c.before);
    const ChildResult imported = adminWithKey(target.port(), {"import", file});
    ASSERT_EQ(imported.exitCode, 0) << describe(imported);
    EXPECT_EQ(tree(target.port()), original);
  }
}

// An Argon2id hash of password, as the app writes it into a record (libsodium's string form), at
// the lowest cost so that a sanitizer build stays quick.
std::string passwordHash(const std::string& password) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                            crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("cannot hash a password");
  }
  return hash;
}

// Registers user as the app does: a signed-in device creates users/<user> holding the hash.
void registerAccount(uint16_t port, const std::string& user, const json& record) {
  TestClient device(port);
  device.helloAndSignIn();
  const json ack = device.request({{"op", "create"}, {"path", "users/" + user}, {"value", record}});
  if (ack.value("op", "") != "ack" || ack.value("created", false) != true) {
    throw std::runtime_error("registration of " + user + " refused: " + ack.dump());
  }
}

// A login on a fresh signed-in connection: "ack", or the service's error code.
std::string login(uint16_t port, const std::string& user, const std::string& password) {
  TestClient device(port);
  device.helloAndSignIn();
  const json reply = device.request({{"op", "login"}, {"user", user}, {"password", password}});
  return reply.value("op", "") == "ack" ? "ack" : reply.value("code", reply.dump());
}

// Nobody may read a password, so an export holds none. Its import keeps every password under the
// records the file keeps, removes whole the records the file lacks, and writes a password the file
// itself carries: checked by logging in, on services with the default and a small frame limit
// (the records then take several updates).
TEST_F(AdminProcessTest, AccountsStillLogInAfterTheirExportIsImported) {
  const std::vector<std::pair<std::string, std::string>> accounts = {
      {"anna", "parola-di-anna-R2d"}, {"bruno", "parola-di-bruno-W8k"}, {"carla", "parola-di-carla-M5q"}};
  const std::string newPassword = "parola-nuova-di-carla-T6h";
  for (const auto& account : accounts) secrets_.push_back(account.second);
  secrets_.push_back(newPassword);
  std::map<std::string, std::string> hashes;
  for (const auto& [user, password] : accounts) hashes[user] = passwordHash(password);
  const std::string newHash = passwordHash(newPassword);

  struct Login {
    std::string user, password;
    const char* answer;  // "ack", or the error code of the refusal
  };
  const std::vector<Login> everyoneLogsIn = {
      {"anna", accounts[0].second, "ack"}, {"bruno", accounts[1].second, "ack"}, {"carla", accounts[2].second, "ack"}};
  struct Case {
    const char* name;
    std::vector<std::string> serviceArgs;
    std::function<void(json&)> edit;  // from the export to the file imported
    std::vector<Login> logins;        // afterwards
  } cases[] = {
      {"the export itself", {}, [](json&) {}, everyoneLogsIn},
      {"the export itself, in small frames", {"--max-frame-bytes", "2048"}, [](json&) {}, everyoneLogsIn},
      {"a file without bruno", {}, [](json& f) { f["users"].erase("bruno"); },
       {{"anna", accounts[0].second, "ack"}, {"bruno", accounts[1].second, "user_not_found"},
        {"carla", accounts[2].second, "ack"}}},
      {"a file with a new password for carla", {}, [&](json& f) { f["users"]["carla"]["password"] = newHash; },
       {{"anna", accounts[0].second, "ack"}, {"bruno", accounts[1].second, "ack"},
        {"carla", accounts[2].second, "wrong_password"}, {"carla", newPassword, "ack"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess& service = startService(c.serviceArgs);
    for (const auto& [user, password] : accounts) {
      // Records big enough that the three of them do not fit one small frame.
      registerAccount(service.port(), user,
                      {{"password", hashes[user]}, {"mnt", 100}, {"risp", 12}, {"bio", std::string(700, 'b')}});
    }
    OperatorClient(service.port(), kKey).update(json::parse(R"({"man":{"v":"n"},"pub":{"annuncio":"ciao"}})"));
    for (const Login& l : everyoneLogsIn) ASSERT_EQ(login(service.port(), l.user, l.password), "ack") << l.user;

    const std::string exportFile = dir_.path() + "/accounts-export.json";
    const ChildResult exported = adminWithKey(service.port(), {"export", exportFile});
    ASSERT_EQ(exported.exitCode, 0) << describe(exported);
    json file = json::parse(readFile(exportFile));
    ASSERT_EQ(file["users"].size(), accounts.size());
    EXPECT_EQ(file.dump().find("$argon2"), std::string::npos) << "an export holds no password";

    c.edit(file);
    const std::string importFile = dir_.path() + "/accounts-import.json";
    writeFile(importFile, file.dump());
    const ChildResult imported = adminWithKey(service.port(), {"import", importFile});
    ASSERT_EQ(imported.exitCode, 0) << describe(imported);
    if (!c.serviceArgs.empty()) {
      EXPECT_EQ(imported.out.find(" in 1 request"), std::string::npos) << "split in frames: " << imported.out;
    }

    for (size_t i = 0; i < c.logins.size(); ++i) {  // the messages name no password
      const Login& l = c.logins[i];
      EXPECT_EQ(login(service.port(), l.user, l.password), l.answer) << "login " << i << " of " << l.user;
    }
    json visible = file;  // the tree is the file's, as an operator reads it
    for (auto& record : visible["users"]) record.erase("password");
    EXPECT_EQ(tree(service.port()), visible);
  }
}

// A service with rules of its own, which hide more than passwords from operators (here a room's
// deck, readable by logged-in users only): given the same access rules file, an import keeps that too.
TEST_F(AdminProcessTest, AnImportGivenTheServiceAccessRulesKeepsWhatTheyHide) {
  const std::string rules = dir_.path() + "/own-rules.json";
  writeFile(rules, R"rules({"version":1,"rules":{
    "":{"read":"auth.device != null && auth.operator","write":"auth.device != null && auth.operator"},
    "users":{"read":"auth.device != null"},
    "users/$name":{"write":"auth.device != null && (auth.user == $name || auth.operator)"},
    "users/$name/password":{"read":false},
    "stanza/$room/mazzo":{"read":"auth.user != null"}}})rules");
  const std::string password = "parola-di-anna-R2d";
  secrets_.push_back(password);
  ServerProcess& service = startService({"--rules", rules});
  registerAccount(service.port(), "anna", {{"password", passwordHash(password)}, {"mnt", 1}});
  OperatorClient(service.port(), kKey).update({{"stanza", {{"t1", {{"stato", "gioco"}, {"mazzo", "9c0d3s"}}}}}});

  const std::string file = dir_.path() + "/own-rules-export.json";
  ASSERT_EQ(adminWithKey(service.port(), {"export", file}).exitCode, 0);
  EXPECT_EQ(json::parse(readFile(file)), json::parse(R"({"stanza":{"t1":{"stato":"gioco"}},"users":{"anna":{"mnt":1}}})"));
  const ChildResult imported = adminWithKey(service.port(), {"--rules", rules, "import", file});
  ASSERT_EQ(imported.exitCode, 0) << describe(imported);

  TestClient anna(service.port());
  anna.helloAndSignIn();
  ASSERT_EQ(anna.request({{"op", "login"}, {"user", "anna"}, {"password", password}})["op"], "ack");
  EXPECT_EQ(anna.request({{"op", "get"}, {"path", "stanza/t1/mazzo"}})["value"], "9c0d3s");
}

// A credential that is wrong, absent, empty or unreadable, or a service without operator access:
// a clear error, a non-zero status, and neither a set nor an import writes anything.
TEST_F(AdminProcessTest, WithoutAValidCredentialNothingIsWritten) {
  ServerProcess& service = startService();
  // Rules that let any signed-in device write, so that only the missing operator access stops a write.
  const std::string openRules = dir_.path() + "/open-rules.json";
  writeFile(openRules, R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})");
  ServerProcess& noOperator = startService({"--rules", openRules}, false);
  const json seed = json::parse(R"({"man":{"v":"t"},"versione":{"v":25}})");
  OperatorClient(service.port(), kKey).update(seed);
  {
    TestClient device(noOperator.port());
    device.helloAndSignIn();
    ASSERT_EQ(device.request({{"op", "update"}, {"path", ""}, {"values", seed}})["op"], "ack");
  }
  auto treeOf = [&](ServerProcess& s) {
    if (&s == &service) return tree(s.port());
    TestClient device(s.port());
    device.helloAndSignIn();
    return device.request({{"op", "get"}, {"path", ""}})["value"];
  };

  const std::string importFile = dir_.path() + "/other-tree.json";
  writeFile(importFile, R"({"man":{"v":"s"},"stanza":{"anna":{"stato":"attesa"}}})");
  const std::string wrongKey = "chiave-sbagliata-K3p8";
  secrets_.push_back(wrongKey);
  const std::string wrongKeyFile = dir_.path() + "/wrong.key", emptyKeyFile = dir_.path() + "/empty.key";
  writeFile(wrongKeyFile, wrongKey + "\n");
  writeFile(emptyKeyFile, "\n");

  struct Case {
    const char* name;
    ServerProcess* target;
    std::vector<std::string> keyArgs;
    ChildEnvironment env;
    int exitCode;
    const char* message;
  } cases[] = {
      {"wrong key in the file", &service, {"--operator-key-file", wrongKeyFile}, {}, 1,
       "operator credential refused: auth_failed"},
      {"wrong key in the environment", &service, {}, {{}, {{kKeyVariable, wrongKey}}}, 1,
       "operator credential refused: auth_failed"},
      {"the file wins over the environment", &service, {"--operator-key-file", wrongKeyFile},
       {{}, {{kKeyVariable, kKey}}}, 1, "operator credential refused: auth_failed"},
      {"no credential at all", &service, {}, {}, 2, "no operator credential"},
      {"empty key file", &service, {"--operator-key-file", emptyKeyFile}, {}, 2, "the operator credential is empty"},
      {"missing key file", &service, {"--operator-key-file", dir_.path() + "/absent.key"}, {}, 2,
       "cannot read the operator key file"},
      {"service without operator access", &noOperator, {"--operator-key-file", keyFile_}, {}, 1, "operator_disabled"},
  };
  const std::vector<std::vector<std::string>> commands = {{"set", "man/v", R"("s")"}, {"import", importFile}};
  for (const Case& c : cases) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(c.name) + ": " + command[0]);
      std::vector<std::string> args = {"--server", url(c.target->port())};
      args.insert(args.end(), c.keyArgs.begin(), c.keyArgs.end());
      args.insert(args.end(), command.begin(), command.end());
      const ChildResult r = admin(args, c.env);
      EXPECT_EQ(r.exitCode, c.exitCode) << describe(r);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(treeOf(*c.target), seed);
    }
  }
}

// Input that the service cannot take or the app cannot read: refused with a reason, a non-zero
// status, and the tree as it was. The small frame limit makes the big import below take many
// frames, so a refusal late in the file would otherwise leave the first frames written.
TEST_F(AdminProcessTest, BadInputIsRefusedAndTheTreeStaysAsItWas) {
  ServerProcess& service = startService({"--max-frame-bytes", "2048"});
  OperatorClient(service.port(), kKey)
      .update(json::parse(R"({"man":{"v":"t"},"versione":{"v":25},"stagione":{"v":{"n":2}},"pub":{"a":"ciao"}})"));
  const json before = tree(service.port());

  auto file = [&](const std::string& name, const std::string& text) {
    const std::string path = dir_.path() + "/" + name;
    writeFile(path, text);
    return path;
  };
  json bigWithBadKeyLast = sampleTree();
  bigWithBadKeyLast["zz"]["chiave.con.punti"] = 1;  // "zz" sorts after every other key
  json tooDeep = json::parse(R"({"man":{"v":"s"}})");
  json* at = &tooDeep["pub"];
  for (int level = 0; level < 40; ++level) at = &(*at)["l"];
  *at = 1;
  const std::string hugeLeaf = std::string(R"({"man":{"v":"s"},"pub":{"lungo":")") + std::string(4000, 'x') + "\"}}";

  struct Case {
    const char* name;
    std::vector<std::string> command;
    int exitCode;
    const char* message;
  } cases[] = {
      {"key with a dot", {"set", "pub/a.b", "1"}, 1, "invalid_path"},
      {"empty key", {"set", "pub//b", "1"}, 1, "invalid_path"},
      {"set at the root", {"set", "", R"({"man":{"v":"s"}})"}, 1, "invalid_path"},
      {"malformed JSON value", {"set", "pub/a", "{\"x\":"}, 2, "not JSON"},
      {"text without quotes", {"set", "pub/a", "ciao"}, 2, "not JSON"},
      {"man/v not a state", {"set", "man/v", R"("x")"}, 2, "man/v takes"},
      {"man/v inside a bigger value", {"set", "man", R"({"v":"x"})"}, 2, "man/v takes"},
      {"versione/v not an integer", {"set", "versione/v", R"("26")"}, 2, "versione/v takes an integer"},
      {"import of text that is not JSON", {"import", file("not-json.txt", "man/v = s\n")}, 2, "does not hold a JSON object"},
      {"import of an empty file", {"import", file("empty.json", "")}, 2, "does not hold a JSON object"},
      {"import of a JSON array", {"import", file("array.json", "[1,2]")}, 2, "does not hold a JSON object"},
      {"import of a missing file", {"import", dir_.path() + "/absent.json"}, 2, "cannot read"},
      {"import with a bad key", {"import", file("bad-key.json", R"({"man":{"v":"s"},"pub":{"a.b":1}})")}, 2,
       "invalid key"},
      {"import of many frames, bad key last", {"import", file("big-bad.json", bigWithBadKeyLast.dump())}, 2,
       "invalid key"},
      {"import with a bad man/v", {"import", file("bad-man.json", R"({"man":{"v":"x"}})")}, 2, "man/v takes"},
      {"import nested too deep", {"import", file("deep.json", tooDeep.dump())}, 2, "too deep"},
      {"import of a leaf bigger than a frame", {"import", file("huge-leaf.json", hugeLeaf)}, 2, "bigger than"},
      {"import with rules the service would refuse",
       {"--rules", file("bad-rules.json", R"({"version":1,"rules":{"pub":{"read":"auth.nome"}}})"), "import",
        file("good.json", R"({"man":{"v":"s"}})")},
       2, "bad-rules.json: rule 'pub'"},
      {"import with a missing rules file", {"--rules", dir_.path() + "/absent-rules.json", "import", file("empty-tree.json", "{}")},
       2, "cannot read the access rules file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult r = adminWithKey(service.port(), c.command);
    EXPECT_EQ(r.exitCode, c.exitCode) << describe(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
    EXPECT_EQ(tree(service.port()), before);
  }
}

// A port with nothing behind it, one that accepts connections but never answers (a hung
// service), and a host name that does not resolve: a clear error and a non-zero status once --timeout-ms has passed, not a hang, and no
// export file.
TEST_F(AdminProcessTest, AnUnreachableServiceFailsWithinTheTimeout) {
  auto listeningSocket = [](bool keepListening, uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot open a loopback socket");
    }
    *port = ntohs(address.sin_port);
    if (!keepListening) {
      close(fd);
      return -1;
    }
    return fd;  // never accepted from: the kernel completes connections, nobody answers them
  };
  uint16_t closedPort = 0, silentPort = 0;
  listeningSocket(false, &closedPort);
  const int silent = listeningSocket(true, &silentPort);

  struct Case {
    const char* name;
    std::string server;
    const char* message;
  } cases[] = {
      {"nothing listening", url(closedPort), "cannot connect"},
      {"never answers", url(silentPort), "no answer within 500 ms"},
      {"a host name, nothing listening", "ws://localhost:" + std::to_string(closedPort), "cannot connect"},
      // Refused by the resolver, or no answer from it within the timeout: either way bounded.
      {"a host name nobody has", "ws://tarvola-admin-test.invalid:7420", "cannot resolve"},
  };
  const std::string exportFile = dir_.path() + "/export.json";
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"get", "man/v"},
                                                    std::vector<std::string>{"export", exportFile}}) {
      SCOPED_TRACE(std::string(c.name) + ": " + command[0]);
      std::vector<std::string> args = {"--server", c.server, "--operator-key-file", keyFile_, "--timeout-ms", "500"};
      args.insert(args.end(), command.begin(), command.end());
      const ChildResult r = admin(args);
      EXPECT_EQ(r.exitCode, 1) << describe(r);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(std::filesystem::exists(exportFile));
    }
  }
  close(silent);
}

}  // namespace
}  // namespace tarvola::admin
