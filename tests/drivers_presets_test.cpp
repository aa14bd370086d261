// Reading the driver afresh, the two presets, custom rates, the depth rule.
#include <gtest/gtest.h>

#include <map>

#include "modes/screen_mode.h"
#include "tests/drivers_support.h"
#include "ui/timage.h"

namespace {

using drv::driver;
using drv::driverKey;
using drv::load;
using drv::mode;
using drv::modeKey;
using drv::pick;
using drv::Row;

// Every one of the 20 grid rows is set to the same label through pick.
void checkEveryRow(TKelvane& k, const QString& label) {
    for (int n = 1; n <= 20; ++n) pick(k, n, label);
}

// Rows 6, 8, 11, 12 and 14 are the standard modes of the 85 Hz preset.
bool isStandardRow(int n) {
    return n == 6 || n == 8 || n == 11 || n == 12 || n == 14;
}

// Set_75HzClick applies the 85 Hz preset. Every row starts checked at Optimal, so each
// non-standard row must be cleared to unchecked Default.
TEST(DriverPresets, Set85HzOnAFullyCheckedGrid) {
    Harness h;
    h.start();
    checkEveryRow(h.k(), "Optimal");
    const QByteArray before = h.readFile("system.reg");
    h.k().Set_75HzClick();
    for (int n = 1; n <= 20; ++n) {
        const Row want = isStandardRow(n) ? Row{true, "85 Hz", true} : Row{false, "Default", false};
        EXPECT_EQ(drv::row(h.k(), n), want) << n;
    }
    // The preset changes only the grid; the registry file is not written.
    EXPECT_EQ(h.readFile("system.reg"), before);
}

TEST(DriverPresets, FromTheOptionsFile) {
    struct Case {
        const char* name;
        QByteArray ini;  // null: no file
        std::map<int, QString> checked;
    };
    const Case cases[] = {
        {"labels matched ignoring case",
         "[Frequencies]\r\n640,480=85 Hz\r\n1024,768=optimal\r\n800,600=85\r\n"
         "1280,1024=95 Hz\r\n",
         {{6, "85 Hz"}, {11, "Optimal"}}},
        {"no section", "[Options]\r\nSelected tab=0\r\n", {}},
        {"no file", QByteArray(), {}},
    };
    // Each case fills every row with "75 Hz" first. The options preset must therefore clear rows
    // the file does not name, even when the file or its section is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (!c.ini.isNull()) h.writeFile("Kelvane.ini", c.ini);
        h.start();
        checkEveryRow(h.k(), "75 Hz");
        // Clearing the recorded dialogs leaves only those raised by the preset click, and the test
        // expects none even for a missing file.
        h.script.clear();
        h.k().SetToIniClick();
        EXPECT_TRUE(h.script.seen.empty());
        for (int n = 1; n <= 20; ++n) {
            const auto it = c.checked.find(n);
            const Row want =
                it != c.checked.end() ? Row{true, it->second, true} : Row{false, "Default", false};
            EXPECT_EQ(drv::row(h.k(), n), want) << n;
        }
    }
}

TEST(DriverPresets, OptionsFileCanNameAnAddedChoice) {
    Harness h;
    // 1152,864 is row 12. "90 hz *" matches only after AddHzClick has added the 90 choice, and the
    // match ignores case.
    h.writeFile("Kelvane.ini", "[Frequencies]\r\n1152,864=90 hz *\r\n");
    h.start();
    h.script.answerInput(true, "90");
    h.k().AddHzClick();
    h.k().SetToIniClick();
    EXPECT_EQ(drv::row(h.k(), 12), (Row{true, "90 Hz *", true}));
}

