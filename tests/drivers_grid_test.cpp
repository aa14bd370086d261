// Loading one driver's refresh rates into the 20 mode rows.
#include <gtest/gtest.h>

#include "tests/drivers_support.h"

namespace {

using drv::depths;
using drv::driver;
using drv::load;
using drv::mode;
using drv::modeKey;
using drv::Row;
using drv::section;
using drv::text;

// Rows are counted from 1 and Hz lines from 0, so this row's line in Hz is index 10.
const QString kRes11 = "1024,768";  // row 11

TEST(DriverLoad, RefreshValueOfOneRow) {
    struct Case {
        const char* name;
        QString modeSection;  // row 11 at 16 bits, or nothing
        // Row compares {checked, label, enabled}, the same order as the unchecked, "Default",
        // disabled rows below.
        Row expected;
        // Hz holds the raw value. It holds "0" for an empty or missing value and "*" when the
        // value is "*" or the key is absent.
        QString hzLine;
        QString added;  // value appended to the choices, if any
    };
    const QString key = modeKey(0, 16, kRes11);
    // "85", "-1" and "0" match built-in labels, and an empty or missing value counts as Default. "
    // 85" and "085" match nothing untrimmed, so each is added as a new choice labelled with " Hz
    // *". "*" or no key leaves the row unchecked and disabled.
    const Case cases[] = {
        {"85", section(key, {text("RefreshRate", "85")}), {true, "85 Hz", true}, "85", {}},
        {"optimal", section(key, {text("RefreshRate", "-1")}), {true, "Optimal", true}, "-1", {}},
        {"default", section(key, {text("RefreshRate", "0")}), {true, "Default", true}, "0", {}},
        {"empty", section(key, {text("RefreshRate", "")}), {true, "Default", true}, "0", {}},
        {"no value", section(key, {text("Other", "x")}), {true, "Default", true}, "0", {}},
        {"name in other case",
         section(key, {text("REFRESHRATE", "72")}),
         {true, "72 Hz", true},
         "72",
         {}},
        {"leading blank",
         section(key, {text("RefreshRate", " 85")}),
         {true, " 85 Hz *", true},
         " 85",
         " 85"},
        {"leading zero",
         section(key, {text("RefreshRate", "085")}),
         {true, "085 Hz *", true},
         "085",
         "085"},
        {"star", section(key, {text("RefreshRate", "*")}), {false, "Default", false}, "*", {}},
        {"no key", {}, {false, "Default", false}, "*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh harness, so choices added in one case do not carry into the next.
        Harness h;
        h.writeRegistry(driver(0, "Card", "1-1-1998", "card.drv") + c.modeSection);
        h.start();
        // A second load finds what the first one added.
        load(h.k(), 0);
        EXPECT_EQ(drv::row(h.k(), 11), c.expected);
        EXPECT_EQ(h.f().Hz->Line(10), c.hzLine);
        // Hz holds one line for every one of the 20 rows.
        EXPECT_EQ(h.f().Hz->Count(), 20);
        const int added = c.added.isNull() ? 0 : 1;
        // Memo2 and Memo1 start with the 10 built-in choices. An unknown value adds exactly one
        // entry to each, despite the two loads (start() and load()).
        ASSERT_EQ(h.f().Memo2->Count(), 10 + added);
        ASSERT_EQ(h.f().Memo1->Count(), 10 + added);
        if (added) {
            // Memo2 keeps the raw value, and Memo1 its label with " Hz *".
            EXPECT_EQ(h.f().Memo2->Lines().last(), c.added);
            EXPECT_EQ(h.f().Memo1->Lines().last(), c.added + " Hz *");
        }
        // Every other row has no key: unchecked, "Default", disabled.
        for (int n = 1; n <= 20; ++n) {
            if (n == 11) continue;
            EXPECT_EQ(drv::row(h.k(), n), (Row{false, "Default", false})) << n;
        }
    }
}

TEST(DriverLoad, UnknownValueBecomesOneChoiceForEveryRowAndDriver) {
    Harness h;
    // "90" appears on two of driver 0's rows and one of driver 1's, while "ab" and "AB" differ
    // only in letter case.
    h.writeRegistry(driver(0, "Card", "d", "card.drv") + driver(1, "Other", "d", "other.drv") +
                    mode(0, 16, "640,480", "90") + mode(0, 16, kRes11, "90") +
                    mode(0, 16, "800,600", "ab") + mode(0, 16, "1280,1024", "AB") +
                    mode(1, 16, "1152,864", "90"));
    h.start();
    load(h.k(), 0);
    // mid(10) skips the built-in choices: "90" and "ab" are each added once, and "AB" reuses "ab".
    EXPECT_EQ(h.f().Memo2->Lines().mid(10), (QStringList{"90", "ab"}));
    EXPECT_EQ(h.f().Memo1->Lines().mid(10), (QStringList{"90 Hz *", "ab Hz *"}));
    // Rows 6 and 11 (640,480 and 1024,768) both point at the single added "90" choice.
    EXPECT_EQ(drv::row(h.k(), 6), (Row{true, "90 Hz *", true}));
    EXPECT_EQ(drv::row(h.k(), 11), (Row{true, "90 Hz *", true}));
    // Matched ignoring letter case.
    EXPECT_EQ(drv::row(h.k(), 14), (Row{true, "ab Hz *", true}));

    // Loading driver 1 keeps the count at 12: "90" is already present, and choices added for
    // driver 0 are kept.
    load(h.k(), 1);
    EXPECT_EQ(h.f().Memo2->Count(), 12);
    EXPECT_EQ(h.f().Memo1->Count(), 12);
    // Row 12 is 1152,864. Row 6 has no key under driver 1, so it drops back to Default.
    EXPECT_EQ(drv::row(h.k(), 12), (Row{true, "90 Hz *", true}));
    EXPECT_EQ(drv::row(h.k(), 6), (Row{false, "Default", false}));
    // Every row offers the whole choice list, added labels at the end.
    for (QComboBox* list : h.k().RateCombos) {
        ASSERT_EQ(list->count(), 12);
        EXPECT_EQ(list->itemText(10), "90 Hz *");
        EXPECT_EQ(list->itemText(0), "Default");
    }
}

TEST(DriverLoad, DepthBoxesChooseTheOneDepthRead) {
    struct Case {
        bool d8, d16, d24, d32;
        QString label;
    };
    // The cases show the precedence 16, then 32, then 8, then 24. For example, 8 with 24 gives the
    // 8-bit 60 Hz, but 8 with 32 gives the 32-bit 75 Hz.
    const Case cases[] = {
        {true, false, false, true, "75 Hz"},  {true, false, true, false, "60 Hz"},
        {false, false, true, false, "72 Hz"}, {true, true, true, true, "70 Hz"},
        {false, true, false, false, "70 Hz"}, {false, false, true, true, "75 Hz"},
        {true, false, false, false, "60 Hz"},
    };
    Harness h;
    h.writeRegistry(driver(0, "Card", "d", "card.drv") + mode(0, 8, kRes11, "60") +
                    mode(0, 16, kRes11, "70") + mode(0, 24, kRes11, "72") +
                    mode(0, 32, kRes11, "75"));
    h.start();
    // One harness serves every case; each load replaces row 11 according to the boxes set just
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d8 << c.d16 << c.d24 << c.d32);
        depths(h.k(), c.d8, c.d16, c.d24, c.d32);
        load(h.k(), 0);
        EXPECT_EQ(drv::row(h.k(), 11), (Row{true, c.label, true}));
    }
}

