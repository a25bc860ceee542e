/*
 * Decides whether an identity may read or write a place in the tree, from conditions stored in a
 * trie of path patterns. Parsing a rules file adds its patterns to the trie one by one and then
 * marks which nodes have read conditions beneath them. A question about a path walks down the
 * trie, collecting variable bindings and keeping the deepest condition met. Reads then prune the
 * value below that point, while writes are first reduced to the places that change and each of
 * those is judged, along with the patterns inside it. No condition met means refusal.
 */
#include "db/access_rules.h"

#include <iterator>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "db/delta.h"
#include "db/access_rules_expr.h"

namespace tarvola::db {

// One level of the pattern trie. A literal key shadows the wildcard of its level for that key.
struct AccessRules::Pattern {
  // Owns the subtrees for exact keys. A node can exist without conditions, either as a step
  // towards a deeper pattern or because its body was empty.
  std::map<std::string, std::unique_ptr<Pattern>, KeyLess> literals;
  std::unique_ptr<Pattern> wildcard;
  std::string wildcardName;  // without the '$'
  // Null when the rules file gives no such condition here; the nearest condition above then stays
  // in force.
  std::shared_ptr<const AccessRuleExpr> read;
  std::shared_ptr<const AccessRuleExpr> write;
  // Filled in by markReadBelow once the whole trie is built, so it is not valid while patterns are
  // still being added.
  bool readBelow = false;  // some strict descendant has a read condition

