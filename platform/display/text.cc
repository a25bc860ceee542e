/*
 * Turns plain text or small markup into styled runs, breaks the runs into positioned lines, and
 * edits the text as a user types. The content setters fill runs_ and plain_ together, then
 * changed() drops the cached layout, brings the scroll position back into range and reports the
 * change. Measuring and scrolling go through lines(), which calls relayout() when the cache is
 * stale. Typed input is checked for valid UTF-8, filtered by the CharRestriction and stored with
 * setText() before onChange runs, so a handler sees the new text.
 */
#include "platform/display/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/display/utf8.h"

namespace tarvola {

// ---- metrics ------------------------------------------------------------------------------

namespace {
bool isBebas(const FontSpec& f) { return f.family == kFontBebas; }
}  // namespace

// Counts code points, not bytes, so "à" is as wide as "a". Four characters of DejaVu Sans at size
// 20 give 4 * 0.55 * 20 = 44, or 48.4 in bold.
double ApproximateTextMetrics::lineWidth(const FontSpec& font, std::string_view text) const {
  double em = isBebas(font) ? 0.42 : 0.55;
  if (font.bold) em *= 1.1;
  return double(utf8::countCodePoints(text)) * em * font.size;
}
double ApproximateTextMetrics::lineHeight(const FontSpec& font) const { return 1.2 * font.size; }
double ApproximateTextMetrics::ascent(const FontSpec& font) const { return 0.95 * font.size; }

// ---- markup -------------------------------------------------------------------------------

std::string escapeMarkup(std::string_view plain) {
  std::string out;
  out.reserve(plain.size());
  // One pass over the input keeps the inserted entities from being escaped again: "<" becomes
  // "&lt;", not "&amp;lt;".
  for (char c : plain) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

std::string lower(std::string_view s) {
  std::string r(s);
  // std::tolower is undefined for negative values, which a plain char can hold for UTF-8 bytes,
  // hence the cast. The length stays the same, so offsets in the result also fit the original.
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Parses the colour attribute of a <font> tag body such as ` color="#ff0000"`.
std::optional<Color> fontColor(std::string_view attrs) {
  std::string a = lower(attrs);
  size_t p = a.find("color");
  if (p == std::string::npos) return std::nullopt;
  p = a.find('#', p);
  // The "#" at p and six digits must fit, so the last index read is p + 6. A missing or malformed
  // colour gives nothing, and the tag then inherits.
  if (p == std::string::npos || p + 7 > a.size()) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = p + 1; i < p + 7; ++i) {
    char c = a[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    // Shifts the value by one hex digit per step, so "#00ff00" ends as 0x00ff00.
    v = v * 16 + uint32_t(d);
  }
  return Color::rgb(v);
}

// Holds the style in force while parseMarkup() walks the text: tag() changes it and emit() stamps
// it on the next stretch. Bold is a depth, so nested <b> tags each need their own closing tag.
struct MarkupParser {
  std::vector<TextRun> runs;
  int boldDepth = 0;
  std::vector<std::optional<Color>> colors;  // <font> stack; an entry without colour inherits

  std::optional<Color> currentColor() const {
    // Searches from the innermost <font> outwards and skips entries without a colour.
    for (auto it = colors.rbegin(); it != colors.rend(); ++it)
      if (*it) return *it;
    return std::nullopt;
  }
  void emit(std::string_view text) {
    if (text.empty()) return;
    bool bold = boldDepth > 0;
    auto color = currentColor();
    // Text in the same style as the last run joins it, so neighbouring runs differ in style.
    // "a<br>b" therefore gives one run, "a\nb".
    if (!runs.empty() && runs.back().bold == bold && runs.back().color == color) {
      runs.back().text += text;
    } else {
      runs.push_back({std::string(text), bold, color});
    }
  }
  // Returns true when the tag was understood (and consumed).
  bool tag(std::string_view body) {
    std::string t = lower(body);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t == "b") { ++boldDepth; return true; }
    // Stops at zero, so a stray </b> cannot cancel a later <b>.
    if (t == "/b") { boldDepth = std::max(0, boldDepth - 1); return true; }
    if (t == "br" || t == "br/") { emit("\n"); return true; }
    if (t == "/font") { if (!colors.empty()) colors.pop_back(); return true; }
    // The name must end after "font" or be followed by a blank; "<fontx>" stays literal.
    if (t.rfind("font", 0) == 0 && (t.size() == 4 || t[4] == ' ')) {
      // Pushes an entry even when no colour was found, so that the matching </font> pops this one
      // and not an outer colour.
      colors.push_back(fontColor(body.substr(4)));
      return true;
    }
    return false;
  }
  // Returns the length of an entity at s (starting with '&') and its text, 0 when none.
  static size_t entity(std::string_view s, std::string& out) {
    static const std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"},
        {"&apos;", "'"}};
    for (auto& [name, value] : kEntities) {
      // The comparison is case-sensitive and needs the semicolon: "&LT;" and "&lt" are not
      // entities.
      if (s.substr(0, name.size()) == name) {
        out = value;
        return name.size();
      }
    }
    return 0;
  }
};

}  // namespace

