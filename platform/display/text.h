#pragma once
// Text fields: static labels, input fields and the rich-text chat transcript.
//
// A TextField has a box (x, y of the object plus boxWidth x boxHeight) and lays its text out
// inside it: lines broken at every "\n" (also in a single-line field: `multiline` decides only
// whether Enter types a line break), and at word boundaries when wordWrap is on; alignment left,
// centre or right inside the box; the text starts at the top (2 units of padding on every side,
// as input fields have). textWidth()/textHeight() measure the laid-out text without padding.
// Measurements come from the TextMetrics of the back-end (real font metrics with SDL, a fixed
// approximation headless), so layout code written against them works in both.
//
// Input: an editable field takes the focus when touched and then receives typed text from the
// stage. Typed characters outside `restrict` are dropped (a letter whose other case is allowed
// is converted: "a-z" turns "A" into "a"); input stops at maxChars code points (0: no limit).
// Setting text from code is never filtered. A password field shows one "*" per code point.
//
// Rich text (setRichText / appendRichText): a small markup for the chat transcript:
//   <b>…</b>  bold          <font color="#rrggbb">…</font>  colour      <br> or <br/>  line break
//   &lt; &gt; &amp; &quot; &#39;  the characters < > & " '
// Anything else that looks like a tag is shown literally. escapeMarkup() turns any user text into
// markup that shows exactly that text, so a name or message can never inject formatting.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/object.h"

namespace tarvola {

// The two typefaces of the app.
inline constexpr const char* kFontBebas = "Bebas Neue";
inline constexpr const char* kFontDejaVu = "DejaVu Sans";

struct FontSpec {
  std::string family = kFontDejaVu;
  double size = 20;  // stage units (pixel height of the em at scale 1)
  bool bold = false;
  bool operator==(const FontSpec&) const = default;
};

// Measures text in stage units. Implementations are stateless from the caller's view.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Advance width of one line of text (UTF-8, no line breaks).
  virtual double lineWidth(const FontSpec& font, std::string_view text) const = 0;
  // Distance between the baselines of two lines.
  virtual double lineHeight(const FontSpec& font) const = 0;
  // Distance from a line's top to its baseline.
  virtual double ascent(const FontSpec& font) const = 0;
};

// The fixed approximation of the headless back-end: every code point is 0.55 em wide (0.42 for
// Bebas Neue, a condensed face), bold adds 10 %, a line is 1.2 em high. Deterministic, so tests
// can compute the layout they expect.
class ApproximateTextMetrics final : public TextMetrics {
 public:
  double lineWidth(const FontSpec& font, std::string_view text) const override;
  double lineHeight(const FontSpec& font) const override;
  double ascent(const FontSpec& font) const override;
};

// One styled stretch of text; in a field's content `text` may hold "\n" line breaks, in a
// laid-out line it has none.
struct TextRun {
  std::string text;
  bool bold = false;
  std::optional<Color> color;  // nothing: the field's colour
  bool operator==(const TextRun&) const = default;
};
// A laid-out line: its runs, where it starts and how wide it is.
struct TextLine {
  std::vector<TextRun> runs;
  double x = 0;  // left edge relative to the box, after alignment
  double y = 0;  // top relative to the box
  double width = 0;
  double height = 0;
};

// Markup helpers (see the top of this file).
std::string escapeMarkup(std::string_view plain);
// Parses markup into runs, "\n" separating lines as runs of their own text; never fails.
std::vector<TextRun> parseMarkup(std::string_view markup);

// A character restriction in the usual notation: ranges "a-z", single characters, "\" to escape
// "-", "^" or "\", and "^" to switch to excluding what follows. "" means no restriction.
class CharRestriction {
 public:
  CharRestriction() = default;
  explicit CharRestriction(std::string_view pattern);
  bool allows(char32_t c) const;
  // The character to insert for c: c itself, its other case when only that is allowed, or
  // nothing (0) when neither is.
  char32_t filter(char32_t c) const;
  bool empty() const { return pattern_.empty(); }
  const std::string& pattern() const { return pattern_; }