  // The child pattern for key and, when it is the wildcard, its variable name.
  const Pattern* childFor(std::string_view key, const std::string** variable) const {
    // There is no way back to the wildcard once a literal matches. With users/admin/x and
    // users/$name/msg, the path users/admin/msg enters the literal admin, finds no msg there and
    // ends, so the condition on users/$name/msg does not apply to it. *variable is left untouched
    // for a literal, so the caller must set it to null first.
    auto it = literals.find(key);
    if (it != literals.end()) return it->second.get();
    if (wildcard) {
      *variable = &wildcardName;
      return wildcard.get();
    }
    return nullptr;
  }
};

namespace {

using Pattern = AccessRules::Pattern;

// Works bottom up: a node's flag covers its descendants only, while the returned value adds the
// node's own read condition for its parent's sake. The |= does not short-circuit, which matters
// because the recursion must reach each child to set that child's flag, even when the answer for
// this node is already known.
bool markReadBelow(Pattern& p) {
  bool below = false;
  for (auto& [key, child] : p.literals) below |= markReadBelow(*child);
  if (p.wildcard) below |= markReadBelow(*p.wildcard);
  p.readBelow = below;
  return below || p.read != nullptr;
}

// Returns null exactly when the condition is rejected, with *error set, so error must not be null.
// The variables are those of the pattern that carries the condition.
std::shared_ptr<const AccessRuleExpr> parseCondition(const nlohmann::json& value,
                                               const std::set<std::string>& variables, bool forWrite,
                                               const std::string& where, std::string* error) {
  if (value.is_boolean()) return AccessRuleExpr::constant(value.get<bool>());
  if (!value.is_string()) {
    *error = where + ": a condition is a string or a boolean";
    return nullptr;
  }
  std::string reason;
  auto expr = AccessRuleExpr::parse(value.get<std::string>(), variables, forWrite, &reason);
  if (!expr) *error = where + ": " + reason;
  return expr;
}

// Creates the missing nodes for one pattern and puts its conditions on the last one. On failure
// the nodes made so far stay in the trie, so the caller has to discard the whole root, as parse
// does.
bool addPattern(Pattern& root, const std::string& text, const nlohmann::json& body, std::string* error) {
  const std::string where = "rule '" + text + "'";
  if (!body.is_object()) {
    *error = where + ": expected an object with \"read\" and/or \"write\"";
    return false;
  }
  Pattern* node = &root;
  std::set<std::string> variables;
  // An empty pattern or a lone slash names the root, whose conditions serve as the default for the
  // whole tree.
  if (!text.empty() && text != "/") {
    std::string_view rest = text;
    // One slash at each end is optional, so users/$name and /users/$name/ lead to the same node.
    if (rest.front() == '/') rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    size_t depth = 0;
    while (true) {
      size_t slash = rest.find('/');
      std::string_view key = rest.substr(0, slash);
      if (++depth > kMaxDepth) {
        *error = where + ": deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
      }
      if (!key.empty() && key.front() == '$') {
        std::string name(key.substr(1));
        if (name.empty() || !isValidKey(name) || name.find('$') != std::string::npos) {
          *error = where + ": bad variable '" + std::string(key) + "'";
          return false;
        }
        // Both bindings would carry the same name, and a condition using it could not tell which
        // key was meant.
        if (!variables.insert(name).second) {
          *error = where + ": variable $" + name + " appears twice";
          return false;
        }
        // A node has a single wildcard with a single name, shared by the patterns that pass
        // through it. After users/$name, a pattern users/$id/msg is refused, since its condition
        // would look for a variable that walk binds as name.
        if (node->wildcard && node->wildcardName != name) {
          *error = where + ": $" + name + " and $" + node->wildcardName + " at the same level";
          return false;
        }
        if (!node->wildcard) {
          node->wildcard = std::make_unique<Pattern>();
          node->wildcardName = name;
        }
        node = node->wildcard.get();
      } else {
        std::string reason = keyError(key);
        if (!reason.empty()) {
          *error = where + ": key '" + std::string(key) + "' " + reason;
          return false;
        }
        auto& child = node->literals[std::string(key)];
        if (!child) child = std::make_unique<Pattern>();
        node = child.get();
      }
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  for (auto& [kind, condition] : body.items()) {
    std::shared_ptr<const AccessRuleExpr>* slot = kind == "read" ? &node->read : kind == "write" ? &node->write : nullptr;
    if (!slot) {
      *error = where + ": unknown field '" + kind + "' (expected \"read\" or \"write\")";
      return false;
    }
    // Reachable although JSON keys differ, because two spellings such as users/a and /users/a/
    // share one node.
    if (*slot) {
      *error = where + ": " + kind + " given twice for the same pattern";
      return false;
    }
    *slot = parseCondition(condition, variables, kind == "write", where + " " + kind, error);
    if (!*slot) return false;
  }
  return true;
}

// Walks path down the trie. Returns the pattern matching the whole path (null when the trie ends
// sooner), and the nearest condition of the asked kind on the way with the bindings it sees.
struct Walk {
  // Null means that no pattern lies at or below the path, so nothing further down needs checking
  // or filtering.
  const Pattern* end = nullptr;
  // Points into the trie without owning it, so a Walk must not outlive the rules it came from.
  const AccessRuleExpr* deciding = nullptr;
  AccessRuleBindings bindings;
};

Walk walk(const Pattern* root, const Path& path, bool forWrite) {
  Walk w;
  const Pattern* node = root;
  auto consider = [&](const Pattern* p) {
    const auto& expr = forWrite ? p->write : p->read;
    if (expr) w.deciding = expr.get();
  };
  // The root is considered before any key, so its condition covers the empty path too. Each deeper
  // condition then replaces the one before it.
  consider(node);
  for (const auto& key : path) {
    const std::string* variable = nullptr;
    node = node->childFor(key, &variable);
    // Leaving early keeps the condition found so far. With a single pattern users/$name/msg, the
    // path users/anna/msg/3 stops at 3, but the condition on msg still decides, with name bound to
    // anna.
    if (!node) return w;
    if (variable) w.bindings.emplace_back(*variable, key);
    consider(node);
  }
  w.end = node;
  return w;
}

// Checks every write condition inside a replaced subtree whose node changes.
bool checkBelow(const Pattern& pattern, Path& path, const NodePtr& before, const NodePtr& after,
                const AuthIdentity& who, AccessRuleBindings& bindings, const AccessRuleTrees& trees,
                std::string* denied) {
  // Returns false on the first refusal. The condition of the pattern passed in is not tested here,
  // as the caller has already judged that node. Path and bindings grow on the way down and are
  // restored before returning, on refusal as well, because siblings share them.
  auto visit = [&](const Pattern& child, const std::string& key, const std::string* variable) {
    NodePtr b = before ? before->child(key) : nullptr;
    NodePtr a = after ? after->child(key) : nullptr;
    // An unchanged child is skipped with everything under it, so its conditions are not consulted.
    if (deepEqual(b, a)) return true;
    path.push_back(key);
    if (variable) bindings.emplace_back(*variable, key);
    bool ok = true;
    if (child.write && !child.write->grants(who, bindings, &trees)) {
      ok = false;
      if (denied) *denied = joinPath(path);
    }
    // A refusal at this node stops the descent, which also keeps *denied at the outermost refused
    // place on this branch.
    ok = ok && checkBelow(child, path, b, a, who, bindings, trees, denied);
    if (variable) bindings.pop_back();
    path.pop_back();
    return ok;
  };
  for (const auto& [key, child] : pattern.literals) {
    if (!visit(*child, key, nullptr)) return false;
  }
  if (pattern.wildcard) {
    // Keys come from both sides so that removals and additions are both seen: going from {a, b} to
    // {b, c} visits a, b and c, and b is dropped again if its value is equal. Keys with a literal
    // pattern are left out, since the literal shadows the wildcard.
    std::set<std::string, KeyLess> keys;
    for (const NodePtr* side : {&before, &after}) {
      if (*side && (*side)->isRecord()) {
        for (const auto& entry : (*side)->children()) {
          if (!pattern.literals.count(entry.key)) keys.insert(entry.key);
        }
      }
    }
    for (const auto& key : keys) {
      if (!visit(*pattern.wildcard, key, &pattern.wildcardName)) return false;
    }
  }
  return true;
}

// Returns the very same pointer when nothing is hidden; callers rely on that to detect a change
// without comparing contents.
NodePtr filterBelow(const Pattern& pattern, const NodePtr& node, const AuthIdentity& who,
                    AccessRuleBindings& bindings) {
  if (!node || !node->isRecord() || !pattern.readBelow) return node;
  // Edits go to this separate map, so the loops below can go on reading the original node's
  // children.
  ChildMap children = node->children();
  bool changed = false;
  auto visit = [&](const Pattern& child, const std::string& key, const std::string* variable) {
    NodePtr value = node->child(key);
    if (!value) return;
    if (variable) bindings.emplace_back(*variable, key);
    NodePtr kept = value;
    // A refused child is removed whole; only a child that is kept is searched for hidden parts.
    if (child.read && !child.read->grants(who, bindings)) {
      kept = nullptr;
    } else {
      kept = filterBelow(child, value, who, bindings);
    }
    if (variable) bindings.pop_back();
    if (kept != value) {
      changed = true;
      children = kept ? children.set(key, kept) : children.erase(key);
    }
  };
  for (const auto& [key, child] : pattern.literals) visit(*child, key, nullptr);
  // Without a read condition at or under the wildcard no entry could be removed, so a record with
  // many children is not scanned for nothing.
  if (pattern.wildcard && (pattern.wildcard->read || pattern.wildcard->readBelow)) {
    for (const auto& entry : node->children()) {
      if (!pattern.literals.count(entry.key)) visit(*pattern.wildcard, entry.key, &pattern.wildcardName);
    }
  }
  return changed ? Node::makeRecord(std::move(children)) : node;
}

}  // namespace

// The constructor, moves and destructor are defined here because the header only declares Pattern,
// and unique_ptr needs the complete type to delete it.
AccessRules::AccessRules(std::unique_ptr<Pattern> root) : root_(std::move(root)) {}
AccessRules::AccessRules(AccessRules&&) noexcept = default;
AccessRules& AccessRules::operator=(AccessRules&&) noexcept = default;
AccessRules::~AccessRules() = default;

std::optional<AccessRules> AccessRules::parse(const nlohmann::json& file, std::string* error) {
  std::string reason;
  auto fail = [&](std::string message) -> std::optional<AccessRules> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (!file.is_object()) return fail("a rules file is a JSON object");
  auto version = file.find("version");
  // The number must be an integer in the JSON: 1 passes, 1.0 does not.
  if (version == file.end() || !version->is_number_integer() || version->get<int64_t>() != 1) {
    return fail("\"version\": 1 is required");
  }
  auto rules = file.find("rules");
  if (rules == file.end() || !rules->is_object()) return fail("\"rules\" must be an object of patterns");
  auto root = std::make_unique<Pattern>();
  for (auto& [pattern, body] : rules->items()) {
    if (!addPattern(*root, pattern, body, &reason)) return fail(reason);
  }
  // Has to follow the last addPattern; a flag left false would make filterBelow return a value
  // without looking for hidden parts.
  markReadBelow(*root);
  return AccessRules(std::move(root));
}

std::optional<AccessRules> AccessRules::parseText(std::string_view text, std::string* error) {
  // With exceptions turned off, malformed text yields a discarded value instead of a throw.
  nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
  if (file.is_discarded()) {
    if (error) *error = "the access rules file is not valid JSON";
    return std::nullopt;
  }
  return parse(file, error);
}

// Conditions at the root alone decide for any path, and with readBelow false filterRead returns
// values whole.
AccessRules AccessRules::allowAll() {
  auto root = std::make_unique<Pattern>();
  root->read = AccessRuleExpr::constant(true);
  root->write = AccessRuleExpr::constant(true);
  return AccessRules(std::move(root));
}

bool AccessRules::canRead(const AuthIdentity& who, const Path& path) const {
  Walk w = walk(root_.get(), path, false);
  return w.deciding && w.deciding->grants(who, w.bindings);
}

bool AccessRules::mayHideBelow(const Path& path) const {
  Walk w = walk(root_.get(), path, false);
  return w.end && w.end->readBelow;
}

// The condition at path itself is not tested again. The bindings gathered on the way down are
// passed on, so conditions further below can use variables from above path.
NodePtr AccessRules::filterRead(const AuthIdentity& who, const Path& path, const NodePtr& node) const {
  Walk w = walk(root_.get(), path, false);
  if (!w.end) return node;
  return filterBelow(*w.end, node, who, w.bindings);
}

bool AccessRules::canWrite(const AuthIdentity& who, const NodePtr& root, const WriteBatch& batch,
                     std::string* denied) const {
  constexpr size_t kAll = std::numeric_limits<size_t>::max();
  // Built once from the whole batch, so a condition on one write can depend on a value that
  // another write of the same batch puts elsewhere.
  const AccessRuleTrees trees(root, batch);  // what data() and newData() read
  for (const Write& write : batch) {
    NodePtr before = nodeAt(root, write.path);
    // Only the places that really change are checked (see the header)...
    WriteBatch changes = computeDelta(before, write.node, write.path, kAll);
    // ...and, judged against what who may read, the places that would change if the hidden parts
    // were absent: otherwise a write that equals a hidden value would pass unchecked where any
    // other value is refused, and its answer would tell the value.
    NodePtr seen = !canRead(who, write.path) ? nullptr : mayHideBelow(write.path) ? filterRead(who, write.path, before) : before;
    // Compares pointers, which works because filterRead returns its input when it removes nothing.
    // A place present in both deltas is judged twice, with the same result.
    if (seen != before) {
      WriteBatch asSeen = computeDelta(seen, write.node, write.path, kAll);
      changes.insert(changes.end(), std::make_move_iterator(asSeen.begin()), std::make_move_iterator(asSeen.end()));
    }
    for (const Write& change : changes) {
      Walk w = walk(root_.get(), change.path, true);
      if (!w.deciding || !w.deciding->grants(who, w.bindings, &trees)) {
        if (denied) *denied = joinPath(change.path);
        return false;
      }
      if (w.end) {
        // A copy, because checkBelow appends keys to it while descending.
        Path path = change.path;
        if (!checkBelow(*w.end, path, nodeAt(root, change.path), change.node, who, w.bindings, trees, denied)) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace tarvola::db
