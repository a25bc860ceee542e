/*
 * Small helpers for trimming, changing case, counting, signing and centring text. Case changes
 * decode UTF-8 to code points, map each one and encode again, since an accented letter takes more
 * than one byte.
 */
#include "ui/text_utils.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/display/utf8.h"

namespace tarvola::ui {

namespace {
// Only ASCII bytes match, so trimming never cuts into a multi-byte letter.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char32_t upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // Latin-1 lower-case letters (à..þ except ÷) map 32 code points down.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}
char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // À (0xC0) becomes à (0xE0); 0xD7 is the multiplication sign and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}
std::string mapCase(std::string_view text, char32_t (*f)(char32_t)) {
  std::u32string s = utf8::decode(text);
  for (char32_t& c : s) c = f(c);
  return utf8::encode(s);
}
}  // namespace

std::string trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string toUpper(std::string_view text) { return mapCase(text, upper); }
std::string toLower(std::string_view text) { return mapCase(text, lower); }

size_t objectLength(const nlohmann::json& record) {
  // The type test matters because size() gives 1 for a string or a number.
  return record.is_object() || record.is_array() ? record.size() : 0;
}

std::string mettiSegno(int64_t n) { return n > 0 ? "+" + std::to_string(n) : std::to_string(n); }

void verticalAlignTextField(TextField& field, double top) {
  // A box of 80 with a text of 35 gives 22.5, rounded to 23; with top -40 the field goes to -17.
  field.y = top + std::round((field.boxHeight() - field.textHeight()) / 2);
}

}  // namespace tarvola::ui
