#pragma once
// The rules of the game as the rules screen shows them: markup for a rich-text field (bold
// headings, line breaks), in Italian.
namespace tarvola {

extern const char* const kTestoRegole;

}  // namespace tarvola
