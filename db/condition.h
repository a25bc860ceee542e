#pragma once
// Conditions of a conditional update: the values that given paths must hold, as stored, for the
// update to apply. Shared by the in-memory database, the service and the remote client, so that
// every side validates and compares them the same way.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/node.h"
#include "db/path.h"

namespace tarvola::db {

struct Condition {
  std::string key;  // the relative path as the caller gave it: the key of the value found
  Path path;        // absolute
  NodePtr node;     // the value required, normalised as stored (null: absent)
};

using ConditionList = std::vector<Condition>;

// Builds conditions from a base path and relative text paths with JSON values (null, {} and []
// require absence; arrays compare as records keyed "0".."n-1"). Fails, with one reason in *error,
// on an invalid path or key, a value deeper than kMaxDepth from the root, or an invalid value.
// No conditions at all is valid (the update then applies unconditionally).
bool makeConditions(const Path& base, const std::map<std::string, nlohmann::json>& values, ConditionList* out,
                    std::string* error);

// True when every condition holds, valueAt giving the value at a condition's path as the writer
// sees it (the stored node, or what the access rules let the writer read of it).
bool conditionsHold(const ConditionList& conditions, const std::function<NodePtr(const Path&)>& valueAt);

// The values found at the conditions' paths, keyed as the conditions are (null when absent).
std::map<std::string, nlohmann::json> foundValues(const ConditionList& conditions,
                                                  const std::function<NodePtr(const Path&)>& valueAt);

}  // namespace tarvola::db
