/*
 * Checks keys, turns path text into a list of names and back, and defines how keys and paths sort.
 * parsePath() strips the outer slashes, cuts the rest at each slash and passes every piece through
 * keyError(), which leaves the encoding to isValidUtf8(). compareKeys() asks integerKey() whether
 * a key counts as a number, and comparePaths() applies compareKeys() name by name. The functions
 * share no mutable state, so they need no order of calls.
 */
#include "db/path.h"

#include <algorithm>
#include <charconv>

namespace tarvola::db {
namespace {

constexpr size_t kMaxKeyBytes = 768;

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t utf8Length(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
  else return 0;
  // Must come before the loop: a sequence cut off by the end of the text would otherwise be read
  // past its last byte.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code point allowed for each length n, which refuses overlong forms: C0 80 decodes to
  // 0, below 0x80. ED A0 80 decodes to 0xD800, a surrogate, and is refused by the range test.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string keyError(std::string_view key) {
  if (key.empty()) return "empty key";
  if (key.size() > kMaxKeyBytes) return "key longer than 768 bytes";
  // Going byte by byte is enough: in UTF-8 every byte of a multi-byte character is 0x80 or above,
  // so none is mistaken for a character refused here.
  for (char ch : key) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return "key contains a control character";
    switch (ch) {
      case '.': case '#': case '$': case '[': case ']': case '/':
        return std::string("key contains '") + ch + "'";
      default: break;
    }
  }
  if (!isValidUtf8(key)) return "key is not valid UTF-8";
  return {};
}

std::optional<Path> parsePath(std::string_view text, std::string* error, bool allowEmpty) {
  auto fail = [&](std::string why) -> std::optional<Path> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::string_view body = text;
  if (!body.empty() && body.front() == '/') body.remove_prefix(1);
  if (!body.empty() && body.back() == '/') body.remove_suffix(1);
  Path path;
  path.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), '/')) + 1);
  if (body.empty()) {
    // "//" also strips down to an empty body; the length of the original text tells it from "" and
    // "/".
    if (allowEmpty && text.size() <= 1) return path;
    return fail(text.empty() ? "empty path" : "path \"" + std::string(text) + "\" names no node");
  }
  size_t start = 0;
  while (true) {
    size_t slash = body.find('/', start);
    std::string_view name = body.substr(start, slash == std::string_view::npos ? body.npos : slash - start);
    std::string why = keyError(name);
    if (!why.empty()) return fail("path \"" + std::string(text) + "\": " + why);
    path.emplace_back(name);
    if (path.size() > kMaxDepth) return fail("path \"" + std::string(text) + "\" is deeper than 32 levels");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return path;
}

std::string joinPath(const Path& path, size_t depth) {
  std::string out;
  for (size_t i = 0; i < depth && i < path.size(); ++i) {
    if (i) out += '/';
    out += path[i];
  }
  return out;
}

std::string joinPath(const Path& path) { return joinPath(path, path.size()); }

std::optional<int32_t> integerKey(std::string_view key) {
  // 11 is the length of "-2147483648", the longest key that can qualify.
  if (key.empty() || key.size() > 11) return std::nullopt;
  size_t digits = key[0] == '-' ? 1 : 0;
  if (digits == key.size()) return std::nullopt;
  if (key[digits] == '0' && (key.size() > digits + 1 || digits == 1)) return std::nullopt;  // "01", "-0"
  int32_t value = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
  // from_chars stops at the first character it cannot use, so "1a" yields 1 and is caught by end;
  // "2147483648" is out of range and caught by ec.
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return value;
}

std::strong_ordering compareKeys(std::string_view a, std::string_view b) {
  // Fast path for the common case of two plain names: a key that does not start with a digit or
  // '-' cannot be an integer.
  auto maybeInt = [](std::string_view k) { return !k.empty() && (k[0] == '-' || (k[0] >= '0' && k[0] <= '9')); };
  std::optional<int32_t> ia = maybeInt(a) ? integerKey(a) : std::nullopt;
  std::optional<int32_t> ib = maybeInt(b) ? integerKey(b) : std::nullopt;
  // integerKey() accepts one spelling per value, so equal integers mean identical keys and two
  // different keys never compare equal.
  if (ia && ib) return *ia <=> *ib;
  if (ia) return std::strong_ordering::less;
  if (ib) return std::strong_ordering::greater;
  int c = a.compare(b);  // std::string_view compares bytes as unsigned char
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::strong_ordering comparePaths(const Path& a, const Path& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto c = compareKeys(a[i], b[i]);
    if (c != 0) return c;
  }
  // All shared names match, so the shorter path comes first: "a" before "a/b".
  return a.size() <=> b.size();
}

bool isPrefix(const Path& prefix, const Path& path) {
  // The size test guards std::equal, which reads as many names from path as prefix has. Whole
  // names are compared: "a/b" is no prefix of "a/bc".
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace tarvola::db
