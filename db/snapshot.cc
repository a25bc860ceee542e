/*
 * Reads values out of an immutable node and converts leaves to text, integers or doubles without
 * ever failing: what cannot be converted reads as "" or 0. Navigation goes through parsePath() and
 * nodeAt() and returns new handles on the same tree. The numeric readers share two helpers:
 * stringNumber() parses text and truncateDouble() brings a double into the int64_t range. Every
 * reader handles a null node first, since that is how an absent value is held.
 */
#include "db/snapshot.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace tarvola::db {

Snapshot Snapshot::fromJson(const nlohmann::json& value, std::string key) {
  NodePtr node;
  // The reason for a refusal is dropped; the caller sees an absent snapshot that still carries its
  // key.
  if (!nodeFromJson(value, kMaxDepth, &node, nullptr)) return Snapshot(std::move(key), nullptr);
  return Snapshot(std::move(key), std::move(node));
}

Snapshot Snapshot::child(std::string_view relPath) const {
  std::optional<Path> path = parsePath(relPath);
  // An invalid path gives a snapshot with an empty key, while a valid path that leads nowhere
  // keeps its last name as key. An empty path is refused too, so back() has a name to return.
  if (!path) return {};
  return Snapshot(path->back(), nodeAt(node_, *path));
}

size_t Snapshot::numChildren() const { return node_ ? node_->children().size() : 0; }

std::vector<std::string> Snapshot::keys() const {
  std::vector<std::string> out;
  if (!node_) return out;
  out.reserve(node_->children().size());
  for (const auto& e : node_->children()) out.push_back(e.key);
  return out;
}

std::vector<Snapshot> Snapshot::children() const {
  std::vector<Snapshot> out;
  if (!node_) return out;
  out.reserve(node_->children().size());
  for (const auto& e : node_->children()) out.emplace_back(e.key, e.node);
  return out;
}

bool Snapshot::isString() const { return node_ && node_->type() == Node::Type::String; }
bool Snapshot::isNumber() const { return node_ && node_->isNumber(); }
bool Snapshot::isRecord() const { return node_ && node_->isRecord(); }

namespace {

// The bounds lie just inside the int64_t range (2^63 is about 9.223e18), so a cast after this test
// cannot overflow. NaN fails both comparisons.
bool fitsInt64(double d) { return d >= -9.2e18 && d <= 9.2e18; }

std::string doubleText(double d) {
  if (std::trunc(d) == d && fitsInt64(d)) return std::to_string(static_cast<int64_t>(d));
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);  // shortest form that reads back
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

int64_t truncateDouble(double d) {
  if (!std::isfinite(d)) return 0;
  // Casting a double outside the range is undefined behaviour, so such values are clamped first:
  // 1e20 gives the int64_t maximum.
  if (!fitsInt64(d)) return d < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(d);
}

// The number a string holds in full (white space around it allowed), or nothing.
std::optional<double> stringNumber(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::nullopt;
  size_t e = s.find_last_not_of(" \t\r\n") + 1;
  std::string_view body(s.data() + b, e - b);
  // from_chars does not accept a leading '+', so it is skipped by hand.
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
  // The whole body must be used up, which refuses "12abc". from_chars also reads "inf" and "nan";
  // isfinite turns those away.
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

std::string Snapshot::str() const {
  if (!node_) return {};
  switch (node_->type()) {
    case Node::Type::String: return std::string(node_->stringValue());
    case Node::Type::Int: return std::to_string(node_->intValue());
    case Node::Type::Double: return doubleText(node_->doubleValue());
    case Node::Type::Bool: return node_->boolValue() ? "true" : "false";
    case Node::Type::Record: return {};
  }
  return {};
}

int64_t Snapshot::asInt() const {
  if (!node_) return 0;
  switch (node_->type()) {
    case Node::Type::Int: return node_->intValue();
    case Node::Type::Double: return truncateDouble(node_->doubleValue());
    case Node::Type::Bool: return node_->boolValue() ? 1 : 0;
    case Node::Type::String: {
      const std::string s(node_->stringValue());
      // Integers exactly (no rounding through double), other numbers truncated.
      size_t b = s.find_first_not_of(" \t\r\n");
      if (b != std::string::npos) {
        size_t e = s.find_last_not_of(" \t\r\n") + 1;
        int64_t v = 0;
        const char* first = s.data() + b + (s[b] == '+' ? 1 : 0);
        auto [end, ec] = std::from_chars(first, s.data() + e, v);
        // "9007199254740993" returns here exactly, where a double would round it to ...992. "2.9"
        // stops at the point with end short of the text and falls through to the double below,
        // which gives 2.
        if (ec == std::errc() && end == s.data() + e) return v;
      }
      std::optional<double> d = stringNumber(s);
      return d ? truncateDouble(*d) : 0;
    }
    case Node::Type::Record: return 0;
  }
  return 0;
}

double Snapshot::asDouble() const {
  if (!node_) return 0;
  switch (node_->type()) {
    case Node::Type::Int: return static_cast<double>(node_->intValue());
    case Node::Type::Double: return node_->doubleValue();
    case Node::Type::Bool: return node_->boolValue() ? 1 : 0;
    case Node::Type::String: return stringNumber(std::string(node_->stringValue())).value_or(0);
    case Node::Type::Record: return 0;
  }
  return 0;
}

nlohmann::json Snapshot::toJson() const { return nodeToJson(node_); }

}  // namespace tarvola::db
