#pragma once
// The App's screen numbers that the accounts send the player to or compare with. They are the
// App's fixed numbering (app/screen_numbers.h), which the accounts may not include.
namespace tarvola::account {

inline constexpr int kScreenLogin = 1;
inline constexpr int kScreenMainMenu = 3;  // 3 or above: a user is logged in
inline constexpr int kScreenTavolo = 15;   // 15 or above: at the table

}  // namespace tarvola::account