std::vector<TextRun> parseMarkup(std::string_view m) {
  MarkupParser p;
  std::string pending;
  auto flush = [&] {
    p.emit(pending);
    pending.clear();
  };
  for (size_t i = 0; i < m.size();) {
    char c = m[i];
    if (c == '<') {
      size_t close = m.find('>', i + 1);
      size_t nextOpen = m.find('<', i + 1);
      // A ">" closes this "<" only if no other "<" comes first. In "1 < 2 <b>x" the first "<"
      // stays literal and <b> still works.
      if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen)) {
        // Text collected so far belongs to the style before the tag, so it must be emitted before
        // tag() changes that style. If the tag turns out to be unknown, emit() joins the pieces
        // again.
        flush();
        if (p.tag(m.substr(i + 1, close - i - 1))) {
          i = close + 1;
          continue;
        }
      }
      pending.push_back(c);  // not a tag we know: literal
      ++i;
    } else if (c == '&') {
      std::string value;
      size_t n = MarkupParser::entity(m.substr(i), value);
      if (n) {
        // The decoded character is not scanned again, so "&amp;lt;" shows as "&lt;" and
        // "&lt;b&gt;" never becomes a tag.
        pending += value;
        i += n;
      } else {
        pending.push_back(c);
        ++i;
      }
    } else {
      pending.push_back(c);
      ++i;
    }
  }
  flush();
  return p.runs;
}

// ---- restriction --------------------------------------------------------------------------

CharRestriction::CharRestriction(std::string_view pattern) : pattern_(pattern) {
  std::u32string p = utf8::decode(pattern);
  bool allow = true;
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    if (c == U'^') {
      // Only a "^" ahead of the first range makes unlisted characters allowed: "^0-9" accepts
      // letters, while "a-z^x" still rejects digits.
      if (ranges_.empty()) startsWithExclusion_ = true;
      allow = !allow;
      continue;
    }
    if (c == U'\\' && i + 1 < p.size()) c = p[++i];
    char32_t to = c;
    // A "-" makes a range only with a character on both sides. In "a-" it is a literal, and "\-a"
    // gives the two single characters "-" and "a".
    if (i + 2 < p.size() && p[i + 1] == U'-') {
      to = p[i + 2];
      if (to == U'\\' && i + 3 < p.size()) {
        to = p[i + 3];
        ++i;
      }
      i += 2;
    }
    // Reversed bounds work too: "z-a" equals "a-z".
    if (to < c) std::swap(c, to);
    ranges_.push_back({c, to, allow});
  }
}

