#pragma once
// The one-slot inbox `users/<name>/msg`: "<kind>,<field 1>,<field 2>,…", fields separated by single
// commas, no escaping. Time fields are the sender's device clock in milliseconds, wrapped to a
// signed 32-bit integer and written in decimal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::social {

// The longest inbox value acted on; longer values are text from a broken or hostile sender and
// are cleared without being read.
inline constexpr size_t kMaxMessaggio = 200;
// The longest user name a message field may carry.
inline constexpr size_t kMaxNome = 40;

// The low 32 bits of a millisecond time, read as signed.
int32_t tempo32(int64_t ms);
// A time field as written: optional because a sender may write anything.
std::optional<int32_t> leggiTempo(std::string_view campo);
// Acted on only when (now - sent), wrapped to 32 bits and divided by 1000, is at most 10 s: a
// time in the receiver's future is fresh too.
bool fresco(int64_t oraMs, int32_t inviato);
// The fields of a message (the kind first).
std::vector<std::string> campiMessaggio(std::string_view testo);
// A field that names a user (a sender, an inviter, a host): a key of the tree of 1 to kMaxNome
// bytes. Anything else is not a name and the message is dropped.
bool nomeValido(std::string_view nome);
// An integer field (points, coins); nullopt when it is not one.
std::optional<int64_t> leggiIntero(std::string_view campo);

}  // namespace tarvola::social
