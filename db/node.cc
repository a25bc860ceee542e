#include "db/node.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace tarvola::db {

static_assert(sizeof(Node) == 8, "a node's header is one word: its count, its type, a record's shape");

Node* Node::allocateLeaf(Type type, Scalar value, size_t textBytes) {
  Node* n = new (::operator new(sizeof(Node) + sizeof(Scalar) + textBytes)) Node(type);
  new (n + 1) Scalar(value);
  return n;
}

void Node::destroy(const Node* node) noexcept {
  if (node->type_ == Node::Type::Record) return ChildMap::destroyChunk(node);
  auto* n = const_cast<Node*>(node);
  n->~Node();
  ::operator delete(n);
}

// The leaves the app writes most (card codes, flags, the empty string, small counters and coins)
// are shared: a room record is mostly such leaves, and a shared leaf costs its parent's entry only.
// Built once, read-only afterwards, so threads may share it.
struct CommonLeaves {
  std::vector<std::pair<std::string, NodePtr>> strings;  // sorted by text
  std::vector<NodePtr> ints;                             // kMinInt..kMaxInt
  NodePtr bools[2];
  static constexpr int64_t kMinInt = -16, kMaxInt = 1024;

  CommonLeaves() {
    std::vector<std::string> texts = {"", " ", "si", "no", "n", "w", "s"};
    for (char rank = '0'; rank <= '9'; ++rank)
      for (char suit : {'c', 'b', 's', 'd'}) texts.push_back({rank, suit});
    std::sort(texts.begin(), texts.end());
    for (auto& t : texts) strings.emplace_back(t, Node::freshString(t));
    for (int64_t i = kMinInt; i <= kMaxInt; ++i) ints.push_back(NodePtr(Node::allocateLeaf(Node::Type::Int, {.i = i})));
    for (bool b : {false, true}) bools[b] = NodePtr(Node::allocateLeaf(Node::Type::Bool, {.b = b}));
  }
  static const CommonLeaves& get() {
    static const CommonLeaves* leaves = new CommonLeaves;  // never destroyed: nodes may outlive it
    return *leaves;
  }
};

NodePtr Node::freshString(std::string_view value) {
  Node* n = allocateLeaf(Type::String, {.stringBytes = value.size()}, value.size());
  std::copy(value.begin(), value.end(), reinterpret_cast<char*>(n + 1) + sizeof(Scalar));
  return NodePtr(n);
}

NodePtr Node::makeString(std::string_view value) {
  if (value.size() <= 2) {
    const auto& common = CommonLeaves::get().strings;
    auto it = std::lower_bound(common.begin(), common.end(), value,
                               [](const auto& e, std::string_view v) { return e.first < v; });
    if (it != common.end() && it->first == value) return it->second;
  }
  return freshString(value);
}
NodePtr Node::makeInt(int64_t value) {
  if (value >= CommonLeaves::kMinInt && value <= CommonLeaves::kMaxInt)
    return CommonLeaves::get().ints[static_cast<size_t>(value - CommonLeaves::kMinInt)];
  return NodePtr(allocateLeaf(Type::Int, {.i = value}));
}
NodePtr Node::makeDouble(double value) { return NodePtr(allocateLeaf(Type::Double, {.d = value})); }
NodePtr Node::makeBool(bool value) { return CommonLeaves::get().bools[value]; }
// The map's root chunk is the record's node: no allocation.
NodePtr Node::makeRecord(ChildMap children) { return std::move(children.root_); }

std::string_view Node::stringValue() const {
  return {reinterpret_cast<const char*>(this + 1) + sizeof(Scalar), static_cast<size_t>(scalar().stringBytes)};
}

ChildMap Node::children() const { return isRecord() ? ChildMap(NodePtr(this)) : ChildMap(); }

NodePtr Node::child(std::string_view key) const { return isRecord() ? ChildMap::childOf(*this, key) : nullptr; }

