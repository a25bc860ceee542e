#include "tools/tarvola-admin/admin_commands.h"

#include <fstream>
#include <sstream>

namespace tarvola::admin {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Room for the frame's own fields ({"op":"update","id":...,"path":"...","values":{}}).
constexpr size_t kFrameOverhead = 256;

std::string join(const std::string& base, const std::string& key) { return base.empty() ? key : base + "/" + key; }

void planNode(const std::string& base, const nlohmann::json& node, size_t budget, std::vector<nlohmann::json>& out) {
  nlohmann::json batch = nlohmann::json::object();
  size_t batchBytes = 0;
  auto flush = [&] {
    if (batch.empty()) return;
    out.push_back({{"op", "update"}, {"path", base}, {"values", batch}});
    batch = nlohmann::json::object();
    batchBytes = 0;
  };
  for (const auto& [key, value] : node.items()) {
    const size_t bytes = nlohmann::json({{key, value}}).dump().size();
    if (bytes + kFrameOverhead + base.size() > budget) {
      if (value.is_object() || value.is_array()) {
        // Too big for one frame: clear it, then write its children in frames of their own.
        flush();
        out.push_back({{"op", "remove"}, {"path", join(base, key)}});
        nlohmann::json children = value.is_array() ? nlohmann::json::object() : value;
        if (value.is_array()) {
          for (size_t i = 0; i < value.size(); ++i) children[std::to_string(i)] = value[i];
        }
        planNode(join(base, key), children, budget, out);
        continue;
      }
      // A single leaf bigger than a frame cannot be sent; the service would refuse it. It is sent
      // alone so that the refusal names it.
    }
    if (batchBytes + bytes + kFrameOverhead + base.size() > budget) flush();
    batch[key] = value;
    batchBytes += bytes;
  }
  flush();
}

}  // namespace

std::optional<std::string> loadOperatorKey(const std::string& file, const char* envValue, std::string* error) {
  std::string key;
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      *error = "cannot read the operator key file " + file;
      return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    key = trimRight(text.str());
  } else if (envValue != nullptr) {
    key = trimRight(envValue);
  } else {
    *error = "no operator credential: give --operator-key-file or set TARVOLA_OPERATOR_KEY";
    return std::nullopt;
  }
  if (key.empty()) {
    *error = "the operator credential is empty";
    return std::nullopt;
  }
  return key;
}

bool checkOperatorValue(const std::string& rawPath, const nlohmann::json& value, std::string* error) {
  std::string path = rawPath;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path == "man/v" && !(value == "s" || value == "t" || value == "n")) {
    *error = "man/v takes \"s\", \"t\" or \"n\"";
    return false;
  }
  if (path == "versione/v" && !value.is_number_integer()) {
    *error = "versione/v takes an integer";
    return false;
  }
  return true;
}

std::vector<nlohmann::json> planImport(const std::vector<std::string>& currentKeys, const nlohmann::json& tree,
                                       size_t maxFrameBytes) {
  std::vector<nlohmann::json> out;
  const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json& root = tree.is_object() ? tree : empty;
  for (const std::string& key : currentKeys) {
    if (!root.contains(key)) out.push_back({{"op", "remove"}, {"path", key}});
  }
  planNode("", root, maxFrameBytes, out);
  return out;
}

}  // namespace tarvola::admin
