#include "tools/tarvola-admin/admin_commands.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tarvola::admin {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Room for the frame's own fields ({"op":"update","id":...,"path":"...","values":{}}).
constexpr size_t kFrameOverhead = 256;

std::string join(const std::string& base, const std::string& key) { return base.empty() ? key : base + "/" + key; }

std::string joinKeys(const std::vector<std::string>& keys) {
  std::string path;
  for (const std::string& key : keys) path = join(path, key);
  return path;
}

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

// Arrays are stored as objects keyed "0", "1", ...: the children of a node as the service holds them.
nlohmann::json childrenOf(const nlohmann::json& node) {
  if (node.is_object()) return node;
  nlohmann::json children = nlohmann::json::object();
  if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i) children[std::to_string(i)] = node[i];
  }
  return children;
}

// null, {} and [] store nothing, and neither does a container holding only those.
bool storesSomething(const nlohmann::json& value) {
  if (value.is_null()) return false;
  if (!(value.is_object() || value.is_array())) return true;
  for (const nlohmann::json& child : value) {
    if (storesSomething(child)) return true;
  }
  return false;
}

// One write of an import: the value at an absolute path; null removes.
struct Write {
  std::string path;
  nlohmann::json value;
};

// The writes that turn the service's node at path (current: as this operator reads it) into
// file's node there (null when absent). See planImport for the three cases.
void collectWrites(std::vector<std::string>& path, const nlohmann::json& file, const nlohmann::json& current,
                   const HiddenParts& hidden, std::vector<Write>& out) {
  const bool root = path.empty();
  if (!root && !storesSomething(file)) {
    if (!current.is_null()) out.push_back({joinKeys(path), nullptr});
    return;
  }
  const bool container = file.is_object() || file.is_array();
  if (!root && !(container && hidden.mayHideBelow(path))) {
    out.push_back({joinKeys(path), file});
    return;
  }
  // Key by key over what either side holds: a part that neither holds (one hidden from this
  // operator, which an export cannot carry) is never written, so it stays as it is.
  const nlohmann::json fileChildren = childrenOf(file), currentChildren = childrenOf(current);
  std::set<std::string> keys;
  for (const auto& item : fileChildren.items()) keys.insert(item.key());
  for (const auto& item : currentChildren.items()) keys.insert(item.key());
  const nlohmann::json absent;
  for (const std::string& key : keys) {
    auto f = fileChildren.find(key), c = currentChildren.find(key);
    path.push_back(key);
    collectWrites(path, f == fileChildren.end() ? absent : *f, c == currentChildren.end() ? absent : *c, hidden, out);
    path.pop_back();
  }
}

// Packs writes into updates at the root, as many per update as the frame limit allows.
class UpdatePacker {
 public:
  UpdatePacker(size_t budget, std::vector<nlohmann::json>& out, std::string* error)
      : budget_(budget), out_(out), error_(error) {}

  bool add(const std::string& path, const nlohmann::json& value) {
    const size_t bytes = nlohmann::json({{path, value}}).dump().size();
    if (bytes + kFrameOverhead > budget_) {
      if (!(value.is_object() || value.is_array())) {
        *error_ = "the value at " + path + " is bigger than one frame (" + std::to_string(bytes) +
                  " bytes; the service takes frames of " + std::to_string(budget_) + ")";
        return false;
      }
      // Too big for one frame: clear it, then write its children in frames of their own.
      flush();
      out_.push_back({{"op", "remove"}, {"path", path}});
      const nlohmann::json children = childrenOf(value);
      for (const auto& [key, child] : children.items()) {
        if (!add(path + "/" + key, child)) return false;
      }
      return true;
    }
    if (batchBytes_ + bytes + kFrameOverhead > budget_) flush();
    batch_[path] = value;
    batchBytes_ += bytes;
    return true;
  }

  void flush() {
    if (batch_.empty()) return;
    out_.push_back({{"op", "update"}, {"path", ""}, {"values", batch_}});
    batch_ = nlohmann::json::object();
    batchBytes_ = 0;
  }

 private:
  size_t budget_;
  std::vector<nlohmann::json>& out_;
  std::string* error_;
  nlohmann::json batch_ = nlohmann::json::object();
  size_t batchBytes_ = 0;
};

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

std::optional<std::vector<nlohmann::json>> planImport(const nlohmann::json& current, const nlohmann::json& tree,
                                                      const HiddenParts& hidden, size_t maxFrameBytes,
                                                      std::string* error) {
  std::vector<Write> writes;
  std::vector<std::string> path;
  collectWrites(path, tree.is_object() ? tree : nlohmann::json::object(),
                current.is_object() ? current : nlohmann::json::object(), hidden, writes);
  std::vector<nlohmann::json> out;
  UpdatePacker packer(maxFrameBytes, out, error);
  for (const Write& write : writes) {
    if (!packer.add(write.path, write.value)) return std::nullopt;
  }
  packer.flush();
  return out;
}

}  // namespace tarvola::admin
