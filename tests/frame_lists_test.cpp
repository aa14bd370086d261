// The lists' window as the user may edit it: what the program appends always
// lands on a line of its own, whatever the user left at the end of the text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include "app/form2.h"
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

namespace {

// Changes made while the lists' window is hidden show when it is shown, and
// what the user then types there is what the program reads.
TEST(ListViews, HiddenChangesShowWhenShownAndTypedTextIsRead) {
    Harness h;
    h.start();
    ASSERT_FALSE(h.f().isVisible());
    h.script.answerInput(true, "93");
    h.k().AddHzClick();
    h.k().Set_75HzClick();
    h.f().show();
    for (TMemo* m : {h.f().Memo1, h.f().Memo2, h.f().resolutions, h.f().DrvPath, h.f().Hz}) {
        SCOPED_TRACE(m->objectName().toStdString());
        EXPECT_EQ(m->toPlainText(), m->Lines().join('\n') + (m->Count() ? "\n" : ""));
    }
    EXPECT_TRUE(h.f().Memo1->toPlainText().endsWith("93 Hz *\n"));

    // Added while shown: appended to the text at once.
    h.script.answerInput(true, "94");
    h.k().AddHzClick();
    EXPECT_TRUE(h.f().Memo2->toPlainText().endsWith("93\n94\n"));

    // The mode subkey name the user types is the one the next save writes to.
    h.f().monsave->setText("1024,768");
    h.setValue(kMonitor0 + "\\modes\\1024,768", "mode1", "1-2,3-4");
    h.k().H_freq->setText("30-70");
    h.k().V_freq->setText("50-100");
    h.k().HV_sync->setText("-,-");
    h.k().SaveMonitorClick();
    EXPECT_EQ(h.value(kMonitor0 + "\\modes\\1024,768", "mode1"), "30-70,50-100,-,-");
}

}  // namespace