bool CharRestriction::allows(char32_t c) const {
  if (pattern_.empty()) return true;
  // Later ranges override earlier ones; a pattern that starts by excluding allows the rest.
  bool allowed = startsWithExclusion_;
  // Does not stop at the first match, because the last matching range decides. With "a-z^x", "x"
  // matches both ranges and ends up refused.
  for (const Range& r : ranges_)
    if (c >= r.from && c <= r.to) allowed = r.allow;
  return allowed;
}

char32_t CharRestriction::filter(char32_t c) const {
  if (allows(c)) return c;
  char32_t other = c;
  // Case is swapped for ASCII only, which also keeps the argument within the range std::isupper
  // accepts. With "A-Z", "b" becomes "B" and "1" gives 0.
  if (c < 128 && std::isupper(int(c))) other = char32_t(std::tolower(int(c)));
  else if (c < 128 && std::islower(int(c))) other = char32_t(std::toupper(int(c)));
  if (other != c && allows(other)) return other;
  return 0;
}

// ---- text field ---------------------------------------------------------------------------

TextField::TextField(const TextMetrics& metrics, std::string name)
    : DisplayObject(std::move(name)), metrics_(metrics) {}

// The flag must be cleared before maxScrollV() is called, since that reads lines() and would
// otherwise clamp against the old layout. As a result the new layout is computed right here.
void TextField::changed() {
  layoutValid_ = false;
  scrollV_ = std::clamp(scrollV_, 1, std::max(1, maxScrollV()));
  contentChanged();
}

namespace {
std::string plainOf(const std::vector<TextRun>& runs) {
  std::string s;
  for (auto& r : runs) s += r.text;
  return s;
}
}  // namespace

void TextField::setText(std::string_view text) {
  runs_.clear();
  // An empty text leaves no run at all, not one empty run.
  if (!text.empty()) runs_.push_back({std::string(text), false, std::nullopt});
  plain_ = std::string(text);
  changed();
}

void TextField::setRichText(std::string_view markup) {
  runs_ = parseMarkup(markup);
  plain_ = plainOf(runs_);
  changed();
}

void TextField::appendRichText(std::string_view markup) {
  // Each call parses with a fresh style, so a <b> left open in one append does not reach the next.
  // Runs that match the style of the last stored run are merged into it.
  for (auto& r : parseMarkup(markup)) {
    if (!runs_.empty() && runs_.back().bold == r.bold && runs_.back().color == r.color)
      runs_.back().text += r.text;
    else
      runs_.push_back(std::move(r));
  }
  plain_ = plainOf(runs_);
  changed();
}

// Escaping and parsing cancel out, so the text arrives unchanged in the field's own style.
void TextField::appendText(std::string_view text) { appendRichText(escapeMarkup(text)); }

void TextField::setFont(const FontSpec& f) { font_ = f; changed(); }
// Colour does not affect measurements and runs without one store nothing, so the layout stays
// valid.
void TextField::setColor(Color c) { color_ = c; contentChanged(); }
void TextField::setAlign(TextAlign a) { align_ = a; changed(); }
void TextField::setMultiline(bool on) { multiline_ = on; changed(); }
void TextField::setWordWrap(bool on) { wordWrap_ = on; changed(); }
void TextField::setDisplayAsPassword(bool on) { password_ = on; changed(); }
void TextField::setBoxSize(double w, double h) {
  // NaN and infinity become 0, as do negative sizes.
  boxWidth_ = std::isfinite(w) ? std::max(w, 0.0) : 0.0;
  boxHeight_ = std::isfinite(h) ? std::max(h, 0.0) : 0.0;
  changed();
}

namespace {

struct Token {
  std::string text;
  bool bold;
  std::optional<Color> color;
  bool space;
};

}  // namespace