// Starts at path[from], and returns the node itself when no parts remain. A leaf in the middle of
// the path gives null through child(), which ends the loop.
NodePtr nodeAt(const NodePtr& node, const Path& path, size_t from) {
  NodePtr n = node;
  for (size_t i = from; i < path.size() && n; ++i) n = n->child(path[i]);
  return n;
}

bool deepEqual(const NodePtr& a, const NodePtr& b) {
  if (a == b) return true;
  // Types must match, so the integer 2 and the double 2.0 are different values here, although a
  // ChildWindow sorts them as equal.
  if (!a || !b || a->type() != b->type()) return false;
  switch (a->type()) {
    case Node::Type::String: return a->stringValue() == b->stringValue();
    case Node::Type::Int: return a->intValue() == b->intValue();
    case Node::Type::Double: return a->doubleValue() == b->doubleValue();
    case Node::Type::Bool: return a->boolValue() == b->boolValue();
    case Node::Type::Record: break;
  }
  const ChildMap& ma = a->children();
  const ChildMap& mb = b->children();
  if (ma.size() != mb.size()) return false;
  // The same map under two different record nodes: equal without a walk.
  if (ma.id() == mb.id()) return true;
  auto ia = ma.begin(), ib = mb.begin();
  // Testing one iterator is enough: the sizes are equal and both sides always advance by the same
  // number of entries.
  while (ia != ma.end()) {
    // Two versions of one map share untouched chunks; skip them whole.
    if (ia.chunkId() == ib.chunkId() && ia.indexInChunk() == 0 && ib.indexInChunk() == 0) {
      ia.skipChunk();
      ib.skipChunk();
      continue;
    }
    // Both maps are in the same key order, so the first position where the keys differ proves that
    // the maps do.
    if (ia->key != ib->key || !deepEqual(ia->node, ib->node)) return false;
    ++ia;
    ++ib;
  }
  return true;
}

namespace {

struct Converter {
  size_t maxDepth;
  std::string* error;
  // The strings of this value made so far: a record often holds one text many times (a player's
  // name in the seat order, the teams and the roles of a room), and each is stored once. Linear, and
  // only for the first kSharedStrings texts, so a value of many distinct strings costs no more.
  static constexpr size_t kSharedStrings = 64;
  std::vector<NodePtr> strings;

  NodePtr makeString(const std::string& s) {
    if (s.size() <= 2) return Node::makeString(s);  // the common short texts are shared already
    for (const auto& n : strings)
      if (n->stringValue() == s) return n;
    NodePtr n = Node::makeString(s);
    if (strings.size() < kSharedStrings) strings.push_back(n);
    return n;
  }

  bool fail(std::string why) {
    if (error) *error = std::move(why);
    return false;
  }

