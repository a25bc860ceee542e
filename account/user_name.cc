#include "account/user_name.h"

namespace tarvola::account {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Full stop, space, $ ! & , ; : / \ < > ? ' ^ | * ] [ } { + - @ and the typographic apostrophe.
constexpr std::string_view kVietatiAscii = ". $!&,;:/\\<>?'^|*][}{+-@";
constexpr std::string_view kApostrofoTipografico = "\xE2\x80\x99";  // U+2019 in UTF-8

}  // namespace

std::string normalizzaUtente(std::string_view typed) {
  size_t begin = 0;
  size_t end = typed.size();
  while (begin < end && isBlank(typed[begin])) ++begin;
  while (end > begin && isBlank(typed[end - 1])) --end;
  std::string name(typed.substr(begin, end - begin));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return name;
}

bool haCaratteriVietati(std::string_view name) {
  return name.find_first_of(kVietatiAscii) != std::string_view::npos ||
         name.find(kApostrofoTipografico) != std::string_view::npos;
}

bool isValidEmail(std::string_view text) {
  // Hand-written rather than std::regex, whose recursive matcher can exhaust the stack on a long
  // input. The pattern holds exactly when some '@' has a local-part character right before it and,
  // in the run of domain characters right after it, a '.' that is not the run's first character
  // and is followed by two lower-case letters (the {2,4} upper bound cannot fail an unanchored
  // search: the match may stop after two letters).
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto domain = [&](char c) { return lower(c) || digit(c) || c == '.' || c == '-'; };
  auto local = [&](char c) { return domain(c) || c == '_'; };
  for (size_t at = 1; at < text.size(); ++at) {
    if (text[at] != '@' || !local(text[at - 1])) continue;
    size_t end = at + 1;
    while (end < text.size() && domain(text[end])) ++end;
    for (size_t dot = at + 2; dot + 2 < end; ++dot) {
      if (text[dot] == '.' && lower(text[dot + 1]) && lower(text[dot + 2])) return true;
    }
  }
  return false;
}

}  // namespace tarvola::account
