// The lists' window as the user may edit it: what the program appends always
// lands on a line of its own, whatever the user left at the end of the text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QTextCursor>

#include "app/tmemo.h"
#include "tests/support/harness.h"

namespace {

// Types at the very end of the shown text, as a user clicking below the last
// line and typing does.
void typeAtEnd(TMemo& m, const QString& keys) {
    m.moveCursor(QTextCursor::End);
    QTest::keyClicks(&m, keys);
}

// An edit that changes nothing in the end makes the list re-read the text.
void touch(TMemo& m) {
    typeAtEnd(m, QStringLiteral("x"));
    QTest::keyClick(&m, Qt::Key_Backspace);
}

TEST(ListAppend, StartsANewLineWhateverTheTextEndsWith) {
    struct Case {
        const char* what;
        QStringList start;                     // set by the program
        std::function<void(TMemo&)> userEdit;  // then edited by the user
        QStringList added;
        QStringList want;
    };
    const Case cases[] = {
        {"typed on the empty last line",
         {"0", "-1"},
         [](TMemo& m) { typeAtEnd(m, "93"); },
         {"97"},
         {"0", "-1", "93", "97"}},
        {"last line break deleted",
         {"60", "70"},
         [](TMemo& m) {
             m.moveCursor(QTextCursor::End);
             QTest::keyClick(&m, Qt::Key_Backspace);
         },
         {"75", "85"},
         {"60", "70", "75", "85"}},
        {"whole text typed without a break",
         {},
         [](TMemo& m) { QTest::keyClicks(&m, "5"); },
         {"6"},
         {"5", "6"}},
        {"break kept",
         {"a"},
         [](TMemo& m) {
             typeAtEnd(m, "b");
             QTest::keyClick(&m, Qt::Key_Return);
         },
         {"c"},
         {"a", "b", "c"}},
        {"untouched", {"a"}, [](TMemo&) {}, {"", "b"}, {"a", "", "b"}},
        {"empty list, empty line added", {}, [](TMemo&) {}, {"", "x"}, {"", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemo m;
        m.show();
        m.SetLines(c.start);
        c.userEdit(m);
        for (const QString& line : c.added) m.Add(line);
        EXPECT_EQ(m.Lines(), c.want);
        EXPECT_EQ(m.Count(), c.want.size());
        // The shown text says the same, as the next edit finds out.
        touch(m);
        EXPECT_EQ(m.Lines(), c.want);
    }
}

// The refresh choices stay paired after the user typed a value at the end
// of the values list and then added a rate of his own.
TEST(ListAppend, ChoicesStayPairedAfterAnEditAndAnAddedRate) {
    Harness h;
    h.start();
    TMemo& values = *h.f().Memo2;
    TMemo& labels = *h.f().Memo1;
    h.f().show();
    typeAtEnd(values, "93");
    typeAtEnd(labels, "93 Hz");
    ASSERT_EQ(values.Count(), 11);
    ASSERT_EQ(labels.Count(), 11);

    h.script.clear();
    h.script.answerInput(true, "97");
    h.k().AddHzClick();
    touch(values);
    touch(labels);

    ASSERT_EQ(values.Count(), 12);
    ASSERT_EQ(labels.Count(), 12);
    EXPECT_EQ(values.Line(10), "93");
    EXPECT_EQ(values.Line(11), "97");
    EXPECT_EQ(labels.Line(10), "93 Hz");
    EXPECT_EQ(labels.Line(11), "97 Hz *");
    EXPECT_EQ(h.k().h1->itemText(11), "97 Hz *");
}

}  // namespace
