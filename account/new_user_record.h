#pragma once
// The record that registration creates under users/<name>, whole, in one write.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarvola::account {

// The 22 statistics counters that registration writes (the profile save adds the other 12).
inline constexpr const char* kContatoriRegistrazione[] = {
    "w",  "l",  "p",  "lw", "ll", "lp",  "sw",  "sl",  "sp",  "scw",  "scl",
    "scp", "cw", "cl", "cp", "nb", "capp", "str", "arr", "ucc", "ploc", "risp"};

// msg, amici, richieste "", the password's stored form, the mail, 22 counters at 0, titoli and
// medaglie holding one empty string, mnt 100, avatar 1; and `bot` "si" for the account of a bot
// that a room's host seats (absent for a person), which keeps it out of the rankings and the
// invitations.
nlohmann::json nuovoRecordUtente(const std::string& passwordStored, const std::string& mail, bool bot = false);

// The record of a bot's account says so (the key `bot` holds "si").
inline constexpr const char* kChiaveBot = "bot";

}  // namespace tarvola::account
