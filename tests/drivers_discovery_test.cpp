// Finding the display drivers: key order, gaps, the tenth key, missing parts.
#include <gtest/gtest.h>

#include "tests/drivers_support.h"

namespace {

using drv::driver;
using drv::driverKey;
using drv::section;
using drv::text;

// The tests compare recorded dialog texts against these exact strings, so any change in wording
// breaks them.
const QString kTooMany = "Warning! Too many drivers found.";
// The \r\n is part of the expected text: the message is shown as two lines.
const QString kNoDrivers = "No Drivers found! This program\r\ndoes not work on Windows NT!";
// Lower-case prefix of a listed driver path, unlike the mixed-case key names the fixture writes.
// Appending the key number gives the full path, e.g. "...\\display\\0003" for key 3.
const QString kClassPath = "\\system\\currentcontrolset\\services\\class\\display\\000";

// Reads a combo box's entries in order, so they can be compared to a string list.
QStringList items(QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// Runs discovery on its own, after start-up, with a clean dialog record.
void rediscover(Harness& h) {
    // Clearing first keeps only the dialogs raised by this discovery, not those from start().
    h.script.clear();
    h.k().initiera_gfx();
}

// The file holds keys 3, 0, 1 in that order, yet the lists come out 0, 1, 3: order follows the key
// number, and the absent key 2 leaves no blank entry.
TEST(DriverDiscovery, KeysInAscendingOrderWithoutGaps) {
    Harness h;
    h.writeRegistry(driver(3, "Third", "3-3-1998", "c.drv") +
                    driver(0, "First", "1-1-1998", "a.drv") +
                    driver(1, "Second", "2-2-1998", "b.drv"));
    h.start();
    rediscover(h);
    // On failure, every recorded dialog text is printed, joined by " | ".
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(items(h.k().drivers), (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(h.f().DrvPath->Lines(),
              (QStringList{kClassPath + "0", kClassPath + "1", kClassPath + "3"}));
    EXPECT_EQ(h.f().DrvDate->Lines(), (QStringList{"1-1-1998", "2-2-1998", "3-3-1998"}));
    EXPECT_EQ(h.f().DrvName->Lines(), (QStringList{"a.drv", "b.drv", "c.drv"}));
    // Discovery leaves no driver selected.
    EXPECT_EQ(h.k().drivers->currentIndex(), -1);
}

// A registry file with a bad line still shows the drivers it names before
// that line, rather than a machine without drivers.
TEST(DriverDiscovery, MalformedRegistryListsTheDriversBeforeItsBadLine) {
    Harness h;
    h.writeRegistry(driver(0, "First", "1-1-1998", "a.drv") +
                    driver(1, "Second", "2-2-1998", "b.drv") + "this is no registry line\r\n" +
                    driver(2, "Third", "3-3-1998", "c.drv"));
    h.start();
    // The store reports the load error, yet discovery still runs on the two drivers read before
    // the bad line.
    ASSERT_FALSE(h.store->loadError().isEmpty());
    EXPECT_FALSE(h.script.texts().contains(kNoDrivers))
        << h.script.texts().join(" | ").toStdString();
    // Third, written after the bad line, is not listed.
    EXPECT_EQ(items(h.k().drivers), (QStringList{"First", "Second"}));
    EXPECT_EQ(h.f().DrvName->Lines(), (QStringList{"a.drv", "b.drv"}));
}

TEST(DriverDiscovery, TenthKeyWarnsBeforeItIsAddedAndIsStillListed) {
    struct Case {
        const char* name;
        QString registry;
        QStringList listed;
        // How many entries each list held at the moment the warning box appeared.
        int listedWhenWarned;
    };
    const Case cases[] = {
        {"with others",
         driver(0, "First", "d0", "a.drv") + driver(9, "Tenth", "d9", "j.drv"),
         {"First", "Tenth"},
         1},
        {"alone", driver(9, "Tenth", "d9", "j.drv"), {"Tenth"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.writeRegistry(c.registry);
        h.start();
        int drivers = -1, paths = -1, names = -1;
        // Snapshots three list counts when the box shows. It reads 1 with key 0 present and 0
        // alone, which proves the warning comes before key 9 is added.
        h.script.onShow = [&](QDialog&) {
            drivers = h.k().drivers->count();
            paths = h.f().DrvPath->Count();
            names = h.f().DrvName->Count();
        };
        rediscover(h);
        // The warning is the only box, with an OK button alone.
        ASSERT_EQ(h.script.texts(), QStringList{kTooMany});
        EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
        EXPECT_EQ(h.script.seen[0].buttons, QStringList{"OK"});
        EXPECT_EQ(drivers, c.listedWhenWarned);
        EXPECT_EQ(paths, c.listedWhenWarned);
        EXPECT_EQ(names, c.listedWhenWarned);
        EXPECT_EQ(items(h.k().drivers), c.listed);
        // Key 9 is still added after the warning; its path ends in "0009".
        EXPECT_EQ(h.f().DrvPath->Lines().last(), kClassPath + "9");
        EXPECT_EQ(h.f().DrvName->Lines().last(), "j.drv");
    }
}

TEST(DriverDiscovery, MissingValuesAndDefaultKeyGiveEmptyLinesAtTheirOwnIndex) {
    Harness h;
    // Key 1 has no default key, key 2 no description, and key 4 no date and an empty default key.
    // Key 3 is absent altogether.
    h.writeRegistry(driver(0, "First", "d0", "a.drv") + driver(1, "No default", "d1", QString()) +
                    section(driverKey(2), {text("DriverDate", "d2")}) +
                    section(driverKey(2) + "\\default", {text("drv", "c.drv")}) +
                    section(driverKey(4), {text("DriverDesc", "No date")}) +
                    section(driverKey(4) + "\\default") + driver(5, "Last", "d5", "f.drv"));
    h.start();
    rediscover(h);
    EXPECT_TRUE(h.script.seen.empty());
    // Absent parts become empty strings in their own row, so the four lists stay aligned by index:
    // five entries for the five keys present, with the blank description at index 2.
    EXPECT_EQ(items(h.k().drivers), (QStringList{"First", "No default", "", "No date", "Last"}));
    EXPECT_EQ(h.f().DrvDate->Lines(), (QStringList{"d0", "d1", "d2", "", "d5"}));
    EXPECT_EQ(h.f().DrvName->Lines(), (QStringList{"a.drv", "", "c.drv", "", "f.drv"}));
    EXPECT_EQ(h.f().DrvPath->Count(), 5);
    // The empty description is still an item that can be picked and loaded.
    drv::load(h.k(), 2);
    // Index 2 is the third listed driver, key 2, whose default key supplies the name.
    EXPECT_EQ(h.k().DrvName->text(), "c.drv");
    EXPECT_EQ(h.k().DrvDate->text(), "d2");
}

TEST(DriverDiscovery, NoDriverKeyGivesTheTwoLineMessageAndEmptyLists) {
    Harness h;
    // Only an unrelated section is written, so no display driver key exists.
    h.writeRegistry(section("\\Software"));
    h.start();
    rediscover(h);
    ASSERT_EQ(h.script.texts(), QStringList{kNoDrivers});
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    // All four lists stay empty.
    EXPECT_EQ(h.k().drivers->count(), 0);
    EXPECT_EQ(h.f().DrvPath->Count(), 0);
    EXPECT_EQ(h.f().DrvDate->Count(), 0);
    EXPECT_EQ(h.f().DrvName->Count(), 0);
}

TEST(DriverDiscovery, SecondRunRebuildsFromNothingAndWarnsAgain) {
    Harness h;
    h.writeRegistry(driver(0, "First", "d0", "a.drv") + driver(9, "Tenth", "d9", "j.drv"));
    h.start();
    rediscover(h);
    // A selection made between runs is dropped by the rebuild; the current index is back at -1
    // below.
    h.k().drivers->setCurrentIndex(1);
    rediscover(h);
    // The record was cleared in rediscover, so this warning comes from the second run.
    EXPECT_EQ(h.script.texts(), QStringList{kTooMany});
    EXPECT_EQ(items(h.k().drivers), (QStringList{"First", "Tenth"}));
    // Counts of 2 rather than 4 show that each list is emptied before it is refilled.
    EXPECT_EQ(h.f().DrvPath->Count(), 2);
    EXPECT_EQ(h.f().DrvDate->Count(), 2);
    EXPECT_EQ(h.f().DrvName->Count(), 2);
    EXPECT_EQ(h.k().drivers->currentIndex(), -1);

    // A driver removed meanwhile is gone from all four lists.
    h.deleteKey(driverKey(0));
    // After key 0 is deleted, the rebuild lists only key 9.
    rediscover(h);
    EXPECT_EQ(items(h.k().drivers), QStringList{"Tenth"});
    EXPECT_EQ(h.f().DrvPath->Lines(), QStringList{kClassPath + "9"});
    EXPECT_EQ(h.f().DrvName->Lines(), QStringList{"j.drv"});
}

TEST(DriverDiscovery, ValueOfTheWrongKindStopsWithWhatWasListedKept) {
    Harness h;
    h.writeRegistry(driver(0, "First", "d0", "a.drv") +
                    section(driverKey(1), {"\"DriverDate\"=dword:00000001"}) +
                    driver(2, "Third", "d2", "c.drv"));
    h.start();
    h.script.clear();
    // Run through guarded, the failure becomes a single Critical box whose text names DriverDate.
    h.k().guarded([&] { h.k().initiera_gfx(); });
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(h.script.seen[0].text.contains("DriverDate", Qt::CaseInsensitive));
    // The second driver's path was listed before its date failed.
    EXPECT_EQ(h.f().DrvPath->Lines(), (QStringList{kClassPath + "0", kClassPath + "1"}));
    // The date list stops at d0. Key 1's description and name are never added, and key 2 is never
    // reached.
    EXPECT_EQ(h.f().DrvDate->Lines(), QStringList{"d0"});
    EXPECT_EQ(items(h.k().drivers), QStringList{"First"});
    EXPECT_EQ(h.f().DrvName->Lines(), QStringList{"a.drv"});
}

}  // namespace
