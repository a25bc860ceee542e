#pragma once
// For the engine's tests: the tree of a JSON value, failing the calling test (with the reason) when
// the value is not a valid tree.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/node.h"
#include "db/path.h"

namespace tarvola::db {

inline NodePtr tree(const nlohmann::json& value) {
  NodePtr node;
  std::string error;
  EXPECT_TRUE(nodeFromJson(value, kMaxDepth, &node, &error)) << error;
  return node;
}

}  // namespace tarvola::db
