#include "social/inbox_format.h"

#include <charconv>

#include "db/path.h"
#include "social/lists.h"

namespace tarvola::social {

int32_t tempo32(int64_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms))); }

std::optional<int32_t> leggiTempo(std::string_view campo) {
  const std::optional<int64_t> n = leggiIntero(campo);
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*n);
}

bool fresco(int64_t oraMs, int32_t inviato) {
  const int32_t differenza = tempo32(static_cast<int64_t>(tempo32(oraMs)) - inviato);
  // The quotient is not rounded: 10001 ms is more than 10 s.
  return differenza <= 10000;
}

std::vector<std::string> campiMessaggio(std::string_view testo) { return dividi(testo); }

bool nomeValido(std::string_view nome) {
  // It becomes a key of the tree (users/<name>/msg), so it must be one.
  return !nome.empty() && nome.size() <= kMaxNome && db::isValidKey(nome);
}

std::optional<int64_t> leggiIntero(std::string_view campo) {
  int64_t n = 0;
  const char* end = campo.data() + campo.size();
  auto [ptr, ec] = std::from_chars(campo.data(), end, n);
  if (campo.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

}  // namespace tarvola::social
