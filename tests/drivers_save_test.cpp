// Writing the grid back: checked depths only, deletes, flags, refusals.
#include <gtest/gtest.h>

#include <QDir>

#include "modes/screen_mode.h"
#include "tests/drivers_support.h"

namespace {

using drv::depths;
using drv::driver;
using drv::driverKey;
using drv::load;
using drv::mode;
using drv::modeKey;
using drv::pick;
using drv::section;
using drv::text;

// This is the text the harness reads back for a missing key or value. A row that was unchecked and
// saved compares equal to it.
const QString kNoKey = "<no key>";
// The exact wording, including the CR LF, is compared against the dialog text.
const QString kVgaWarning =
    "Messing with the standard VGA-driver is not recommended!\r\nSave anyway?";

// Driver 0000 with 1024,768 at every depth (plus a value the save must keep)
// and 640,480 at 16 bits.
QString cardWithModes(const QString& drvName = "card.drv") {
    QString s = driver(0, "Card", "d", drvName);
    for (int depth : {8, 16, 24, 32})
        s += section(modeKey(0, depth, "1024,768"),
                     {text("RefreshRate", "60"), text("Other", "keep")});
    return s + mode(0, 16, "640,480", "75");
}

// The test checks whether the resolution list offers w x h. A new entry after a save shows that
// the mode lists were refreshed.
bool listsResolution(TKelvane& k, int w, int h) {
    return k.ResolutionBox->findText(resolutionText(w, h)) >= 0;
}

void save(Harness& h) {
    // Clearing the recorded dialogs first means seen holds only what this save raised.
    h.script.clear();
    h.k().guarded([&] { h.k().SaveGfxSettingsClick(); });
}

TEST(DriverSave, CheckedDepthsOnlyRowByRow) {
    struct Case {
        const char* name;
        QString label;  // null: row 11 unchecked
        QString written;
    };
    const Case cases[] = {
        {"optimal", "Optimal", "-1"},
        {"default", "Default", "0"},
        {"listed rate", "85 Hz", "85"},
        {"unchecked", QString(), kNoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.writeRegistry(cardWithModes());
        h.start();
        // The stored 1024,768 mode loads as a checked row 11 before the test changes it.
        ASSERT_TRUE(h.k().c11->isChecked());
        depths(h.k(), true, false, false, true);
        if (c.label.isNull()) {
            h.k().c11->setChecked(false);
        } else {
            pick(h.k(), 11, c.label);
        }
        save(h);
        EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
        for (int depth : {8, 32}) {
            EXPECT_EQ(h.value(modeKey(0, depth, "1024,768"), "RefreshRate"), c.written) << depth;
            // Only the rate is written; the key's other values stay.
            if (!c.label.isNull()) {
                EXPECT_EQ(h.value(modeKey(0, depth, "1024,768"), "Other"), "keep");
            }
            // Row 6 was checked at 75 Hz: created for the checked depths.
            EXPECT_EQ(h.value(modeKey(0, depth, "640,480"), "RefreshRate"), "75") << depth;
        }
        for (int depth : {16, 24}) {
            EXPECT_EQ(h.value(modeKey(0, depth, "1024,768"), "RefreshRate"), "60") << depth;
            EXPECT_EQ(h.value(modeKey(0, depth, "1024,768"), "Other"), "keep") << depth;
        }
        EXPECT_FALSE(h.keyExists(modeKey(0, 24, "640,480")));
        EXPECT_EQ(h.f().Hz->Line(10), c.label.isNull() ? "*" : c.written);
    }
}

TEST(DriverSave, AddedChoicesAreWrittenAsReadOrTyped) {
    Harness h;
    // The stored " 85" keeps its leading space. It becomes its own choice and is written back
    // unchanged.
    h.writeRegistry(driver(0, "Card", "d", "card.drv") + mode(0, 16, "1152,864", " 85"));
    h.start();
    h.script.answerInput(true, "+90");
    h.k().AddHzClick();
    pick(h.k(), 11, "+90 Hz *");
    depths(h.k(), false, true, false, false);
    save(h);
    EXPECT_TRUE(h.script.seen.empty());
    EXPECT_EQ(h.value(modeKey(0, 16, "1152,864"), "RefreshRate"), " 85");
    // The typed "+90" is written as typed, not as a converted number.
    EXPECT_EQ(h.value(modeKey(0, 16, "1024,768"), "RefreshRate"), "+90");
}

TEST(DriverSave, CheckedRowWithoutSelectionWritesEmptyAndTheGridIsNotReloaded) {
    Harness h;
    h.writeRegistry(cardWithModes());
    h.start();
    // Row 5 is checked with no selection, and the empty string is written for it. The depths it
    // reaches (8, 16, 32, not 24) are those checked after start.
    h.k().h5->setCurrentIndex(-1);
    h.k().c5->setChecked(true);
    save(h);
    for (int depth : {8, 16, 32})
        EXPECT_EQ(h.value(modeKey(0, depth, "640,400"), "RefreshRate"), "") << depth;
    EXPECT_FALSE(h.keyExists(modeKey(0, 24, "640,400")));
    // The grid keeps what it showed.
    EXPECT_EQ(h.k().h5->currentIndex(), -1);
    EXPECT_TRUE(h.k().c5->isChecked());
    // Reloading reads the empty value as a checked Default, which matches the load rule for empty
    // values.
    load(h.k(), 0);
    EXPECT_EQ(drv::row(h.k(), 5), (drv::Row{true, "Default", true}));
}

// Driver 1 has no modes. Saving with only 24 bits checked creates MODES\24 and the checked row's
// key, but no key for other depths or unchecked rows.
TEST(DriverSave, MissingModesAndDepthKeysAreCreated) {
    Harness h;
    h.writeRegistry(cardWithModes() + driver(1, "Bare", "d", "bare.drv"));
    h.start();
    load(h.k(), 1);
    depths(h.k(), false, false, true, false);
    pick(h.k(), 6, "85 Hz");
    save(h);
    EXPECT_TRUE(h.script.seen.empty());
    EXPECT_EQ(h.value(modeKey(1, 24, "640,480"), "RefreshRate"), "85");
    EXPECT_FALSE(h.keyExists(driverKey(1) + "\\MODES\\8"));
    EXPECT_FALSE(h.keyExists(driverKey(1) + "\\MODES\\16"));
    EXPECT_FALSE(h.keyExists(modeKey(1, 24, "1024,768")));
}

TEST(DriverSave, StandardVgaDriverAsksFirst) {
    struct Case {
        QString drvName;
        bool warned;
        QMessageBox::StandardButton answer;
        bool saved;
    };
    // Only the exact lower-case "vga.drv" triggers the warning. Answering No leaves the file, the
    // Hz lines and the resolution list as they were. Answering Yes, or using any other name, saves
    // and refreshes the lists.
    const Case cases[] = {
        {"vga.drv", true, QMessageBox::Yes, true},
        {"vga.drv", true, QMessageBox::No, false},
        {"VGA.DRV", false, QMessageBox::No, true},
        {"Vga.drv", false, QMessageBox::No, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drvName.toStdString() + (c.answer == QMessageBox::Yes ? " yes" : " no"));
        Harness h;
        h.writeRegistry(cardWithModes(c.drvName));
        h.start();
        pick(h.k(), 11, "Optimal");
        pick(h.k(), 20, "Default");
        h.k().DDC->setChecked(true);
        const QByteArray before = h.readFile("system.reg");
        const QStringList hzBefore = h.f().Hz->Lines();
        h.script.clear();
        // An answer is queued only when the warning is expected to appear.
        if (c.warned) h.script.answer(c.answer);
        h.k().guarded([&] { h.k().SaveGfxSettingsClick(); });
        if (c.warned) {
            ASSERT_EQ(h.script.seen.size(), 1u);
            const SeenDialog& d = h.script.seen[0];
            EXPECT_EQ(d.caption, "Warning");
            EXPECT_EQ(d.text, kVgaWarning);
            EXPECT_EQ(d.buttons, (QStringList{"Yes", "No"}));
            EXPECT_EQ(d.defaultButton, "Yes");
        } else {
            EXPECT_TRUE(h.script.seen.empty());
        }
        if (c.saved) {
            EXPECT_EQ(h.value(modeKey(0, 16, "1024,768"), "RefreshRate"), "-1");
            EXPECT_EQ(h.value(driverKey(0) + "\\default", "ddc"), "1");
            EXPECT_TRUE(listsResolution(h.k(), 2048, 1536));
        } else {
            EXPECT_EQ(h.readFile("system.reg"), before);
            EXPECT_EQ(h.f().Hz->Lines(), hzBefore);
            EXPECT_FALSE(listsResolution(h.k(), 2048, 1536));
        }
    }
}

TEST(DriverSave, BootFlagsFollowTheBoxes) {
    for (bool ddc : {true, false}) {
        Harness h;
        // The store starts with each flag opposite to what is written, so the check below proves
        // the boxes were written.
        h.writeRegistry(driver(0, "Card", "d", "card.drv", ddc ? "0" : "1", ddc ? "1" : "0"));
        h.start();
        h.k().DDC->setChecked(ddc);
        h.k().resume->setChecked(!ddc);
        save(h);
        EXPECT_EQ(h.value(driverKey(0) + "\\default", "ddc"), ddc ? "1" : "0");
        EXPECT_EQ(h.value(driverKey(0) + "\\default", "resumereset"), ddc ? "0" : "1");
    }
}

TEST(DriverSave, DriverWithoutDefaultKeyGetsNoFlagsAndNoMessage) {
    Harness h;
    // A driver without a file name has no default key. Its modes are saved, but no flags are
    // written and no message is shown.
    h.writeRegistry(driver(0, "Card", "d", QString()) + mode(0, 16, "640,480", "75"));
    h.start();
    pick(h.k(), 20, "85 Hz");
    h.k().DDC->setChecked(true);
    save(h);
    EXPECT_TRUE(h.script.seen.empty());
    EXPECT_EQ(h.value(modeKey(0, 16, "2048,1536"), "RefreshRate"), "85");
    EXPECT_FALSE(h.keyExists(driverKey(0) + "\\default"));
    // The mode lists were refreshed afterwards.
    EXPECT_TRUE(listsResolution(h.k(), 2048, 1536));
}

// A Save reaches the registry whole or not at all: a write refused midway
// leaves every row, and the file, as they were.
TEST(DriverSave, RefusedWriteMidwayWritesNothing) {
    // Depths 8, 16 and 32 are checked. Rows 8 and 14 get rates, and rows 7 and 17 are unchecked,
    // which would delete 720,480 and 1600,1200. DDC is turned on. Each of these would change the
    // file if the save got that far.
    Harness h;
    h.writeRegistry(cardWithModes() + mode(0, 16, "720,480", "60") +
                    mode(0, 16, "1600,1200", "60"));
    h.start();
    depths(h.k(), true, true, false, true);
    pick(h.k(), 8, "85 Hz");
    pick(h.k(), 14, "72 Hz");
    h.k().c7->setChecked(false);
    h.k().c17->setChecked(false);
    h.k().DDC->setChecked(true);
    // The user edits the value behind "100 Hz" into one the registry file
    // cannot hold, and row 11 uses it.
    QStringList values = h.f().Memo2->Lines();
    values[7] = QString::fromUtf8("1\u03A90");
    h.f().Memo2->SetLines(values);
    pick(h.k(), 11, "100 Hz");
    const QByteArray before = h.readFile("system.reg");
    save(h);

    // One critical message names the value that failed and says nothing was written.
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(h.script.seen[0].text.contains("RefreshRate"));
    EXPECT_TRUE(h.script.seen[0].text.contains("Nothing was written."));
    EXPECT_EQ(h.readFile("system.reg"), before);
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        // Rows before the failing one are not written either.
        EXPECT_NE(h.value(modeKey(0, depth, "800,600"), "RefreshRate"), "85");
        EXPECT_EQ(h.value(modeKey(0, depth, "1024,768"), "RefreshRate"), "60");
        EXPECT_FALSE(h.keyExists(modeKey(0, depth, "1280,1024")));
    }
    EXPECT_TRUE(h.keyExists(modeKey(0, 16, "720,480")));
    EXPECT_EQ(h.value(modeKey(0, 16, "1600,1200"), "RefreshRate"), "60");
    // ddc keeps its stored "0", so the flags are not written when the modes fail.
    EXPECT_EQ(h.value(driverKey(0) + "\\default", "ddc"), "0");
    // The mode lists were not refreshed: the deleted 720 x 480 is still offered.
    EXPECT_TRUE(listsResolution(h.k(), 720, 480));
}

TEST(DriverSave, StoreThatRefusesEveryWriteNamesItsFile) {
    Harness h;
    h.writeRegistry(cardWithModes());
    h.start();
    h.k().DDC->setChecked(true);
    // Another program leaves a line that does not parse; the store now refuses
    // every change.
    QByteArray bytes = h.readFile("system.reg") + "this is no registry line\r\n";
    h.writeFile("system.reg", bytes);
    save(h);
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    // The message names the store's file in native separator form.
    EXPECT_TRUE(h.script.seen[0].text.contains(QDir::toNativeSeparators(h.file("system.reg"))))
        << h.script.seen[0].text.toStdString();
    EXPECT_EQ(h.readFile("system.reg"), bytes);
}

TEST(DriverSave, NoDriverSelectedSavesNothingAnywhere) {
    struct Case {
        const char* name;
        QString registry;
    };
    // The second case already holds a top-level MODES\16 key. Its presence shows that the check
    // for MODES\8 is not just confused by any key at the top of the store.
    const Case cases[] = {
        {"no driver found", section("\\Software")},
        {"none selected", cardWithModes() + mode(0, 16, "1280,1024", "60") +
                              section("\\MODES\\16\\1280,1024", {text("RefreshRate", "60")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.writeRegistry(c.registry);
        h.start();
        h.k().drivers->setCurrentIndex(-1);
        // The preset and the box changes give the save checked rows, unchecked rows and a new
        // depth. Any of them would write something if a driver were selected.
        h.k().Set_75HzClick();  // some rows checked, the others unchecked
        h.k().c14->setChecked(false);
        h.k().d24->setChecked(true);
        const QByteArray before = h.readFile("system.reg");
        save(h);
        ASSERT_EQ(h.script.seen.size(), 1u);
        EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
        // This message has no icon, unlike the critical message for a failed write.
        EXPECT_EQ(h.script.seen[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(h.script.seen[0].text, "No driver selected. Nothing was saved.");
        EXPECT_EQ(h.readFile("system.reg"), before);
        EXPECT_FALSE(h.keyExists("\\MODES\\8"));
        EXPECT_FALSE(h.keyExists("\\default"));
    }
}

}  // namespace
