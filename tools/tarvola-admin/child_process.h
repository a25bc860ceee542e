#pragma once
// Runs a program to its end for a test: its standard output and error captured, its exit status,
// and an environment of the test's choosing. The wait is bounded so that a hung program fails the
// test instead of hanging it.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tarvola::admin::testing {

struct ChildResult {
  int exitCode = -1;      // the exit status; -1 when killed by a signal or by the bound
  bool timedOut = false;  // still running at the bound, then killed
  std::string out;        // standard output
  std::string err;        // standard error
};

// The environment is this process's own minus the names in unset, plus set (which wins).
struct ChildEnvironment {
  std::vector<std::string> unset;
  std::map<std::string, std::string> set;
};

// argv[0] is the program's path. scratchDir holds the captured output files.
ChildResult runChild(const std::vector<std::string>& argv, const ChildEnvironment& env, const std::string& scratchDir,
                     std::chrono::milliseconds bound);

}  // namespace tarvola::admin::testing
