/*
 * Turns relative paths and JSON values into absolute paths with normalised nodes, then compares
 * those nodes with what a caller's lookup returns, or reports what it found there.
 */
#include "db/condition.h"

namespace tarvola::db {

bool makeConditions(const Path& base, const std::map<std::string, nlohmann::json>& values, ConditionList* out,
                    std::string* error) {
  // Filled apart from *out, which therefore keeps its old content when any condition fails.
  ConditionList list;
  list.reserve(values.size());
  for (const auto& [rel, value] : values) {
    std::string why;
    std::optional<Path> relPath = parsePath(rel, &why, /*allowEmpty=*/true);
    if (!relPath) {
      if (error) *error = "condition " + why;
      return false;
    }
    Condition c;
    c.key = rel;
    c.path = base;
    c.path.insert(c.path.end(), relPath->begin(), relPath->end());
    // Must precede the subtraction below: the sizes are unsigned, so a path of more than kMaxDepth
    // parts would wrap to a huge allowance.
    if (c.path.size() > kMaxDepth) {
      if (error) *error = "condition path \"" + joinPath(c.path) + "\" is deeper than 32 levels";
      return false;
    }
    if (!nodeFromJson(value, kMaxDepth - c.path.size(), &c.node, &why)) {
      if (error) *error = "condition at \"" + joinPath(c.path) + "\": " + why;
      return false;
    }
    list.push_back(std::move(c));
  }
  *out = std::move(list);
  return true;
}

bool conditionsHold(const ConditionList& conditions, const std::function<NodePtr(const Path&)>& valueAt) {
  for (const auto& c : conditions) {
    // A null node on both sides counts as equal, which is how a required absence is met.
    if (!deepEqual(valueAt(c.path), c.node)) return false;
  }
  return true;
}

std::map<std::string, nlohmann::json> foundValues(const ConditionList& conditions,
                                                  const std::function<NodePtr(const Path&)>& valueAt) {
  std::map<std::string, nlohmann::json> found;
  for (const auto& c : conditions) found[c.key] = nodeToJson(valueAt(c.path));
  return found;
}

}  // namespace tarvola::db
