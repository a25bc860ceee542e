#pragma once
// Node: one immutable value of the tree: a leaf (string, integer, double, bool) or a record of
// children. Nodes are shared by shared_ptr to const: a new version of the tree copies only the
// nodes on the paths it changes and shares the rest with the old one, so a snapshot handed to a
// subscriber costs no copy and stays valid however the tree moves on.
//
// Invariants: a record has at least one child (an empty record is no node at all: null); the
// absent value is a null NodePtr; a double is finite.
//
// JSON <-> Node follows the array convention: an array is stored as a record keyed "0".."n-1";
// null, {} and [] (also nested ones) store nothing; a record whose keys are exactly "0".."n-1" reads
// back as an array.
#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "db/child_map.h"
#include "db/path.h"

namespace tarvola::db {

class Node {
 public:
  enum class Type { String, Int, Double, Bool, Record };

  static NodePtr makeString(std::string value);
  static NodePtr makeInt(int64_t value);
  static NodePtr makeDouble(double value);  // REQUIRES: finite
  static NodePtr makeBool(bool value);
  // Null when children is empty.
  static NodePtr makeRecord(ChildMap children);

  Type type() const { return static_cast<Type>(value_.index()); }
  bool isRecord() const { return type() == Type::Record; }
  bool isNumber() const { return type() == Type::Int || type() == Type::Double; }

  // Each REQUIRES the matching type().
  const std::string& stringValue() const { return std::get<std::string>(value_); }
  int64_t intValue() const { return std::get<int64_t>(value_); }
  double doubleValue() const { return std::get<double>(value_); }
  bool boolValue() const { return std::get<bool>(value_); }
  // Empty for a leaf.
  const ChildMap& children() const;
  NodePtr child(std::string_view key) const;

  using Value = std::variant<std::string, int64_t, double, bool, ChildMap>;
  explicit Node(Value value) : value_(std::move(value)) {}

 private:
  Value value_;
};

// The node at path below node (null when absent or when a leaf stands in the way).
NodePtr nodeAt(const NodePtr& node, const Path& path, size_t from = 0);

// Value equality. Shared subtrees compare in O(1), so comparing two versions of a tree costs only
// what differs between them.
bool deepEqual(const NodePtr& a, const NodePtr& b);

// Converts a JSON value to a node. On success returns true and stores the node in *out (null when
// the value stores nothing). Fails, with a reason in *error, on an invalid key at any depth, a
// string or key that is not valid UTF-8, a non-finite number, or nesting deeper than maxDepth levels
// (a leaf at the top is depth 0; {"a": 1} is depth 1).
bool nodeFromJson(const nlohmann::json& value, size_t maxDepth, NodePtr* out, std::string* error);
// Null node -> JSON null. Records keyed exactly "0".."n-1" come back as arrays. An nlohmann::json
// object keeps its keys in byte order whatever the order of insertion.
nlohmann::json nodeToJson(const NodePtr& node);
// The same with every object's keys in the children's order (integer keys first by value, then
// byte order): what frames and files that show the tree to others are written from.
nlohmann::ordered_json nodeToOrderedJson(const NodePtr& node);
// Nesting depth of a node (leaf: 0).
size_t nodeDepth(const NodePtr& node);

}  // namespace tarvola::db
