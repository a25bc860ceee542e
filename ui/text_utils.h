#pragma once
// The small text functions every Part uses.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/display/text.h"

namespace tarvola::ui {

// The text without leading and trailing white space (space, tab, line breaks).
std::string trim(std::string_view text);
// Upper case as the pop-up messages show their texts: ASCII letters and the accented Italian
// letters (à è é ì ò ù and their kin); everything else unchanged.
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
// Number of keys of a record; 0 for anything that is not a record (null, a string, …); an
// array counts its elements.
size_t objectLength(const nlohmann::json& record);
// "+5" for 5, "0" for 0, "-3" for -3.
std::string mettiSegno(int64_t n);
// Places the field at top + ((field height - text height) / 2, rounded).
void verticalAlignTextField(TextField& field, double top = 0);

}  // namespace tarvola::ui