  bool convert(const nlohmann::json& v, size_t depth, NodePtr* out) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
      case T::null:
      case T::discarded:
        *out = nullptr;
        return true;
      case T::boolean: *out = Node::makeBool(v.get<bool>()); return true;
      case T::number_integer: *out = Node::makeInt(v.get<int64_t>()); return true;
      case T::number_unsigned: {
        uint64_t u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
          *out = Node::makeInt(static_cast<int64_t>(u));
        else
          *out = Node::makeDouble(static_cast<double>(u));
        return true;
      }
      case T::number_float: {
        double d = v.get<double>();
        if (!std::isfinite(d)) return fail("value is not a finite number");
        *out = Node::makeDouble(d);
        return true;
      }
      case T::string: {
        const auto& s = v.get_ref<const std::string&>();
        if (!isValidUtf8(s)) return fail("string value is not valid UTF-8");
        *out = depth == 0 ? Node::makeString(s) : makeString(s);
        return true;
      }
      case T::binary: return fail("binary values are not stored");
      case T::array:
      case T::object: break;
    }
    if (v.empty()) {
      *out = nullptr;
      return true;
    }
    if (depth + 1 > maxDepth) return fail("value is deeper than 32 levels");
    std::vector<ChildMap::Entry> entries;
    entries.reserve(v.size());
    if (v.is_array()) {
      size_t i = 0;
      for (const auto& item : v) {
        NodePtr child;
        if (!convert(item, depth + 1, &child)) return false;
        if (child) entries.push_back({std::to_string(i), std::move(child)});
        ++i;
      }
      // Integer keys 0..n-1 are already in the fixed order.
    } else {
      for (const auto& [key, item] : v.items()) {
        std::string why = keyError(key);
        if (!why.empty()) return fail(why + " (\"" + (isValidUtf8(key) ? key : std::string("?")) + "\")");
        NodePtr child;
        if (!convert(item, depth + 1, &child)) return false;
        if (child) entries.push_back({key, std::move(child)});
      }
      // JSON objects iterate in byte order; the fixed order puts integer keys first.
      std::sort(entries.begin(), entries.end(),
                [](const ChildMap::Entry& a, const ChildMap::Entry& b) { return compareKeys(a.key, b.key) < 0; });
    }
    *out = Node::makeRecord(ChildMap::fromSorted(std::move(entries)));
    return true;
  }
};

}  // namespace

bool nodeFromJson(const nlohmann::json& value, size_t maxDepth, NodePtr* out, std::string* error) {
  Converter c{maxDepth, error, {}};
  NodePtr node;
  if (!c.convert(value, 0, &node)) return false;
  *out = std::move(node);
  return true;
}

namespace {

// One body for both JSON types, which differ just in how an object takes its members.
template <class J>
J toJsonAs(const NodePtr& node) {
  if (!node) return nullptr;
  switch (node->type()) {
    case Node::Type::String: return node->stringValue();
    case Node::Type::Int: return node->intValue();
    case Node::Type::Double: return node->doubleValue();
    case Node::Type::Bool: return node->boolValue();
    case Node::Type::Record: break;
  }
  const ChildMap& children = node->children();
  // Keys exactly "0".."n-1": integer keys sort first by value, so check them in order.
  bool isArray = true;
  size_t i = 0;
  for (const auto& e : children) {
    // The test looks at keys alone, so an object written with the keys "0" and "1" also reads back
    // as an array.
    if (e.key != std::to_string(i++)) {
      isArray = false;
      break;
    }
  }
  if (isArray) {
    J out = J::array();
    for (const auto& e : children) out.push_back(toJsonAs<J>(e.node));
    return out;
  }
  J out = J::object();
  auto& object = out.template get_ref<typename J::object_t&>();
  for (const auto& e : children) {
    // Children come in order and unique: appended without the lookup of operator[] (linear in an
    // ordered object).
    if constexpr (std::is_same_v<J, nlohmann::ordered_json>) {
      static_cast<typename J::object_t::Container&>(object).emplace_back(e.key, toJsonAs<J>(e.node));
    } else {
      // The end is a mere hint. With keys "2" and "10" the fixed order is not byte order; the map
      // then searches for the right place, so the result is still correct.
      object.emplace_hint(object.end(), e.key, toJsonAs<J>(e.node));
    }
  }
  return out;
}

}  // namespace

nlohmann::json nodeToJson(const NodePtr& node) { return toJsonAs<nlohmann::json>(node); }

nlohmann::ordered_json nodeToOrderedJson(const NodePtr& node) { return toJsonAs<nlohmann::ordered_json>(node); }

// A leaf or null has depth 0 and {"a": 1} has depth 1, the same count that convert() limits. It
// visits the whole subtree, so its cost grows with the size of the node.
size_t nodeDepth(const NodePtr& node) {
  if (!node || !node->isRecord()) return 0;
  size_t deepest = 0;
  for (const auto& e : node->children()) deepest = std::max(deepest, nodeDepth(e.node));
  return deepest + 1;
}

}  // namespace tarvola::db
