// Text fields: character restriction, markup and its escaping, layout and scrolling.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/display/utf8.h"

namespace tarvola {
namespace {

TEST(CharRestriction, Patterns) {
  struct Case {
    const char* pattern;
    const char* typed;
    const char* kept;
  } cases[] = {
      {"", "Any thing!", "Any thing!"},
      {"a-z 0-9", "Ciao Mondo 42!", "ciao mondo 42"},  // upper case turned to the allowed case
      {"A-Z", "abc1", "ABC"},
      {"0-9", "12ab34", "1234"},
      {"^0-9", "a1b2", "ab"},
      {"a-z^x", "xyz", "yz"},
      {"\\-a", "-a-b", "-a-"},
      {"à-ù", "èa", "è"},
  };
  ApproximateTextMetrics metrics;
  for (auto& c : cases) {
    TextField field(metrics);
    field.setRestrict(c.pattern);
    field.typeText(c.typed);
    EXPECT_EQ(field.text(), c.kept) << "pattern '" << c.pattern << "'";
  }
}

TEST(TextInput, LimitsPasswordsAndBadBytes) {
  ApproximateTextMetrics metrics;
  TextField field(metrics);
  field.maxChars = 3;
  EXPECT_TRUE(field.typeText("àbcd"));
  EXPECT_EQ(field.text(), "àbc");
  EXPECT_FALSE(field.typeText("e"));
  EXPECT_TRUE(field.backspace());
  EXPECT_TRUE(field.backspace());
  EXPECT_TRUE(field.backspace());  // a two-byte code point goes in one step
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(field.backspace());
  field.maxChars = 0;
  field.typeText("a\xff\xc3(b");  // invalid bytes are dropped
  EXPECT_EQ(field.text(), "a(b");
  field.typeText("\n");  // single line: Enter types nothing
  EXPECT_EQ(field.text(), "a(b");
  field.setDisplayAsPassword(true);
  ASSERT_EQ(field.lines().size(), 1u);
  EXPECT_EQ(field.lines()[0].runs[0].text, "***");
  EXPECT_EQ(field.text(), "a(b");
  field.setText("SET BY CODE!");  // code is never restricted
  EXPECT_EQ(field.text(), "SET BY CODE!");
}

TEST(Utf8, UpperCaseOfItalianTexts) {
  EXPECT_EQ(utf8::toUpper("La partita è stata chiusa"), "LA PARTITA È STATA CHIUSA");
  EXPECT_EQ(utf8::toUpper("più però ÷ 1x"), "PIÙ PERÒ ÷ 1X");
  EXPECT_EQ(utf8::toUpper("a\xff" "b"), "A\xff" "B");
}

TEST(Markup, EscapedUserTextShowsLiterally) {
  const std::string nasty = "<b>x</b> & <font color=\"#ff0000\">y</font> &lt; ' \"";
  auto runs = parseMarkup("<b>" + escapeMarkup("anna<") + "</b>:  " + escapeMarkup(nasty) + "<br>");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (TextRun{"anna<", true, std::nullopt}));
  EXPECT_EQ(runs[1].text, ":  " + nasty + "\n");
  EXPECT_FALSE(runs[1].bold);
}

TEST(Markup, Subset) {
  auto runs = parseMarkup("a<B>b<font color=\"#00FF00\">c</font></b><br/>d <i>e</i> 1 < 2 &amp; &nope;");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0], (TextRun{"a", false, std::nullopt}));
  EXPECT_EQ(runs[1], (TextRun{"b", true, std::nullopt}));
  EXPECT_EQ(runs[2], (TextRun{"c", true, Color::rgb(0x00ff00)}));
  // Unknown tags and stray characters stay as text.
  EXPECT_EQ(runs[3], (TextRun{"\nd <i>e</i> 1 < 2 & &nope;", false, std::nullopt}));
  // Unbalanced closing tags and a tag without its end never fail.
  EXPECT_EQ(parseMarkup("</b></font>x<b").back().text, "x<b");
}

TEST(TextLayout, MeasuresWrapsAndAligns) {
  ApproximateTextMetrics metrics;  // DejaVu: 0.55 em per character, lines 1.2 em
  TextField field(metrics);
  field.setFont({kFontDejaVu, 20, false});
  field.setBoxSize(4 + 11 * 10, 100);  // room for ten characters
  field.setText("aaaa bbbb cccc");
  EXPECT_EQ(field.numLines(), 1);  // no wrap unless asked
  EXPECT_DOUBLE_EQ(field.textWidth(), 14 * 11);
  field.setWordWrap(true);
  EXPECT_EQ(field.numLines(), 2);
  EXPECT_DOUBLE_EQ(field.textHeight(), 2 * 24);
  EXPECT_EQ(field.lines()[1].runs[0].text, "cccc");
  field.setAlign(TextAlign::Center);
  EXPECT_DOUBLE_EQ(field.lines()[1].x, 2 + (110 - 44) / 2.0);
  field.setText("abcdefghijklmnop");  // one long word breaks between characters
  EXPECT_EQ(field.numLines(), 2);
  field.setText("one\ntwo");
  EXPECT_EQ(field.numLines(), 2);
  field.setText("");
  EXPECT_EQ(field.numLines(), 0);
  EXPECT_DOUBLE_EQ(field.textHeight(), 0);
}

TEST(TextLayout, TranscriptScrollsToItsLastLine) {
  ApproximateTextMetrics metrics;
  TextField chat(metrics);
  chat.setFont({kFontBebas, 10, false});  // 12 units a line
  chat.setBoxSize(300, 4 + 36);           // three lines show
  chat.setMultiline(true);
  for (int i = 0; i < 5; ++i) chat.appendRichText("<b>IO:</b>  " + escapeMarkup("riga") + "<br>");
  // Five lines of text and the empty line after the last break.
  EXPECT_EQ(chat.numLines(), 6);
  EXPECT_EQ(chat.maxScrollV(), 4);
  chat.scrollToEnd();
  EXPECT_EQ(chat.scrollV(), 4);
  chat.setScrollV(-5);
  EXPECT_EQ(chat.scrollV(), 1);
}

}  // namespace
}  // namespace tarvola