// A sign applies to the number as read, decimal or hexadecimal. The accepted range is 1 to
// 2147483647 ($7FFFFFFF), so "+$55" passes while "-$1", "$0" and "$80000000" fail. Letters such as
// the O in "9O" refuse the whole text.
TEST(DriverCustomRate, AcceptedTextIsStoredAsTyped) {
    struct Case {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {"90", true},
        {" 90", true},
        {"+90", true},
        {"$5A", true},
        {"0x1F", true},
        {"0X1f", true},
        {"x1F", true},
        {"X1F", true},
        {"  +$5a", true},
        {"2147483647", true},
        {"$7FFFFFFF", true},
        {"85", true},
        // A sign applies to the number as it reads, hexadecimal too.
        {"+$55", true},
        {"+0x7FFFFFFF", true},
        {"-$FFFFFFFF", false},
        {"-$80000001", false},
        {"-0xFFFFFFFE", false},
        {"-$1", false},
        {"+$80000000", false},
        {"+$FFFFFFFF", false},
        {"0", false},
        {"-5", false},
        {"abc", false},
        {"90 ", false},
        {"1.5", false},
        {"", false},
        {" ", false},
        {"+", false},
        {"$", false},
        {"0x", false},
        {"\t90", false},
        {"9O", false},
        {"4294967296", false},
        {"2147483648", false},
        {"$80000000", false},
        {"$FFFFFFFF", false},
        {"$100000000", false},
        {"+-90", false},
        {"0x-5", false},
        {"$G", false},
        {"$0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.typed.toStdString() << '"');
        Harness h;
        h.start();
        // A mixed grid is set up before the click: two rows picked, h12 with no selection and c14
        // unchecked. Afterwards the test checks that adding a rate disturbed none of it.
        pick(h.k(), 6, "75 Hz");
        pick(h.k(), 11, "Optimal");
        h.k().h12->setCurrentIndex(-1);
        h.k().c14->setChecked(false);
        h.script.clear();
        h.script.answerInput(true, c.typed);
        emit h.k().Image8->Click();

        // Image8 raises exactly one input dialog with an empty starting text. It raises no further
        // message, whether or not the text is accepted.
        ASSERT_EQ(h.script.seen.size(), 1u);
        const SeenDialog& d = h.script.seen[0];
        EXPECT_TRUE(d.input);
        EXPECT_EQ(d.caption, "Enter new frequency");
        EXPECT_EQ(d.prompt, "Type in the frequency");
        EXPECT_EQ(d.text, "");

        const int count = c.accepted ? 11 : 10;
        // Memo2 holds the values and Memo1 the labels. Both grow together to 11 on acceptance and
        // stay at 10 on refusal.
        ASSERT_EQ(h.f().Memo2->Count(), count);
        ASSERT_EQ(h.f().Memo1->Count(), count);
        if (c.accepted) {
            EXPECT_EQ(h.f().Memo2->Line(10), c.typed);
            EXPECT_EQ(h.f().Memo1->Line(10), c.typed + " Hz *");
        }
        // Every rate list gets the new label at index 10, so any row can select the added rate.
        for (QComboBox* list : h.k().RateCombos) {
            ASSERT_EQ(list->count(), count);
            if (c.accepted) {
                EXPECT_EQ(list->itemText(10), c.typed + " Hz *");
            }
        }
        // Selections, checks and enabled states stay as they were.
        EXPECT_EQ(drv::row(h.k(), 6), (Row{true, "75 Hz", true}));
        EXPECT_EQ(drv::row(h.k(), 11), (Row{true, "Optimal", true}));
        EXPECT_EQ(h.k().h12->currentIndex(), -1);
        EXPECT_FALSE(h.k().c14->isChecked());
        // Unchecking c14 leaves h14 disabled, and adding a rate does not re-enable it.
        EXPECT_FALSE(h.k().h14->isEnabled());
    }
}

TEST(DriverCustomRate, CancelChangesNothing) {
    Harness h;
    h.start();
    h.script.clear();
    // Cancelling the dialog discards the typed "90", even though it would be accepted.
    h.script.answerInput(false, "90");
    h.k().AddHzClick();
    EXPECT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.f().Memo2->Count(), 10);
    EXPECT_EQ(h.f().Memo1->Count(), 10);
    EXPECT_EQ(h.k().h1->count(), 10);
}

