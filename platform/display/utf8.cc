/*
 * Converts between UTF-8 bytes and code points. The reading functions walk a string with
 * decodeOne() and advance by the length it returns. On a 0 each recovers in its own way: decode()
 * emits U+FFFD, toUpper() copies the byte and valid() gives up.
 */
#include "platform/display/utf8.h"

namespace tarvola::utf8 {

namespace {
// Decodes one code point at s[i]; returns its length, 0 when the bytes are invalid.
size_t decodeOne(std::string_view s, size_t i, char32_t& out) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t c;
  if (b < 0x80) {
    out = b;
    return 1;
  } else if ((b & 0xe0) == 0xc0) {
    len = 2;
    c = b & 0x1f;
  } else if ((b & 0xf0) == 0xe0) {
    len = 3;
    c = b & 0x0f;
  } else if ((b & 0xf8) == 0xf0) {
    len = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  // Rejects a sequence cut off by the end of the string before its missing bytes are read.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xc0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3f);
  }
  // Smallest code point allowed for each length, indexed by len. It refuses overlong forms: C0 80
  // decodes to 0, below 0x80.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  out = c;
  return len;
}
}  // namespace

std::u32string decode(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    size_t n = decodeOne(s, i, c);
    if (n == 0) {
      out.push_back(0xfffd);
      // Skips one byte only, so valid text after a broken sequence is kept: E2 82 41 gives two
      // U+FFFD and then A.
      ++i;
    } else {
      out.push_back(c);
      i += n;
    }
  }
  return out;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    // For example, U+00E8 becomes C3 A8.
    out.push_back(char(0xc0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(char(0xe0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(char(0x80 | (c & 0x3f)));
  } else {
    out.push_back(char(0xf0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(char(0x80 | (c & 0x3f)));
  }
}

std::string encode(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append(out, c);
  return out;
}

size_t countCodePoints(std::string_view s) { return decode(s).size(); }

size_t lastCodePointLength(std::string_view s) {
  if (s.empty()) return 0;
  size_t i = s.size() - 1;
  size_t steps = 0;
  // Three steps back suffice, as the longest sequence has four bytes.
  while (i > 0 && steps < 3 && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) {
    --i;
    ++steps;
  }
  char32_t c;
  size_t n = decodeOne(s, i, c);
  // The length check catches a stray continuation byte after a complete character, as in 61 80.
  if (n == 0 || i + n != s.size()) return 1;  // invalid tail: drop one byte
  return n;
}

std::string toUpper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    size_t n = decodeOne(s, i, c);
    if (n == 0) {
      out.push_back(s[i]);
      ++i;
      continue;
    }
    // In both ranges the capital lies 0x20 lower, so U+00E8 becomes U+00C8. U+00FF is left out
    // because its capital is outside Latin-1.
    if (c >= U'a' && c <= U'z') c -= 0x20;
    else if (c >= 0xe0 && c <= 0xfe && c != 0xf7) c -= 0x20;  // à..þ except ÷
    append(out, c);
    i += n;
  }
  return out;
}

bool valid(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    size_t n = decodeOne(s, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace tarvola::utf8