 private:
  struct Range {
    char32_t from, to;
    bool allow;
  };
  std::string pattern_;
  std::vector<Range> ranges_;
  bool startsWithExclusion_ = false;
};

enum class TextAlign { Left, Center, Right };

class TextField : public DisplayObject {
 public:
  // The metrics must outlive the field (the back-end's textMetrics()).
  explicit TextField(const TextMetrics& metrics, std::string name = "");

  // ---- content -------------------------------------------------------------------------
  const std::string& text() const { return plain_; }  // the text without markup
  void setText(std::string_view text);                 // plain text, shown as is
  void setRichText(std::string_view markup);
  void appendRichText(std::string_view markup);
  void appendText(std::string_view text);
  // Runs of the whole content (one plain run after setText).
  const std::vector<TextRun>& runs() const { return runs_; }

  // ---- look ----------------------------------------------------------------------------
  FontSpec font() const { return font_; }
  void setFont(const FontSpec& font);
  Color color() const { return color_; }
  void setColor(Color c);
  TextAlign align() const { return align_; }
  void setAlign(TextAlign a);
  bool multiline() const { return multiline_; }
  void setMultiline(bool on);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);
  bool displayAsPassword() const { return password_; }
  void setDisplayAsPassword(bool on);
  // The box the text lays out in (not the scale).
  double boxWidth() const { return boxWidth_; }
  double boxHeight() const { return boxHeight_; }
  void setBoxSize(double width, double height);
  void setBoxWidth(double w) { setBoxSize(w, boxHeight_); }
  void setBoxHeight(double h) { setBoxSize(boxWidth_, h); }

  // ---- measurement ---------------------------------------------------------------------
  double textWidth() const;   // widest laid-out line
  double textHeight() const;  // sum of the line heights (0 for an empty text)
  int numLines() const;
  const std::vector<TextLine>& lines() const;  // laid out on demand, cached
  static constexpr double kPadding = 2;

  // Vertical scrolling by whole lines (1-based, as text fields count them).
  int scrollV() const { return scrollV_; }
  void setScrollV(int line);   // clamped to 1..maxScrollV()
  int maxScrollV() const;      // first line that shows when the last line is at the bottom
  void scrollToEnd() { setScrollV(maxScrollV()); }

  // ---- input ---------------------------------------------------------------------------
  bool editable = false;       // takes focus and typed text
  int maxChars = 0;            // 0: unlimited
  void setRestrict(std::string_view pattern) { restrict_ = CharRestriction(pattern); }
  const CharRestriction& restriction() const { return restrict_; }
  // Inserts typed UTF-8 at the end as a user would (restricted, limited); returns true when the
  // text changed. Invalid UTF-8 is dropped.
  bool typeText(std::string_view utf8);
  // Deletes the last code point as Backspace does; returns true when the text changed.
  bool backspace();
  // Runs after the user changed the text by typing (not after setText).
  std::function<void(TextField&)> onChange;
  // Runs when Enter is pressed while the field has the focus.
  std::function<void(TextField&)> onEnter;

  Rect contentBounds() const override { return {0, 0, boxWidth_, boxHeight_}; }
  const TextMetrics& metrics() const { return metrics_; }

 private:
  void relayout() const;
  void changed();

  const TextMetrics& metrics_;
  std::string plain_;
  std::vector<TextRun> runs_;
  FontSpec font_;
  Color color_ = Color::rgb(0x000000);
  TextAlign align_ = TextAlign::Left;
  bool multiline_ = false;
  bool wordWrap_ = false;
  bool password_ = false;
  double boxWidth_ = 100, boxHeight_ = 30;
  int scrollV_ = 1;
  CharRestriction restrict_;
  mutable bool layoutValid_ = false;
  mutable std::vector<TextLine> lines_;
};

}  // namespace tarvola
