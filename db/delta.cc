/*
 * Walks two versions of a tree side by side and collects a write wherever they differ, giving up
 * once the limit is passed. computeDelta() then discards the partial list and sends the new value
 * whole.
 */
#include "db/delta.h"

namespace tarvola::db {
namespace {

struct DeltaBuilder {
  size_t maxWrites;
  WriteBatch out;
  bool overflow = false;

  void emit(const Path& path, const NodePtr& node) {
    // Exactly maxWrites writes still fit; with a limit of 4 the fifth difference sets overflow,
    // which stops the walk at every level.
    if (out.size() >= maxWrites) {
      overflow = true;
      return;
    }
    out.push_back(Write{path, node});
  }

  // Children are visited in key order, so the writes come out in comparePaths() order.
  void walk(const NodePtr& from, const NodePtr& to, Path& path) {
    if (overflow || from == to) return;
    // Unless both sides are records there is nothing to descend into: the new value replaces the
    // old whole, and a null one removes it.
    if (!from || !to || !from->isRecord() || !to->isRecord()) {
      if (!deepEqual(from, to)) emit(path, to);
      return;
    }
    const ChildMap& a = from->children();
    const ChildMap& b = to->children();
    auto ia = a.begin(), ib = b.begin();
    auto visit = [&](const std::string& key, const NodePtr& x, const NodePtr& y) {
      // One path is shared by the whole recursion, so each push needs its pop; emit() stores a
      // copy.
      path.push_back(key);
      walk(x, y, path);
      path.pop_back();
    };
    while (!overflow && (ia != a.end() || ib != b.end())) {
      if (ia != a.end() && ib != b.end()) {
        // Equal chunk ids prove equal entries only when both sides are at the chunk's start.
        if (ia.chunkId() == ib.chunkId() && ia.indexInChunk() == 0 && ib.indexInChunk() == 0) {
          ia.skipChunk();
          ib.skipChunk();
          continue;
        }
        auto c = compareKeys(ia->key, ib->key);
        if (c == 0) {
          visit(ia->key, ia->node, ib->node);
          ++ia;
          ++ib;
        } else if (c < 0) {
          visit(ia->key, ia->node, nullptr);
          ++ia;
        } else {
          visit(ib->key, nullptr, ib->node);
          ++ib;
        }
      } else if (ia != a.end()) {
        visit(ia->key, ia->node, nullptr);
        ++ia;
      } else {
        visit(ib->key, nullptr, ib->node);
        ++ib;
      }
    }
  }
};

}  // namespace

WriteBatch computeDelta(const NodePtr& from, const NodePtr& to, const Path& base, size_t maxWrites) {
  DeltaBuilder builder{maxWrites == 0 ? 1 : maxWrites, {}};
  Path path = base;
  builder.walk(from, to, path);
  if (builder.overflow) return WriteBatch{Write{base, to}};
  return std::move(builder.out);
}

}  // namespace tarvola::db
