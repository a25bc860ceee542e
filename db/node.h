#pragma once
// Node: one immutable value of the tree: a leaf (string, integer, double, bool) or a record of
// children. Nodes are shared by counted pointers to const: a new version of the tree copies only the
// nodes on the paths it changes and shares the rest with the old one, so a snapshot handed to a
// subscriber costs no copy and stays valid however the tree moves on.
//
// Nodes are counted in place (NodePtr is one word; the count is atomic, so threads may share nodes)
// and each is one allocation: a record's node is the root chunk of its map of children, a leaf's
// holds its value. A record of the game costs about twice its JSON text (docs/database.md).
//
// Invariants: a record has at least one child (an empty record is no node at all: null); the
// absent value is a null NodePtr; a double is finite.
//
// JSON <-> Node follows the array convention: an array is stored as a record keyed "0".."n-1";
// null, {} and [] (also nested ones) store nothing; a record whose keys are exactly "0".."n-1" reads
// back as an array.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "db/child_map.h"
#include "db/path.h"

namespace tarvola::db {

class Node {
 public:
  enum class Type : uint8_t { String, Int, Double, Bool, Record };

  static NodePtr makeString(std::string_view value);
  static NodePtr makeInt(int64_t value);
  static NodePtr makeDouble(double value);  // REQUIRES: finite
  static NodePtr makeBool(bool value);
  // Null when children is empty.
  static NodePtr makeRecord(ChildMap children);

  Type type() const { return type_; }
  bool isRecord() const { return type() == Type::Record; }
  bool isNumber() const { return type() == Type::Int || type() == Type::Double; }

  // Each REQUIRES the matching type(). A string's text lives in the node (valid while it lives).
  std::string_view stringValue() const;
  int64_t intValue() const { return scalar().i; }
  double doubleValue() const { return scalar().d; }
  bool boolValue() const { return scalar().b; }
  // Empty for a leaf. The map is this record's own (no copy); its iterators stay valid while the
  // node lives.
  ChildMap children() const;
  NodePtr child(std::string_view key) const;

 private:
  // One allocation per node, its count inside: an 8-byte header, then a leaf's value (8 bytes; a
  // string's length and its text) or, for a record, the rest of its root chunk (ChildMap::Chunk
  // derives from Node).
  friend void intrusive_ptr_add_ref(const Node* node) noexcept;
  friend void intrusive_ptr_release(const Node* node) noexcept;
  friend struct ChildMap::Chunk;
  friend struct CommonLeaves;
  union Scalar {
    int64_t i;
    double d;
    bool b;
    uint64_t stringBytes;  // a string: its length; the text follows
  };
  static void destroy(const Node* node) noexcept;
  explicit Node(Type type) : type_(type) {}
  ~Node() = default;
  // A leaf node: its value and, for a string, textBytes more bytes after it.
  static Node* allocateLeaf(Type type, Scalar value, size_t textBytes = 0);
  static NodePtr freshString(std::string_view value);
  const Scalar& scalar() const { return *reinterpret_cast<const Scalar*>(this + 1); }

  mutable std::atomic<uint32_t> refs_{0};
  Type type_;
  // A record: the shape of its chunk, kept here in the header's spare bytes.
  bool leaf_ = false;
  uint16_t width_ = 0;
};

inline void intrusive_ptr_add_ref(const Node* node) noexcept { node->refs_.fetch_add(1, std::memory_order_relaxed); }

inline void intrusive_ptr_release(const Node* node) noexcept {
  if (node->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Node::destroy(node);
}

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
