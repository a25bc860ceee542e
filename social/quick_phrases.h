#pragma once
// The table chat's thirty-six quick phrases `msgUte`, six groups of six. Group 0 entry 2 is the
// greeting of the hour when the table screen is entered: "Buonasera" after 15 o'clock, otherwise
// "Buongiorno". Each client shows a received phrase from its own table, so two phones may greet
// differently.
#include <array>
#include <string>

namespace tarvola::social {

using FrasiRapide = std::array<std::array<std::string, 6>, 6>;

FrasiRapide msgUte(int ora);
// The value `m` that stores a table chat item, by its kind.
inline constexpr int kEmoticon = 18;        // emoticons 1..18
inline constexpr size_t kMaxTestoTavolo = 60;   // the free text, in characters
inline constexpr size_t kMaxTestoStanza = 160;  // a room chat line's text, in characters

}  // namespace tarvola::social
