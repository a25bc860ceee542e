#pragma once
// Snapshot: what a handler receives. A cheap handle (a key and a shared pointer) on an immutable
// node: copying it copies no data, and it never changes after the tree moves on.
//
// The readers apply the app's conversions, so that a handler never has to test types: a counter
// written as the string "12" reads as 12 with asInt(), an integer reads as "12" with str(), an
// absent value reads as "" and 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/node.h"

namespace tarvola::db {

class Snapshot {
 public:
  Snapshot() = default;  // absent, key ""
  Snapshot(std::string key, NodePtr node) : key_(std::move(key)), node_(std::move(node)) {}
  // A detached snapshot of a JSON value (tests, defaults). An invalid value gives an absent one.
  static Snapshot fromJson(const nlohmann::json& value, std::string key = "");

  bool exists() const { return node_ != nullptr; }
  // The last name of the node's path ("" for a snapshot that was not read from a path).
  const std::string& key() const { return key_; }
  const NodePtr& node() const { return node_; }

  // The node at a relative path ("pls/anna/cG"); absent when the path is invalid or leads nowhere.
  Snapshot child(std::string_view relPath) const;
  bool hasChild(std::string_view relPath) const { return child(relPath).exists(); }
  bool hasChildren() const { return numChildren() > 0; }
  size_t numChildren() const;
  // Children's keys and children, in the fixed child order (integers first, then byte order).
  std::vector<std::string> keys() const;
  std::vector<Snapshot> children() const;

  bool isString() const;
  bool isNumber() const;
  bool isRecord() const;

  // Text of a leaf: a string as is, an integer in decimal, a double in its shortest form (an
  // integral double as an integer: 3.0 reads "3"), a bool "true"/"false". "" for absent or record.
  std::string str() const;
  std::string asString() const { return str(); }
  // Integer of a leaf: an integer as is, a double truncated toward zero, a string that holds a
  // number (surrounding white space allowed: " 12 ", "-3", "2.9" -> 2) as that number, a bool as
  // 1/0; 0 for anything else (absent, record, "abc", "").
  int64_t asInt() const;
  double asDouble() const;

  // A full copy as JSON: null when absent; arrays come back as arrays.
  nlohmann::json toJson() const;

  // Value equality (keys are not compared).
  friend bool operator==(const Snapshot& a, const Snapshot& b) { return deepEqual(a.node_, b.node_); }

 private:
  std::string key_;
  NodePtr node_;
};

}  // namespace tarvola::db