// Unchecking the only checked depth checks the next one in the cycle (32 to 8, 8 to 16, 16 to 24,
// 24 to 32). No message is shown, so at least one depth always stays checked.
TEST(DriverDepths, UncheckingTheLastDepthChecksTheNextOne) {
    struct Case {
        int only;  // the one box checked, then unchecked by the user
        int next;
    };
    const Case cases[] = {{32, 8}, {8, 16}, {16, 24}, {24, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.only);
        Harness h;
        h.start();
        TKelvane& k = h.k();
        const std::map<int, QCheckBox*> box = {{8, k.d8}, {16, k.d16}, {24, k.d24}, {32, k.d32}};
        drv::depths(k, c.only == 8, c.only == 16, c.only == 24, c.only == 32);
        h.script.clear();
        box.at(c.only)->click();
        EXPECT_TRUE(h.script.seen.empty());
        for (const auto& [depth, b] : box) EXPECT_EQ(b->isChecked(), depth == c.next) << depth;
        EXPECT_FALSE(NoDepthChecked(k));
    }
}

// With another depth still checked, unchecking one changes no other box.
TEST(DriverDepths, UncheckingOneOfSeveralChangesNothingElse) {
    Harness h;
    h.start();
    drv::depths(h.k(), false, true, false, true);
    h.k().d16->click();
    EXPECT_FALSE(h.k().d8->isChecked());
    EXPECT_FALSE(h.k().d16->isChecked());
    EXPECT_FALSE(h.k().d24->isChecked());
    EXPECT_TRUE(h.k().d32->isChecked());
}

TEST(DriverDepths, OptionsFileClearingEveryDepthLeavesEightBits) {
    Harness h;
    // An options file that turns off all four depths still starts with 8-bit checked.
    h.writeFile("Kelvane.ini",
                "[Enabled bitdepths]\r\n8-bit=0\r\n16-bit=0\r\n24-bit=0\r\n32-bit=0\r\n");
    h.start();
    EXPECT_TRUE(h.k().d8->isChecked());
    EXPECT_FALSE(h.k().d16->isChecked());
    EXPECT_FALSE(h.k().d24->isChecked());
    EXPECT_FALSE(h.k().d32->isChecked());
}

// Image3 rediscovers drivers from the store. It keeps selected index 1 and shows the new
// description as a tooltip. It reloads the grid at the depth now checked (32), so row 6 moves from
// 70 Hz to the stored 75 Hz.
TEST(DriverGet, RediscoversKeepsTheSelectionAndReloadsAtTheCurrentDepth) {
    Harness h;
    h.writeRegistry(driver(0, "First", "d0", "a.drv") + driver(1, "Second", "d1", "b.drv") +
                    mode(0, 16, "640,480", "60") + mode(1, 16, "640,480", "70") +
                    mode(1, 32, "640,480", "75"));
    h.start();
    load(h.k(), 1);
    ASSERT_EQ(drv::row(h.k(), 6), (Row{true, "70 Hz", true}));
    // Changed behind the program's back, and a third driver appears.
    h.setValue(driverKey(1), "DriverDesc", "Second, renamed");
    h.setValue(driverKey(2), "DriverDesc", "Third");
    h.setValue(modeKey(0, 16, "2048,1536"), "RefreshRate", "0");
    drv::depths(h.k(), false, false, false, true);
    h.script.clear();
    emit h.k().Image3->Click();
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(h.k().drivers->count(), 3);
    EXPECT_EQ(h.k().drivers->currentIndex(), 1);
    EXPECT_EQ(h.k().drivers->toolTip(), "Second, renamed");
    EXPECT_EQ(drv::row(h.k(), 6), (Row{true, "75 Hz", true}));
    // The mode lists were refilled from the store.
    EXPECT_GE(h.k().ResolutionBox->findText(resolutionText(2048, 1536)), 0);
}

// Deleting driver 1 shrinks the list to one entry, so index 1 no longer exists. The driver
// selection becomes -1, name and date are blank, and every row resets to unchecked Default.
TEST(DriverGet, ShrunkListLeavesNoDriverSelected) {
    Harness h;
    h.writeRegistry(driver(0, "First", "d0", "a.drv") + driver(1, "Second", "d1", "b.drv") +
                    mode(1, 16, "640,480", "70"));
    h.start();
    load(h.k(), 1);
    h.deleteKey(driverKey(1));
    h.k().GetGfxClick();
    EXPECT_EQ(h.k().drivers->count(), 1);
    EXPECT_EQ(h.k().drivers->currentIndex(), -1);
    EXPECT_EQ(h.k().DrvName->text(), "");
    EXPECT_EQ(h.k().DrvDate->text(), "");
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(drv::row(h.k(), n), (Row{false, "Default", false}));
}

}  // namespace
