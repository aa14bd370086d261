// The split rule of a monitor's "mode1" value.
#include <gtest/gtest.h>

#include "app/tmemo.h"
#include "platform/comma_text.h"
#include "tests/support/case_name.h"

namespace {

// One table row: the name printed on failure, the stored text, and the items splitCommaText must
// return, in order.
struct SplitCase {
    const char* name;
    QString text;
    QStringList items;
};

class CommaText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommaText, SplitsIntoItems) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitCommaText(c.text), c.items) << c.name;
}

// Blanks, tabs and line breaks separate items just as commas do, and a comma right after such a
// separator adds no extra item. A trailing comma adds nothing, yet "a,,b" holds an empty item.
// Quotes group text that contains commas and blanks, and a doubled quote inside them stands for
// one quote. A NUL ends the text early.
const SplitCase kSplitCases[] = {
    {"plain", "30-64,60-85,+,+", {"30-64", "60-85", "+", "+"}},
    {"blank after comma", "30-64, 60-85,+,+", {"30-64", "60-85", "+", "+"}},
    {"blank before comma", "30-64 ,60-85", {"30-64", "60-85"}},
    {"leading blanks and controls", " \t\r\n30-64,60-85", {"30-64", "60-85"}},
    {"trailing blanks", "30-64,60-85  ", {"30-64", "60-85"}},
    {"blank inside splits", "30 -64,60-85", {"30", "-64", "60-85"}},
    {"tab and line break separate", "a\tb\r\nc", {"a", "b", "c"}},
    {"empty value", "", {}},
    {"blanks only", "   ", {}},
    {"two commas give an empty item", "a,,b", {"a", "", "b"}},
    {"leading comma", ",a", {"", "a"}},
    {"trailing comma adds none", "a,", {"a"}},
    {"blank between commas", "a, ,b", {"a", "", "b"}},
    {"comma blank at end", "a, ,", {"a", ""}},
    {"lone comma", ",", {""}},
    {"quoted with comma and blank", "\"30-64, x\",60-85", {"30-64, x", "60-85"}},
    {"doubled quote inside quotes", "\"a\"\"b\",c", {"a\"b", "c"}},
    {"empty quoted item", "\"\",x", {"", "x"}},
    {"quote closes, text follows", "\"ab\"cd,e", {"ab", "cd", "e"}},
    {"unclosed quote runs to the end", "\"ab,cd", {"ab,cd"}},
    {"quote inside an item is kept", "a\"b,c", {"a\"b", "c"}},
    {"NUL ends the text", QString("a,b") + QChar(0) + ",c", {"a", "b"}},
    {"non-ASCII is item text",
     QString::fromUtf8("30\u00A0-64,\u00D7"),
     {QString::fromUtf8("30\u00A0-64"), QString::fromUtf8("\u00D7")}},
};

INSTANTIATE_TEST_SUITE_P(Table, CommaText, ::testing::ValuesIn(kSplitCases), NamedCase());

// SetCommaText replaces the memo's lines rather than appending to them. "30-64,,+" leaves three
// lines with an empty middle one, and empty text leaves none.
TEST(CommaTextMemo, ReplacesAllLines) {
    TMemo memo;
    memo.SetLines({"old", "lines", "here"});
    memo.SetCommaText("30-64,,+");
    EXPECT_EQ(memo.Lines(), QStringList({"30-64", "", "+"}));
    EXPECT_EQ(memo.Count(), 3);
    EXPECT_EQ(memo.Line(1), QString());
    memo.SetCommaText("");
    EXPECT_EQ(memo.Count(), 0);
}

}  // namespace