TEST(DriverLoad, BootFlagsFollowTheDefaultKey) {
    struct Case {
        const char* name;
        QString defaultValues;  // lines of the default key; null: no default key
        bool before;
        bool ddc;
    };
    // Only the exact value "1" checks the box. "0", "01", "true", an empty value or a missing
    // value all clear it. With no default key, the box keeps the state it had.
    const Case cases[] = {
        {"one", "\"ddc\"=\"1\"", false, true},
        {"zero", "\"ddc\"=\"0\"", true, false},
        {"zero one", "\"ddc\"=\"01\"", true, false},
        {"word", "\"ddc\"=\"true\"", true, false},
        {"empty", "\"ddc\"=\"\"", true, false},
        {"missing", "\"drv\"=\"card.drv\"", true, false},
        {"no default key, was checked", QString(), true, true},
        {"no default key, was unchecked", QString(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // A null drv makes driver() write no default key, so the case alone decides what that key
        // contains.
        QString reg = driver(0, "Card", "d", QString());
        if (!c.defaultValues.isNull())
            reg += section(drv::driverKey(0) + "\\default", {c.defaultValues});
        h.writeRegistry(reg);
        h.start();
        h.k().DDC->setChecked(c.before);
        h.k().resume->setChecked(c.before);
        load(h.k(), 0);
        EXPECT_EQ(h.k().DDC->isChecked(), c.ddc);
        // The same rule for the other flag, whose value is missing in every case.
        EXPECT_EQ(h.k().resume->isChecked(), c.defaultValues.isNull() && c.before);
    }
    Harness h;
    // A full default key with ddc "0" and resumereset "1" unchecks one flag and checks the other,
    // so each flag follows its own value.
    h.writeRegistry(driver(0, "Card", "d", "card.drv", "0", "1"));
    h.start();
    load(h.k(), 0);
    EXPECT_FALSE(h.k().DDC->isChecked());
    EXPECT_TRUE(h.k().resume->isChecked());
}

TEST(DriverLoad, DriverBoxesAndHintFollowTheSelection) {
    Harness h;
    h.writeRegistry(driver(0, "First card", "1-1-1998", "a.drv") +
                    driver(1, "Second card", "2-2-1999", "b.drv"));
    h.start();
    // The user's pick runs the load through the list's own event.
    h.k().drivers->setCurrentIndex(1);
    // The signal is emitted by hand because setCurrentIndex does not emit activated, which is the
    // signal the load is tied to.
    emit h.k().drivers->activated(1);
    EXPECT_EQ(h.k().DrvName->text(), "b.drv");
    EXPECT_EQ(h.k().DrvDate->text(), "2-2-1999");
    // The hint shows the selected driver's description.
    EXPECT_EQ(h.k().drivers->toolTip(), "Second card");
}

TEST(DriverLoad, NoDriverSelectedReadsUnderTheRootKeyAndClearsTheBoxes) {
    Harness h;
    h.writeRegistry(driver(0, "Card", "d", "card.drv", "1") + mode(0, 16, kRes11, "85") +
                    section("\\MODES\\16\\640,480", {text("RefreshRate", "75")}));
    h.start();
    load(h.k(), 0);
    ASSERT_TRUE(h.k().c11->isChecked());
    ASSERT_TRUE(h.k().DDC->isChecked());
    // With no driver, modes come from the root-level MODES key. Row 6 reads 75 Hz, row 11 is
    // cleared, and DDC keeps its checked state.
    load(h.k(), -1);
    EXPECT_EQ(h.k().DrvName->text(), "");
    EXPECT_EQ(h.k().DrvDate->text(), "");
    EXPECT_EQ(h.k().drivers->toolTip(), "");
    EXPECT_EQ(drv::row(h.k(), 11), (Row{false, "Default", false}));
    EXPECT_EQ(drv::row(h.k(), 6), (Row{true, "75 Hz", true}));
    EXPECT_TRUE(h.k().DDC->isChecked());
}

TEST(DriverLoad, ValueOfTheWrongKindEndsTheLoadWhereItFailed) {
    Harness h;
    h.writeRegistry(driver(0, "Card", "d", "card.drv") +
                    driver(1, "Broken", "d1", "broken.drv", "1") + mode(0, 16, "640,480", "85") +
                    mode(1, 16, "640,480", "60") + mode(1, 16, "1152,864", "75") +
                    section(modeKey(1, 16, kRes11), {"\"RefreshRate\"=dword:00000055"}));
    h.start();
    // Driver 0 is loaded first, so its 85 Hz on row 6 is visible if the next load stops early.
    load(h.k(), 0);
    h.script.clear();
    h.k().drivers->setCurrentIndex(1);
    emit h.k().drivers->activated(1);
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(h.script.seen[0].text.contains("RefreshRate", Qt::CaseInsensitive));
    // Done before the failing row: the boxes, the hint, ten lines of Hz.
    EXPECT_EQ(h.k().DrvName->text(), "broken.drv");
    EXPECT_EQ(h.k().drivers->toolTip(), "Broken");
    EXPECT_EQ(h.f().Hz->Count(), 10);
    EXPECT_EQ(h.f().Hz->Line(5), "60");
    // Not done: the rows still show the previous driver, the flags are untouched.
    EXPECT_EQ(drv::row(h.k(), 6), (Row{true, "85 Hz", true}));
    EXPECT_EQ(drv::row(h.k(), 12), (Row{false, "Default", false}));
    // Driver 1's ddc of "1" is never applied, because the flags are read after the rows.
    EXPECT_FALSE(h.k().DDC->isChecked());
}

TEST(DriverLoad, FlagOfTheWrongKindEndsTheLoadAfterTheRows) {
    Harness h;
    h.writeRegistry(driver(0, "Card", "d", QString()) + mode(0, 16, kRes11, "85") +
                    section(drv::driverKey(0) + "\\default",
                            {text("ddc", "1"), "\"resumereset\"=dword:00000001"}));
    h.start();
    h.k().DDC->setChecked(false);
    h.k().resume->setChecked(false);
    h.script.clear();
    h.k().guarded([&] { load(h.k(), 0); });
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    // The rows and DDC are both applied before the failing flag ends the load.
    EXPECT_EQ(drv::row(h.k(), 11), (Row{true, "85 Hz", true}));
    EXPECT_TRUE(h.k().DDC->isChecked());
    // The failing flag leaves resume untouched.
    EXPECT_FALSE(h.k().resume->isChecked());
}

TEST(DriverGrid, SetHzSelectsOrLeavesNoSelectionAndSetEnabledFollowsTheChecks) {
    Harness h;
    h.start();
    std::array<int, 20> choices{};
    // i % 12 - 1 runs from -1 to 10. Both -1 (i = 0, 12) and 10 (i = 11) fall outside the ten
    // items.
    for (int i = 0; i < 20; ++i) choices[i] = i % 12 - 1;  // -1 .. 10, beyond the 10 items
    h.k().setHz(choices);
    for (int i = 0; i < 20; ++i) {
        // An index outside 0..9 yields no selection, and no item is added, so the count stays 10.
        const int want = choices[i] >= 0 && choices[i] < 10 ? choices[i] : -1;
        EXPECT_EQ(h.k().RateCombos[i]->currentIndex(), want) << i;
        EXPECT_EQ(h.k().RateCombos[i]->count(), 10);
    }
    std::array<bool, 20> checks{};
    // Every third row is checked.
    for (int i = 0; i < 20; ++i) checks[i] = i % 3 == 0;
    // selectedHz sets each row's check box and, with it, the enabled state of its combo box.
    h.k().selectedHz(checks);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(h.k().ModeChecks[i]->isChecked(), checks[i]) << i;
        EXPECT_EQ(h.k().RateCombos[i]->isEnabled(), checks[i]) << i;
    }
    // Disabled directly: SetEnabled brings the row back in line with its box.
    h.k().h1->setEnabled(false);
    h.k().h2->setEnabled(true);
    // SetEnabled takes no arguments; it recomputes each row's enabled state from its check box.
    h.k().SetEnabled();
    EXPECT_TRUE(h.k().h1->isEnabled());
    EXPECT_FALSE(h.k().h2->isEnabled());
}

}  // namespace
