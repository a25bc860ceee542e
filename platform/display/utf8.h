#pragma once
// Small UTF-8 helpers of the display (text input, restriction, measuring). Invalid bytes decode
// as U+FFFD one byte at a time, so no input can make them loop or read past the end.
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::utf8 {

std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t c);
size_t countCodePoints(std::string_view s);
// Byte length of the last code point of s (0 for an empty string).
size_t lastCodePointLength(std::string_view s);
// Whether s is entirely valid UTF-8.
bool valid(std::string_view s);
// Upper case for the letters of Italian texts (ASCII and the accented Latin-1 letters: "è" ->
// "È"); everything else is kept. Invalid bytes are kept as they are.
std::string toUpper(std::string_view s);

}  // namespace tarvola::utf8
