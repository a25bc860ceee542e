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

// The keys of a path; one leading and one trailing '/' are not part of it (as the service reads it).
std::vector<std::string> pathKeys(std::string path) {
  if (!path.empty() && path.front() == '/') path.erase(path.begin());
  if (!path.empty() && path.back() == '/') path.pop_back();
  std::vector<std::string> keys;
  if (path.empty()) return keys;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
    keys.push_back(path.substr(start, slash - start));
  }
  keys.push_back(path.substr(start));
  return keys;
}

struct OperatorNode {
  std::vector<std::string> keys;
  bool (*valid)(const nlohmann::json&);
  const char* rule;
};
const OperatorNode kOperatorNodes[] = {
    {{"man", "v"}, [](const nlohmann::json& v) { return v == "s" || v == "t" || v == "n"; },
     "man/v takes \"s\", \"t\" or \"n\""},
    {{"versione", "v"}, [](const nlohmann::json& v) { return v.is_number_integer(); }, "versione/v takes an integer"},
};

bool planNode(const std::string& base, const nlohmann::json& node, size_t budget, std::vector<nlohmann::json>& out,
              std::string* error) {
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
      if (!(value.is_object() || value.is_array())) {
        *error = "the value at " + join(base, key) + " is bigger than one frame (" + std::to_string(bytes) +
                 " bytes; the service takes frames of " + std::to_string(budget) + ")";
        return false;
      }
      // Too big for one frame: clear it, then write its children in frames of their own.
      flush();
      out.push_back({{"op", "remove"}, {"path", join(base, key)}});
      nlohmann::json children = value.is_array() ? nlohmann::json::object() : value;
      if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) children[std::to_string(i)] = value[i];
      }
      if (!planNode(join(base, key), children, budget, out, error)) return false;
      continue;
    }
    if (batchBytes + bytes + kFrameOverhead + base.size() > budget) flush();
    batch[key] = value;
    batchBytes += bytes;
  }
  flush();
  return true;
}

// Why the service would refuse key, or "" when it takes it.
std::string keyError(const std::string& key, size_t maxKeyBytes) {
  if (key.empty()) return "an empty key";
  if (key.size() > maxKeyBytes) return "a key longer than " + std::to_string(maxKeyBytes) + " bytes";
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f) return "a key with a control character";
    if (c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/') {
      return std::string("a key with '") + char(c) + "'";
    }
  }
  return "";
}

bool checkNode(const std::string& at, const nlohmann::json& node, size_t depth, size_t maxDepth, size_t maxKeyBytes,
               std::string* error) {
  if (!(node.is_object() || node.is_array()) || node.empty()) return true;
  if (depth + 1 > maxDepth) {
    *error = "nested too deep at " + at + ": the service takes at most " + std::to_string(maxDepth) + " levels";
    return false;
  }
  if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i) {
      if (!checkNode(join(at, std::to_string(i)), node[i], depth + 1, maxDepth, maxKeyBytes, error)) return false;
    }
    return true;
  }
  for (const auto& [key, value] : node.items()) {
    const std::string why = keyError(key, maxKeyBytes);
    if (!why.empty()) {
      *error = "invalid key \"" + key + "\"" + (at.empty() ? "" : " under " + at) + ": " + why;
      return false;
    }
    if (!checkNode(join(at, key), value, depth + 1, maxDepth, maxKeyBytes, error)) return false;
  }
  return true;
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
  const std::vector<std::string> path = pathKeys(rawPath);
  for (const OperatorNode& node : kOperatorNodes) {
    const size_t common = std::min(path.size(), node.keys.size());
    if (!std::equal(path.begin(), path.begin() + long(common), node.keys.begin())) continue;
    if (path.size() > node.keys.size()) {  // below the node: it would become an object
      *error = node.rule;
      return false;
    }
    // At or above the node: the part of the value that lands on it, when there is one.
    const nlohmann::json* part = &value;
    for (size_t i = path.size(); i < node.keys.size() && part != nullptr; ++i) {
      part = part->is_object() && part->contains(node.keys[i]) ? &(*part)[node.keys[i]] : nullptr;
    }
    const bool exact = path.size() == node.keys.size();
    if ((exact || (part != nullptr && !part->is_null())) && !node.valid(*part)) {
      *error = node.rule;
      return false;
    }
  }
  return true;
}

bool checkImportTree(const nlohmann::json& tree, size_t maxDepth, size_t maxKeyBytes, std::string* error) {
  return checkNode("", tree, 0, maxDepth, maxKeyBytes, error) && checkOperatorValue("", tree, error);
}

std::optional<std::vector<nlohmann::json>> planImport(const std::vector<std::string>& currentKeys,
                                                      const nlohmann::json& tree, size_t maxFrameBytes,
                                                      std::string* error) {
  // The file's keys and a null (remove) for each current key it lacks, written together.
  nlohmann::json root = tree.is_object() ? tree : nlohmann::json::object();
  for (const std::string& key : currentKeys) {
    if (!root.contains(key)) root[key] = nullptr;
  }
  std::vector<nlohmann::json> out;
  if (!planNode("", root, maxFrameBytes, out, error)) return std::nullopt;
  return out;
}

}  // namespace tarvola::admin