// Rebuilds lines_ in three steps: mask a copy of the runs, split it into paragraphs of word and
// blank tokens, then wrap and align each paragraph. It is const because it writes only the mutable
// cache.
void TextField::relayout() const {
  lines_.clear();
  layoutValid_ = true;
  // Content as styled runs, password masking applied.
  std::vector<TextRun> content = runs_;
  if (password_) {
    for (auto& r : content) {
      std::string masked;
      // Line breaks survive masking, so a password has the same paragraphs as its text. runs_ and
      // plain_ keep the real characters.
      for (char32_t c : utf8::decode(r.text)) masked += (c == U'\n') ? '\n' : '*';
      r.text = masked;
    }
  }
  auto fontOf = [&](bool bold) {
    FontSpec f = font_;
    // A run can add bold to the field's font but cannot take it away.
    f.bold = f.bold || bold;
    return f;
  };
  double avail = std::max(0.0, boxWidth_ - 2 * kPadding);
  // Every line gets the height of the field's own font, whatever its runs contain.
  double baseHeight = metrics_.lineHeight(font_);

  // Split into paragraphs of tokens.
  std::vector<std::vector<Token>> paragraphs(1);
  for (auto& r : content) {
    std::u32string cps = utf8::decode(r.text);
    std::u32string cur;
    bool curSpace = false;
    auto push = [&] {
      if (cur.empty()) return;
      paragraphs.back().push_back({utf8::encode(cur), r.bold, r.color, curSpace});
      cur.clear();
    };
    for (char32_t c : cps) {
      if (c == U'\n') {
        push();
        paragraphs.emplace_back();
        continue;
      }
      bool sp = (c == U' ' || c == U'\t');
      // A token ends where blanks and other characters meet, so "aa  b" gives "aa", two blanks and
      // "b".
      if (!cur.empty() && sp != curSpace) push();
      curSpace = sp;
      cur.push_back(c == U'\t' ? U' ' : c);
    }
    push();
  }

  double y = kPadding;
  for (auto& para : paragraphs) {
    std::vector<std::vector<Token>> paraLines(1);
    double lineW = 0;
    for (size_t ti = 0; ti < para.size(); ++ti) {
      Token tok = para[ti];
      double w = metrics_.lineWidth(fontOf(tok.bold), tok.text);
      // A box with no inner width turns wrapping off. The check for an empty line keeps a wide
      // first token from leaving a blank line above it.
      if (wordWrap_ && avail > 0 && lineW + w > avail && !paraLines.back().empty()) {
        if (tok.space) continue;  // a break swallows the blank
        paraLines.emplace_back();
        lineW = 0;
      }
      if (wordWrap_ && avail > 0 && w > avail && !tok.space) {
        // A word wider than the box: break it between code points.
        std::u32string cps = utf8::decode(tok.text);
        std::u32string part;
        // Grows the piece until one more code point would overflow. With 100 units of room and 11
        // per character, a 16-letter word splits into 9 and 7. A piece takes at least one code
        // point, so even a very narrow box makes progress.
        for (char32_t c : cps) {
          std::u32string next = part + c;
          if (!part.empty() &&
              lineW + metrics_.lineWidth(fontOf(tok.bold), utf8::encode(next)) > avail) {
            paraLines.back().push_back({utf8::encode(part), tok.bold, tok.color, false});
            paraLines.emplace_back();
            lineW = 0;
            part.clear();
            next = std::u32string(1, c);
          }
          part = next;
        }
        // The last piece goes on as an ordinary token with its new width, so following words can
        // share its line.
        tok.text = utf8::encode(part);
        w = metrics_.lineWidth(fontOf(tok.bold), tok.text);
      }
      paraLines.back().push_back(tok);
      lineW += w;
    }
    for (auto& toks : paraLines) {
      // Trailing blanks of a wrapped line do not count for alignment.
      while (wordWrap_ && paraLines.size() > 1 && !toks.empty() && toks.back().space) toks.pop_back();
      TextLine line;
      line.height = baseHeight;
      for (auto& t : toks) {
        // Measured again from the tokens that remain, because trailing blanks may have been
        // removed.
        line.width += metrics_.lineWidth(fontOf(t.bold), t.text);
        if (!line.runs.empty() && line.runs.back().bold == t.bold && line.runs.back().color == t.color)
          line.runs.back().text += t.text;
        else
          line.runs.push_back({t.text, t.bold, t.color});
      }
      line.y = y;
      double free = avail - line.width;
      line.x = kPadding + (align_ == TextAlign::Center ? free / 2 : align_ == TextAlign::Right ? free : 0);
      // A line too wide for the box starts at the left padding; centring would otherwise push its
      // beginning out of the box.
      if (align_ != TextAlign::Left && free < 0) line.x = kPadding;
      y += line.height;
      lines_.push_back(std::move(line));
    }
  }
  // An empty text has no lines at all.
  if (plain_.empty()) lines_.clear();
}

