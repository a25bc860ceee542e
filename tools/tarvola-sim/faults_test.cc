// The --faults syntax: what it reads, what it refuses with a reason, and that a plan written back
// reads as the same plan.
#include "tools/tarvola-sim/faults.h"

#include <gtest/gtest.h>

namespace tarvola::sim {
namespace {

TEST(FaultPlan, ReadsEveryKindInAnyOrder) {
  struct Caso {
    const char* list;
    FaultPlan plan;
  };
  const Caso casi[] = {
      {"", {}},
      {"drop=2", {.dropsPerTable = 2}},
      {"kill=1,drop=3", {.dropsPerTable = 3, .kills = 1}},
      {"slow=400,restart=2,drop=1,kill=5", {.dropsPerTable = 1, .kills = 5, .slowMs = 400, .restarts = 2}},
      {"drop=0", {}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.list);
    FaultPlan p{.dropsPerTable = 9};
    std::string error;
    ASSERT_TRUE(parseFaults(c.list, p, error)) << error;
    EXPECT_EQ(p, c.plan);
    EXPECT_EQ(p.any(), c.plan != FaultPlan{});
    FaultPlan again;
    ASSERT_TRUE(parseFaults(formatFaults(p), again, error)) << error;
    EXPECT_EQ(again, p);
  }
}

TEST(FaultPlan, RefusesABadSpecWithTheReasonAndKeepsThePlan) {
  struct Caso {
    const char* list;
    const char* reason;
  };
  const Caso casi[] = {
      {"drop", "not kind=value"},         {"drop=", "whole number"},     {"drop=x", "whole number"},
      {"drop=-1", "whole number"},        {"drop=2x", "whole number"},   {"slow=60001", "0 to 60000"},
      {"drop=1,drop=2", "given twice"},   {"lag=3", "unknown fault"},    {"drop=1,", "not kind=value"},
      {",drop=1", "not kind=value"},      {"Drop=1", "unknown fault"},   {"drop =1", "unknown fault"},
      {"kill=99999999999", "whole number"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.list);
    const FaultPlan before{.kills = 7};
    FaultPlan p = before;
    std::string error;
    EXPECT_FALSE(parseFaults(c.list, p, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(p, before);
  }
}

}  // namespace
}  // namespace tarvola::sim
