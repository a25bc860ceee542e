// tarvola-admin: operator commands against a running tarvola-db.
//
//   tarvola-admin --server ws://HOST:PORT [--operator-key-file F] set PATH JSON
//   tarvola-admin ... get PATH            prints the node's value as JSON
//   tarvola-admin ... export FILE         writes the whole tree to FILE
//   tarvola-admin ... import FILE         makes the tree equal to FILE's, keeping what an operator
//                                         cannot read (passwords) under records FILE keeps
//
// --rules RULES names the access rules file the service runs with (its own --rules), from which import
// learns what an operator cannot read; without it, the service's built-in access rules.
//
// The operator credential comes from the file or the environment variable TARVOLA_OPERATOR_KEY;
// it is never printed. Exit status: 0 done, 1 the service refused or failed (or could not be
// reached within --timeout-ms), 2 bad usage or input refused before anything was written.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tarvola-admin/admin_client.h"
#include "tools/tarvola-admin/admin_commands.h"

namespace {

using nlohmann::json;
using namespace tarvola::admin;

constexpr const char* kUsage =
    "usage: tarvola-admin --server ws://HOST:PORT [--operator-key-file FILE] [--timeout-ms N]\n"
    "                     [--rules RULES] (set PATH JSON | get PATH | export FILE | import FILE)\n"
    "The operator credential is read from FILE, or else from TARVOLA_OPERATOR_KEY.\n";

int usage(const std::string& why) {
  std::cerr << "tarvola-admin: " << why << "\n" << kUsage;
  return 2;
}

// Input that the command line carried well but that cannot be written: no usage text.
int badInput(const std::string& why) {
  std::cerr << "tarvola-admin: " << why << "\n";
  return 2;
}

int refused(const std::string& what, const ServiceError& e) {
  std::cerr << "tarvola-admin: " << what << ": " << e.code << (e.message.empty() ? "" : " (" + e.message + ")") << "\n";
  return 1;
}

bool writeFileAtomically(const std::string& file, const std::string& text, std::string* error) {
  const std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      *error = "cannot write " + temp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    *error = "cannot rename " + temp + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string server, keyFile, rulesFile;
  long timeoutMs = 10000;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--server") {
      if (!value(&server)) return usage("--server needs a value");
    } else if (a == "--operator-key-file") {
      if (!value(&keyFile)) return usage("--operator-key-file needs a value");
    } else if (a == "--rules") {
      if (!value(&rulesFile)) return usage("--rules needs a value");
    } else if (a == "--timeout-ms") {
      std::string t;
      if (!value(&t)) return usage("--timeout-ms needs a value");
      timeoutMs = std::strtol(t.c_str(), nullptr, 10);
      if (timeoutMs <= 0) return usage("--timeout-ms must be positive");
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      words.push_back(a);
    }
  }
  if (server.empty()) return usage("--server is required");
  if (words.empty()) return usage("no command");
  const std::string command = words[0];
  const size_t arity = command == "set" ? 3 : 2;
  if ((command != "set" && command != "get" && command != "export" && command != "import") ||
      words.size() != arity) {
    return usage("unknown command or wrong number of arguments");
  }

  // Everything that can be checked before connecting is checked first.
  std::string error;
  ServerAddress address;
  if (!parseServerUrl(server, &address, &error)) return usage(error);
  json setValue, importTree;
  if (command == "set") {
    setValue = json::parse(words[2], nullptr, false);
    if (setValue.is_discarded()) return badInput("set: the value is not JSON (a string needs quotes: '\"t\"')");
    if (!checkOperatorValue(words[1], setValue, &error)) return badInput(error);
  } else if (command == "import") {
    std::ifstream in(words[1], std::ios::binary);
    if (!in) return badInput("cannot read " + words[1]);
    importTree = json::parse(in, nullptr, false);
    if (importTree.is_discarded() || !(importTree.is_object() || importTree.is_null())) {
      return badInput(words[1] + " does not hold a JSON object");
    }
    if (!checkOperatorValue("", importTree, &error)) return badInput(words[1] + ": " + error);
  }
  std::optional<HiddenParts> hidden;
  if (rulesFile.empty()) {
    hidden = HiddenParts::builtIn();
  } else {
    std::ifstream in(rulesFile, std::ios::binary);
    if (!in) return badInput("cannot read the access rules file " + rulesFile);
    std::stringstream text;
    text << in.rdbuf();
    hidden = HiddenParts::fromRulesText(text.str(), &error);
    if (!hidden) return badInput(rulesFile + ": " + error);
  }
  const std::optional<std::string> key = loadOperatorKey(keyFile, std::getenv("TARVOLA_OPERATOR_KEY"), &error);
  if (!key) return usage(error);

  AdminClient client{std::chrono::milliseconds(timeoutMs)};
  if (!client.connect(address, &error)) {
    std::cerr << "tarvola-admin: " << error << "\n";
    return 1;
  }
  ServiceError e;
  if (!client.presentOperator(*key, &e)) {
    if (e.code == "unknown_op") {
      std::cerr << "tarvola-admin: this service does not accept the operator credential yet\n";
      return 1;
    }
    return refused("operator credential refused", e);
  }

  if (command == "set") {
    auto ack = client.request({{"op", "set"}, {"path", words[1]}, {"value", setValue}}, &e);
    if (!ack) return refused("set " + words[1], e);
    std::cout << "ok rev " << ack->value("rev", json()).dump() << "\n";
    return 0;
  }
  const std::string getPath = command == "get" ? words[1] : "";
  if (command == "get" || command == "export") {
    auto ack = client.request({{"op", "get"}, {"path", getPath}}, &e);
    if (!ack) return refused("get", e);
    const json value = ack->value("value", json());
    if (command == "get") {
      std::cout << value.dump(2) << "\n";
      return 0;
    }
    if (!writeFileAtomically(words[1], value.dump(1) + "\n", &error)) {
      std::cerr << "tarvola-admin: " << error << "\n";
      return 1;
    }
    std::cout << "exported rev " << ack->value("rev", json()).dump() << " to " << words[1] << "\n";
    return 0;
  }
  // import: the whole file is checked against the service's limits before anything is written,
  // then compared with the tree as this operator reads it: what the file lacks is removed, the
  // rest written, and what the access rules hide from operators left where the file keeps its record.
  const ServiceLimits& limits = client.limits();
  if (!checkImportTree(importTree, limits.maxDepth, limits.maxKeyBytes, &error)) {
    return badInput(words[1] + ": " + error);
  }
  auto current = client.request({{"op", "get"}, {"path", ""}}, &e);
  if (!current) return refused("get", e);
  const std::optional<std::vector<json>> planned =
      planImport((*current)["value"], importTree, *hidden, limits.maxFrameBytes, &error);
  if (!planned) return badInput(words[1] + ": " + error);
  const std::vector<json>& plan = *planned;
  for (size_t i = 0; i < plan.size(); ++i) {
    if (!client.request(plan[i], &e)) {
      std::cerr << "tarvola-admin: import stopped at request " << (i + 1) << " of " << plan.size()
                << " (" << plan[i].value("op", "") << " " << plan[i].value("path", "") << ")\n";
      return refused("import", e);
    }
  }
  std::cout << "imported " << words[1] << " in " << plan.size() << (plan.size() == 1 ? " request\n" : " requests\n");
  return 0;
}
