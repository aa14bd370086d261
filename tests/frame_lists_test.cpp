// The lists' window as the user may edit it: what the program appends always
// lands on a line of its own, whatever the user left at the end of the text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>

#include "app/form2.h"
#include "app/tmemo.h"
#include "app/tpagecontrol.h"
#include "tests/support/harness.h"
#include "ui/timage.h"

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
    for (TMemo* m : std::initializer_list<TMemo*>{h.f().Memo1, h.f().Memo2, h.f().resolutions,
                                                  h.f().DrvPath, h.f().Hz}) {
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

// Shown the way the user shows it, long after start-up, the lists' window
// shows each list as it is then, in its designed place and tab order, and
// takes what the user types from then on.
TEST(ListViews, ShownByTheHotSpotTheyShowTheListsAsTheyAreThen) {
    Harness h;
    h.start();
    h.script.answerInput(true, "93");
    h.k().AddHzClick();
    h.k().Set_75HzClick();
    h.k().monitorTable.setModeName("800,600");
    ASSERT_FALSE(h.f().isVisible());

    h.k().PageControl1->tabBar()->setCurrentIndex(1);
    QTest::mouseClick(h.k().Label2, Qt::RightButton, Qt::NoModifier, {5, 5});
    ASSERT_TRUE(h.f().isVisible());

    struct View {
        const char* name;
        QRect geometry;
        const LineList* list;  // nullptr: the mode subkey name's edit
    };
    DriverRateTable& d = h.k().driverTable;
    MonitorTable& m = h.k().monitorTable;
    const View views[] = {
        {"DrvPath", {8, 0, 297, 105}, &d.paths},
        {"DrvDate", {168, 112, 129, 62}, &d.dates},
        {"DrvName", {8, 112, 153, 62}, &d.names},
        {"Memo1", {416, 176, 57, 105}, &d.choices.labels},
        {"Memo2", {480, 176, 41, 105}, &d.choices.values},
        {"resolutions", {312, 0, 65, 153}, &d.resolutions},
        {"Hz", {384, 0, 65, 153}, &d.hz},
        {"temp", {8, 184, 73, 73}, &m.temp},
        {"MonPath", {104, 184, 305, 97}, &m.paths},
        {"monsave", {0, 272, 97, 21}, nullptr},
    };
    auto isView = [&](QWidget* w) {
        for (const View& v : views)
            if (w->objectName() == QLatin1String(v.name) && w->parentWidget() == &h.f())
                return true;
        return false;
    };
    QWidget* previous = nullptr;
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        auto* w = h.f().findChild<QWidget*>(QString::fromLatin1(v.name));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->geometry(), v.geometry);
        if (previous) {
            // The next of the views in the focus chain, past the inner parts
            // (viewport, scroll bars) of the one before.
            QWidget* next = previous->nextInFocusChain();
            while (next != previous && !isView(next)) next = next->nextInFocusChain();
            EXPECT_EQ(next, w);
        }
        previous = w;
        if (v.list) {
            auto* memo = qobject_cast<TMemo*>(w);
            ASSERT_NE(memo, nullptr);
            EXPECT_FALSE(v.list->lines().isEmpty() && v.list != &m.temp);
            EXPECT_EQ(memo->toPlainText(),
                      v.list->lines().join('\n') + (v.list->count() ? "\n" : ""));
        } else {
            EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text(), "800,600");
        }
    }
    EXPECT_TRUE(h.f().Memo1->toPlainText().contains("93 Hz *\n"));
    EXPECT_TRUE(h.f().Memo1->toPlainText().endsWith("93 Hz *\n"));

    // From now on the views and the lists follow one another both ways.
    h.script.answerInput(true, "94");
    h.k().AddHzClick();
    EXPECT_TRUE(h.f().Memo2->toPlainText().endsWith("93\n94\n"));
    h.k().monitorTable.setModeName("640,480");
    EXPECT_EQ(h.f().monsave->text(), "640,480");
    h.f().monsave->setText("1024,768");
    EXPECT_EQ(h.k().monitorTable.modeName(), "1024,768");
    typeAtEnd(*h.f().resolutions, "1,1");
    EXPECT_EQ(d.resolutions.lines().last(), "1,1");
}

// A list view reached by the program before the window was ever shown is the
// same view that shows later, already showing its list.
TEST(ListViews, ReachedBeforeShownTheyAreTheViewsThatShowLater) {
    Harness h;
    h.start();
    TMemo* values = h.f().Memo2;
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->Count(), 10);
    EXPECT_FALSE(values->isVisible());
    h.script.answerInput(true, "93");
    h.k().AddHzClick();
    h.f().show();
    EXPECT_EQ(h.f().Memo2.get(), values);
    EXPECT_TRUE(values->isVisible());
    EXPECT_TRUE(values->toPlainText().endsWith("160\n93\n"));
    EXPECT_EQ(h.f().findChildren<TMemo*>().size(), 9);
    EXPECT_EQ(h.f().findChildren<QLineEdit*>().size(), 1);
}

}  // namespace
