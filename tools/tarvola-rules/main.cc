// tarvola-rules: explore and check the card game's rules from a terminal or a script.
// Reads one JSON object per line on standard input, writes one JSON result per line on standard output.
// A bad line gets {"error": "..."} and the tool goes on. Format: docs/tools.md.
#include <iostream>
#include <string>

#include "tools/tarvola-rules/rules_tool.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines are skipped
    std::cout << tarvola::tools::answerLine(line) << '\n' << std::flush;
  }
  return 0;
}
