#pragma once
// QueryWindow: the rows of one ordered, limited child query ("the children of classifica ordered
// by v, first 300") kept up to date, whatever keeps the order behind them: a window that orders the
// children itself (ChildWindow, db/child_query.h) or one that reads the first rows of an index the
// service keeps (IndexedWindow, db/child_index.h).
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "db/node.h"
#include "db/path.h"

namespace tarvola::db {

class QueryWindow {
 public:
  struct Child {
    std::string key;
    NodePtr node;
  };
  struct Events {
    std::vector<Child> added;          // in window order
    std::vector<std::string> removed;  // keys that left the window
  };

  virtual ~QueryWindow() = default;

  virtual const Path& path() const = 0;
  virtual const Path& orderBy() const = 0;
  virtual size_t limit() const = 0;
  // Moves to a new root, given the changed paths of the update that produced it (absolute, as
  // UpdateResult::changed; passing more paths than changed is harmless).
  virtual Events update(const NodePtr& newRoot, std::span<const Path> changed) = 0;
  // The window now, in order.
  virtual std::vector<Child> window() const = 0;
};

}  // namespace tarvola::db
