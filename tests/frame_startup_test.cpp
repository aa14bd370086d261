// Start-up order and its messages, the event rules and the error guard.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/tmemo.h"
#include "app/tpagecontrol.h"
#include "tests/support/harness.h"
#include "ui/timage.h"

namespace {

// The driver message is compared whole, its line break written as a carriage return and a line
// feed.
const QString kNoDrivers = "No Drivers found! This program\r\ndoes not work on Windows NT!";

// With no manual and a registry holding only the Software key, both messages still come, in this
// order, and the main window still shows with an empty driver list.
TEST(Startup, ManualMessageComesFirstThenTheDriverMessage) {
    Harness h;
    h.withManual = false;
    h.writeRegistry("[HKEY_LOCAL_MACHINE\\Software]\r\n");
    h.start();
    ASSERT_EQ(h.script.texts(), (QStringList{"Loading Kelvane.rtf failed!", kNoDrivers}));
    for (const SeenDialog& d : h.script.seen) {
        EXPECT_EQ(d.caption, "Kelvane 1.4");
        // Each message box offers a single OK button, under the program's caption.
        EXPECT_EQ(d.buttons, QStringList{"OK"});
    }
    // The key preview was still turned on.
    EXPECT_TRUE(h.k().KeyPreview);
    EXPECT_EQ(h.k().drivers->count(), 0);
    EXPECT_TRUE(h.k().isVisible());
}

TEST(Startup, FirstStartOnTheDefaultMachine) {
    Harness h;
    h.start();
    // The streamed text lists any unexpected messages when the check fails.
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_GE(h.k().drivers->count(), 1);
    EXPECT_EQ(h.k().drivers->currentIndex(), 0);
    EXPECT_EQ(h.k().monitors->currentIndex(), 0);
    EXPECT_EQ(h.k().PageControl1->activePageIndex(), 0);
    EXPECT_FALSE(h.k().DrvName->text().isEmpty());
    EXPECT_FALSE(h.k().H_freq->text().isEmpty());
    EXPECT_GT(h.k().ResolutionBox->count(), 0);
    EXPECT_GE(h.k().ResolutionBox->currentIndex(), 0);
    EXPECT_TRUE(h.k().version->text().startsWith("Version "));
    EXPECT_TRUE(h.k().h11->toolTip().startsWith("Maximum refreshrate at\r\n1024 × 768: "));
    // Start-up itself leaves a system.reg among the harness's files.
    EXPECT_TRUE(QFile::exists(h.file("system.reg")));
}

TEST(Startup, RowArraysInRowOrderAndButtonsGetTheirOwnPictures) {
    Harness h;
    h.start();
    // Index 0 holds the first row's control and index 19 the twentieth.
    EXPECT_EQ(h.k().RateCombos[0], h.k().h1);
    EXPECT_EQ(h.k().RateCombos[19], h.k().h20);
    EXPECT_EQ(h.k().ModeChecks[0], h.k().c1);
    EXPECT_EQ(h.k().ModeChecks[19], h.k().c20);
    for (TImage* narrow : {h.k().Image3, h.k().Image4, h.k().Image9, h.k().Image10})
        EXPECT_EQ(narrow->width(), 73);
    EXPECT_EQ(h.k().Image3->picture().toImage(), h.f().RestUp->picture().toImage());
    EXPECT_EQ(h.k().CloseButton->picture().toImage(), h.f().CloseUp->picture().toImage());
    // Each button holds its own copy: changing one leaves the source alone.
    h.k().Image3->setPicture(h.f().RestDown->picture());
    EXPECT_EQ(h.f().RestUp->picture().toImage(), h.k().Image9->picture().toImage());
}

TEST(Startup, AnErrorInOneStepIsShownAndStartUpGoesOn) {
    Harness h;
    // A driver description that is not text stops discovery with an error;
    // the monitors are still found afterwards.
    h.writeRegistry(
        "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000]\r\n"
        "\"DriverDesc\"=dword:00000001\r\n"
        "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000]\r\n"
        "\"DriverDesc\"=\"Test monitor\"\r\n");
    h.start();
    ASSERT_FALSE(h.script.seen.empty());
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    // The guard ends the shown error with a full stop.
    EXPECT_TRUE(h.script.seen[0].text.endsWith('.'));
    EXPECT_EQ(h.k().monitors->count(), 1);
    EXPECT_EQ(h.k().monitors->itemText(0), "Test monitor");
}

class EventRules : public ::testing::Test {
  protected:
    // Clearing the script after start-up leaves each test seeing only the dialogs its own steps
    // cause.
    void SetUp() override {
        h.start();
        h.script.clear();
    }
    Harness h;
};

TEST_F(EventRules, CheckBoxSetFromCodeRunsItsClickHandlerOnChange) {
    // Unchecking first makes the next check a real change, so its handler runs and enables h1
    // again.
    h.k().c1->setChecked(false);
    h.k().h1->setEnabled(false);
    h.k().c1->setChecked(true);
    EXPECT_TRUE(h.k().h1->isEnabled());
    // The same state again runs nothing.
    h.k().h1->setEnabled(false);
    h.k().c1->setChecked(true);
    EXPECT_FALSE(h.k().h1->isEnabled());
}

TEST_F(EventRules, EditSetFromCodeRunsItsChangeHandler) {
    h.k().V_freq->setText("60-85");
    h.k().H_freq->setText("30-64");
    const QString shown = h.k().MaxHz->text();
    EXPECT_TRUE(shown.startsWith("Max refreshrate: ")) << shown.toStdString();
    // An open-ended horizontal range gives no estimate, shown as N/A.
    h.k().H_freq->setText("30-");
    EXPECT_EQ(h.k().MaxHz->text(), "Max refreshrate: N/A");
}

TEST_F(EventRules, SelectingFromCodeRunsNoHandler) {
    h.k().DrvName->setText("untouched");
    // Moving to -1 first makes the move to 0 a change, which still must not rewrite DrvName.
    h.k().drivers->setCurrentIndex(-1);
    h.k().drivers->setCurrentIndex(0);
    EXPECT_EQ(h.k().DrvName->text(), "untouched");

    h.k().h1->setToolTip("untouched");
    // Page changes made through setPageFromCode leave h1's tooltip alone, unlike a pick on the tab
    // bar.
    h.k().setPageFromCode(1);
    h.k().setPageFromCode(0);
    EXPECT_EQ(h.k().h1->toolTip(), "untouched");
    // The user's pick of the first tab does run it.
    h.k().PageControl1->setActivePageIndex(1);
    // Setting the tab bar directly stands for the user's click, so the first page's handler
    // rewrites h1's tooltip.
    h.k().PageControl1->tabBar()->setCurrentIndex(0);
    EXPECT_NE(h.k().h1->toolTip(), "untouched");
}

TEST_F(EventRules, GuardShowsTheErrorWithAFullStopAndGoesOn) {
    // A message without a full stop gets one; one that already ends with it is shown unchanged.
    h.k().guarded([] { throw KError("Something broke"); });
    h.k().guarded([] { throw KError("Already ends."); });
    bool ran = false;
    // A later guarded call still runs after earlier ones threw.
    h.k().guarded([&] { ran = true; });
    ASSERT_EQ(h.script.texts(), (QStringList{"Something broke.", "Already ends."}));
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(ran);
}

TEST(Lists, LinesKeepEmptyEntriesAndFindIgnoresCase) {
    Harness h;
    h.start();
    TMemo& m = *h.f().temp;
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    m.Add("");
    EXPECT_EQ(m.Count(), 1);
    m.Add("Optimal");
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Line(1), "Optimal");
    // Indexes outside 0 to Count()-1, on either side, read as an empty string.
    EXPECT_EQ(m.Line(-1), "");
    EXPECT_EQ(m.Line(2), "");
    EXPECT_EQ(m.IndexOf("OPTIMAL"), 1);
    EXPECT_EQ(m.IndexOf("missing"), -1);
    // What the user types in the shown window is what is read.
    m.setPlainText("a\nb\n\nc");
    // The empty third line is kept as an entry, and text without a final break still yields four
    // lines.
    EXPECT_EQ(m.Lines(), (QStringList{"a", "b", "", "c"}));
    // The labels and values lists stay the same length so their rows pair up.
    EXPECT_EQ(h.f().Memo1->Count(), h.f().Memo2->Count());
    EXPECT_EQ(h.f().resolutions->Line(10), "1024,768");
    // The default monitor's first mode subkey, from the start-up load.
    EXPECT_EQ(h.f().monsave->text(), "1280,1024");
}

}  // namespace