const std::vector<TextLine>& TextField::lines() const {
  if (!layoutValid_) relayout();
  return lines_;
}

double TextField::textWidth() const {
  double w = 0;
  for (auto& l : lines()) w = std::max(w, l.width);
  return w;
}

double TextField::textHeight() const {
  double h = 0;
  for (auto& l : lines()) h += l.height;
  return h;
}

int TextField::numLines() const { return static_cast<int>(lines().size()); }

// Starts with the last line and adds lines above it while they fit. Six lines of 12 in 36 units of
// room reach 12, 24 and 36, so the result is 4. The last line counts even if the box is too low
// for it, and the small tolerance absorbs rounding in the sum.
int TextField::maxScrollV() const {
  const auto& ls = lines();
  if (ls.empty()) return 1;
  double room = boxHeight_ - 2 * kPadding;
  int first = static_cast<int>(ls.size());
  double used = ls.back().height;
  while (first > 1 && used + ls[first - 2].height <= room + 1e-9) {
    used += ls[first - 2].height;
    --first;
  }
  return first;
}

void TextField::setScrollV(int line) {
  int v = std::clamp(line, 1, std::max(1, maxScrollV()));
  if (v == scrollV_) return;
  scrollV_ = v;
  contentChanged();
}

bool TextField::typeText(std::string_view s) {
  std::string valid;
  for (size_t i = 0; i < s.size();) {
    // Drop invalid bytes one at a time.
    size_t n = 1;
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the expected length. In the bytes ff c3 28, ff fails and is skipped, c3
    // fails because 28 cannot continue it, and 28 is kept as "(".
    if (b >= 0xf0) n = 4; else if (b >= 0xe0) n = 3; else if (b >= 0xc0) n = 2;
    std::string_view cp = s.substr(i, n);
    if (utf8::valid(cp)) valid += cp;
    i += utf8::valid(cp) ? n : 1;
  }
  std::u32string cur = utf8::decode(plain_);
  bool changedAny = false;
  for (char32_t c : utf8::decode(valid)) {
    if (c == U'\r') continue;
    if (c == U'\n' && !multiline_) continue;
    if (c < 0x20 && c != U'\n') continue;
    // Existing text counts towards the limit, in code points: with a limit of 3, typing "àbcd"
    // into an empty field keeps "àbc".
    if (maxChars > 0 && static_cast<int>(cur.size()) >= maxChars) break;
    char32_t f = restrict_.filter(c);
    // In a multiline field a line break gets through whatever the restriction says.
    if (c == U'\n') f = c;
    if (f == 0) continue;
    cur.push_back(f);
    changedAny = true;
  }
  if (!changedAny) return false;
  // Stores the result as one plain run, so styles set by earlier markup do not survive typing.
  setText(utf8::encode(cur));
  if (onChange) {
    // Calls a copy, so a handler may assign a new onChange without destroying the function that is
    // running.
    auto fn = onChange;
    fn(*this);
  }
  return true;
}

bool TextField::backspace() {
  if (plain_.empty()) return false;
  std::string s = plain_;
  // Removes a whole code point, so a two-byte "à" goes in one step and the text stays valid UTF-8.
  s.erase(s.size() - utf8::lastCodePointLength(s));
  setText(s);
  if (onChange) {
    auto fn = onChange;
    fn(*this);
  }
  return true;
}

}  // namespace tarvola
