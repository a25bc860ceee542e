#pragma once
// The answers of tarvola-rules (docs/tools.md): one JSON object in, one JSON result out.
#include <string>
#include <string_view>

namespace tarvola::tools {

// The one-line answer to one input line: the op's result, or {"error":"<reason>"} for a line that
// is not JSON, not an object, names no or an unknown op, or holds a field the op cannot take
// (wrong type, a number beyond its range, a code that is no card, a card or a name twice, a
// player count outside 3 to 8, a name that is not seated). Never throws.
std::string answerLine(std::string_view line);

}  // namespace tarvola::tools
