#pragma once
// Paths and keys of the tree, and the one fixed order in which children are enumerated.
//
// A path is a list of child names from the root: "stanza/anna/pls/bruno/cG". Every name must be a
// valid key; a path has at most kMaxDepth names. The text form accepts one leading and one trailing
// "/" ("/anna/v" is the same path as "anna/v"), never an empty name between two slashes.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::db {

// Deepest level a value may reach, counting the path's names and the value's own nesting.
inline constexpr size_t kMaxDepth = 32;

using Path = std::vector<std::string>;

// Empty when key may name a child; otherwise a short English reason for the console ("contains
// '.'"). A key is non-empty valid UTF-8 without '.', '#', '$', '[', ']', '/' or control characters
// (U+0000..U+001F, U+007F), and at most 768 bytes long.
std::string keyError(std::string_view key);
bool isValidUtf8(std::string_view text);
inline bool isValidKey(std::string_view key) { return keyError(key).empty(); }

// Parses the text form of a path. On failure returns nothing and, when error is given, stores a
// reason that names the offending part. allowEmpty accepts "" and "/" as the root (relative paths
// of an update may name the base node itself); client calls never address the root.
std::optional<Path> parsePath(std::string_view text, std::string* error = nullptr,
                              bool allowEmpty = false);
// "a/b/c"; the root is "".
std::string joinPath(const Path& path);
std::string joinPath(const Path& path, size_t depth);  // the first depth names only

// The integer a key stands for when it is the canonical decimal form of a 32-bit signed integer
// ("0", "17", "-3"; not "007", "+1", "-0" or "2147483648").
std::optional<int32_t> integerKey(std::string_view key);

// The fixed child order: keys that are 32-bit integers first, by value, then all others in byte
// order. Every enumeration of children (keys(), children(), toJson(), the wire) uses it.
std::strong_ordering compareKeys(std::string_view a, std::string_view b);
struct KeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return compareKeys(a, b) < 0; }
};

// Paths compared name by name in the key order; a path sorts before its extensions.
std::strong_ordering comparePaths(const Path& a, const Path& b);
// True when prefix is a (not necessarily proper) prefix of path.
bool isPrefix(const Path& prefix, const Path& path);

}  // namespace tarvola::db
