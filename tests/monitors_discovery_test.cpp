// The monitor page: discovery, loading a monitor, re-reading and saving.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/tmemo.h"
#include "tests/support/harness.h"

namespace {

const QString kClass =
    QStringLiteral("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class");

// Swaps the last character of kMonitor0 for the digit, so '2' names the key that section("0002")
// writes and that discovery lists in MonPath.
QString monitorKey(char digit) {
    return kMonitor0.left(kMonitor0.size() - 1) + QChar(digit);
}

// A display driver, so start-up has nothing to complain about, and a
// 1024 x 768 screen; the monitor keys are added by each test.
QString machine(const QString& monitors) {
    // No opening bracket here: callers prepend "[", so a section can go before it, as the root one
    // does below. The monitor sections follow the empty MODES section and come before the current
    // config.
    return kClass + "\\display\\0000]\n\"DriverDesc\"=\"Test adapter\"\n" + "[" + kClass +
           "\\display\\0000\\DEFAULT]\n\"drv\"=\"test.drv\"\n" + "[" + kClass +
           "\\display\\0000\\MODES\\16\\1024,768]\n" + monitors +
           "[HKEY_CURRENT_CONFIG\\Display\\Settings]\n\"Resolution\"=\"1024,768\"\n"
           "\"BitsPerPixel\"=\"16\"\n";
}
// Each value line must end in a newline; with no values the section makes an empty key.
QString section(const QString& relative, const QString& values = {}) {
    return "[" + kClass + "\\Monitor\\" + relative + "]\n" + values;
}

class MonitorPage : public ::testing::Test {
  protected:
    // The registry is written before the program starts, because start-up already loads the first
    // monitor, as the tests that check the edits right after start show.
    void start(const QString& monitors) {
        h.writeRegistry("[" + machine(monitors));
        h.start();
    }
    // The user picks item i of the monitor list.
    void pick(int i) {
        h.k().monitors->setCurrentIndex(i);
        emit h.k().monitors->activated(i);
    }
    // The sync edit holds the value's third and fourth fields joined by a comma, so "+,+" stands
    // for two fields.
    void edits(const char* maxRes, const char* hf, const char* vf, const char* sync) {
        EXPECT_EQ(h.k().max_res->text(), QString::fromLatin1(maxRes));
        EXPECT_EQ(h.k().H_freq->text(), QString::fromLatin1(hf));
        EXPECT_EQ(h.k().V_freq->text(), QString::fromLatin1(vf));
        EXPECT_EQ(h.k().HV_sync->text(), QString::fromLatin1(sync));
    }
    Harness h;
};

// There is no 0001 key, so discovery must skip the gap. 0002 has no DriverDesc and a different
// mode key name.
const QString kTwoMonitors =
    section("0000",
            "\"DriverDesc\"=\"First monitor\"\n\"maxresolution\"=\"1280,1024\"\n"
            "\"dpms\"=\"1\"\n") +
    section("0000\\modes\\1280,1024", "\"mode1\"=\"30-64,60-85,+,+\"\n") +
    section("0002", "\"maxresolution\"=\"1600,1200\"\n\"dpms\"=\"0\"\n") +
    section("0002\\modes\\1600,1200", "\"mode1\"=\"31.5-95,50-160,-,-\"\n");

TEST_F(MonitorPage, DiscoveryPairsItemsWithPathsAcrossGaps) {
    start(kTwoMonitors);
    TKelvane& k = h.k();
    k.initiera_monitors();
    ASSERT_EQ(k.monitors->count(), 2);
    EXPECT_EQ(k.monitors->itemText(0), "First monitor");
    EXPECT_EQ(k.monitors->itemText(1), QString());  // no "driverdesc"
    // MonPath pairs with the list by position: item 1 goes with 0002, not 0001.
    EXPECT_EQ(h.f().MonPath->Lines(), QStringList({monitorKey('0'), monitorKey('2')}));
    EXPECT_EQ(k.monitors->currentIndex(), -1);

    // Loading 0002 turns energy off, because its dpms is "0", and sets monsave to the name of its
    // mode key.
    pick(1);
    edits("1600,1200", "31.5-95", "50-160", "-,-");
    EXPECT_FALSE(k.energy->isChecked());
    EXPECT_EQ(h.f().monsave->text(), "1600,1200");
    pick(0);
    edits("1280,1024", "30-64", "60-85", "+,+");
    EXPECT_TRUE(k.energy->isChecked());
    // The tooltip carries the chosen item's text.
    EXPECT_EQ(k.monitors->toolTip(), "First monitor");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();
}

TEST_F(MonitorPage, ModeValueFillsTheEdits) {
    start(section("0000", "\"DriverDesc\"=\"M\"\n") + section("0000\\modes\\640,480"));
    struct Case {
        const char* mode1;  // nullptr: no value
        const char* hf;
        const char* vf;
        const char* sync;
    };
    // Traced cases: "30-64,60-85,+" shows sync "+," because the fourth field is empty.
    // "30-64,60-85,,+" shows no sync at all. Quoted fields show without their quotes. A fifth
    // field is not shown.
    const Case cases[] = {
        {"30-64,60-85,+,+", "30-64", "60-85", "+,+"},
        {"30-64, 60-85,+,+", "30-64", "60-85", "+,+"},
        {"30-64,60-85", "30-64", "60-85", ""},
        {"30-64,60-85,+", "30-64", "60-85", "+,"},
        {"30-64,60-85,+,+,fifth", "30-64", "60-85", "+,+"},
        {"\"30-64\",\"60-85\",\"+\",\"-\"", "30-64", "60-85", "+,-"},
        {",60-85,+,+", "", "60-85", "+,+"},
        {"30-64,60-85,,+", "30-64", "60-85", ""},
        // A blank inside a field splits it; the fields are shown whole.
        {"30 -64,60-85", "30", "-64", "60-85,"},
        {"", "", "", ""},
        {nullptr, "", "", ""},
    };
    const QString modeKey = kMonitor0 + "\\modes\\640,480";
    for (const Case& c : cases) {
        // Start from a full page, so that what is not in the value is seen cleared.
        h.setValue(modeKey, "mode1", "1-2,3-4,+,-");
        h.k().GetMonitorClick();
        ASSERT_EQ(h.k().HV_sync->text(), "+,-");
        if (c.mode1) {
            h.setValue(modeKey, "mode1", QString::fromLatin1(c.mode1));
        } else {
            h.deleteKey(modeKey);
            h.setValue(modeKey, "other", "x");
        }
        h.k().GetMonitorClick();
        // Monitor 0000 has no maxresolution, so that edit stays empty in every case.
        edits("", c.hf, c.vf, c.sync);
        SCOPED_TRACE(c.mode1 ? c.mode1 : "(missing)");
    }
}

// These stored texts are longer than the edits' usual limits, yet they load whole and save back
// unchanged.
TEST_F(MonitorPage, LongStoredTextsAreShownAndSavedWhole) {
    start(section("0000", "\"maxresolution\"=\"10240,7680\"\n") +
          section("0000\\modes\\m", "\"mode1\"=\"100.5-120.5,100.5-240.5,+/-,-/+\"\n"));
    // Nothing is picked: start-up has already loaded the first monitor.
    edits("10240,7680", "100.5-120.5", "100.5-240.5", "+/-,-/+");
    h.k().SaveMonitorClick();
    EXPECT_EQ(h.value(kMonitor0, "maxresolution"), "10240,7680");
    EXPECT_EQ(h.value(kMonitor0 + "\\modes\\m", "mode1"), "100.5-120.5,100.5-240.5,+/-,-/+");
    // Typing stays limited as designed once the page shows short texts.
    h.setValue(kMonitor0, "maxresolution", "800,600");
    h.setValue(kMonitor0 + "\\modes\\m", "mode1", "30-64,60-85,+,+");
    h.k().GetMonitorClick();
    // After short texts are loaded the limits are back at 9, 10 and 3.
    EXPECT_EQ(h.k().max_res->maxLength(), 9);
    EXPECT_EQ(h.k().H_freq->maxLength(), 10);
    EXPECT_EQ(h.k().HV_sync->maxLength(), 3);
}

// Only the exact text "1" checks energy; "01", " 1", an empty value and no value all leave it
// clear. The value's name matches whatever its case, as "DPMS" shows.
TEST_F(MonitorPage, DpmsChecksEnergyOnlyForExactlyOne) {
    struct Case {
        const char* line;  // the dpms line of the second monitor, or none
        bool checked;
    };
    const Case cases[] = {{"\"dpms\"=\"1\"\n", true},   {"\"dpms\"=\"0\"\n", false},
                          {"\"dpms\"=\"\"\n", false},   {"", false},
                          {"\"dpms\"=\"01\"\n", false}, {"\"dpms\"=\" 1\"\n", false},
                          {"\"DPMS\"=\"1\"\n", true}};
    for (const Case& c : cases) {
        // Each case needs its own harness, because the registry must be written before start-up.
        Harness fresh;
        fresh.writeRegistry("[" + machine(section("0000", "\"dpms\"=\"1\"\n") +
                                          section("0001", QString::fromLatin1(c.line))));
        fresh.start();
        // The first monitor checks energy, so an unchecked result proves the second one cleared
        // it.
        ASSERT_TRUE(fresh.k().energy->isChecked());
        fresh.k().monitors->setCurrentIndex(1);
        fresh.k().monitorsChange();
        EXPECT_EQ(fresh.k().energy->isChecked(), c.checked) << c.line;
    }
}

TEST_F(MonitorPage, NoMonitorChosenReadsNothingFromTheRoot) {
    // Values at the root of the hive must not show up as a monitor's.
    h.writeRegistry("[HKEY_LOCAL_MACHINE]\n\"maxresolution\"=\"640,480\"\n\"dpms\"=\"1\"\n[" +
                    machine(section("0000", "\"maxresolution\"=\"1280,1024\"\n\"dpms\"=\"1\"\n") +
                            section("0000\\modes\\x", "\"mode1\"=\"30-64,60-85,+,+\"\n")));
    h.start();
    TKelvane& k = h.k();
    ASSERT_TRUE(k.energy->isChecked());
    // With no item chosen the edits and energy are cleared, but monsave keeps "x" from the
    // start-up load of 0000.
    k.monitors->setCurrentIndex(-1);
    k.monitorsChange();
    edits("", "", "", "");
    EXPECT_FALSE(k.energy->isChecked());
    EXPECT_EQ(h.f().monsave->text(), "x");
    EXPECT_EQ(k.monitors->toolTip(), QString());
}

TEST_F(MonitorPage, AMonitorKeyThatDoesNotOpenKeepsEnergyAndModeName) {
    start(kTwoMonitors);
    TKelvane& k = h.k();
    ASSERT_TRUE(k.energy->isChecked());
    // The key goes after discovery, so item 1 still points at a path that no longer opens.
    h.deleteKey(monitorKey('2'));
    k.monitors->setCurrentIndex(1);
    k.monitorsChange();
    edits("", "", "", "");
    // A failed open clears the edits but leaves energy and monsave as monitor 0000 set them.
    EXPECT_TRUE(k.energy->isChecked());
    EXPECT_EQ(h.f().monsave->text(), "1280,1024");
}

TEST_F(MonitorPage, GetDiscardsEditsAndKeepsThePosition) {
    start(section("0000", "\"DriverDesc\"=\"A\"\n\"maxresolution\"=\"1024,768\"\n") +
          section("0001", "\"DriverDesc\"=\"B\"\n\"maxresolution\"=\"1152,864\"\n") +
          section("0002", "\"DriverDesc\"=\"C\"\n\"maxresolution\"=\"1600,1200\"\n"));
    TKelvane& k = h.k();
    pick(1);
    k.max_res->setText("999,999");
    // Get re-reads the chosen monitor, dropping the typed "999,999".
    k.GetMonitorClick();
    EXPECT_EQ(k.monitors->currentIndex(), 1);
    EXPECT_EQ(k.max_res->text(), "1152,864");

    // The chosen monitor's key has gone: the same position in the shorter list.
    h.deleteKey(monitorKey('0'));
    k.GetMonitorClick();
    ASSERT_EQ(k.monitors->count(), 2);
    EXPECT_EQ(k.monitors->currentIndex(), 1);
    EXPECT_EQ(k.monitors->currentText(), "C");
    EXPECT_EQ(k.max_res->text(), "1600,1200");

    // Now the list is too short for the position: nothing chosen.
    h.deleteKey(monitorKey('2'));
    // Only B is left, so position 1 is out of range: nothing is chosen, the edits are empty and no
    // message appears.
    k.GetMonitorClick();
    ASSERT_EQ(k.monitors->count(), 1);
    EXPECT_EQ(k.monitors->currentIndex(), -1);
    EXPECT_EQ(k.max_res->text(), QString());
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();
}

TEST_F(MonitorPage, SaveWritesTheEditsUnchanged) {
    start(kTwoMonitors);
    TKelvane& k = h.k();
    k.max_res->setText("1600,1200");
    k.energy->setChecked(false);
    k.H_freq->setText(" 31-95");
    k.V_freq->setText("50-160");
    k.HV_sync->setText("-,-");
    // The chosen monitor is still 0000 from start-up. The edits are written as typed, leading
    // blank included, and mode1 is H, V and sync joined by commas.
    k.SaveMonitorClick();
    EXPECT_EQ(h.value(monitorKey('0'), "maxresolution"), "1600,1200");
    EXPECT_EQ(h.value(monitorKey('0'), "dpms"), "0");
    EXPECT_EQ(h.value(monitorKey('0') + "\\modes\\1280,1024", "mode1"), " 31-95,50-160,-,-");
    // Saving changes no control and re-reads nothing.
    EXPECT_EQ(k.H_freq->text(), " 31-95");

    k.energy->setChecked(true);
    for (QLineEdit* e : {k.H_freq, k.V_freq, k.HV_sync}) e->clear();
    k.SaveMonitorClick();
    EXPECT_EQ(h.value(monitorKey('0'), "dpms"), "1");
    // Three empty edits still write their two separating commas.
    EXPECT_EQ(h.value(monitorKey('0') + "\\modes\\1280,1024", "mode1"), ",,");
    // The other monitor is untouched.
    EXPECT_EQ(h.value(monitorKey('2'), "maxresolution"), "1600,1200");
    EXPECT_EQ(h.value(monitorKey('2') + "\\modes\\1600,1200", "mode1"), "31.5-95,50-160,-,-");
}

// An empty max resolution edit writes nothing, so the stored 1280,1024 survives.
TEST_F(MonitorPage, SaveWithEmptyMaxResolutionKeepsTheStoredOne) {
    start(kTwoMonitors);
    h.k().max_res->clear();
    h.k().SaveMonitorClick();
    EXPECT_EQ(h.value(monitorKey('0'), "maxresolution"), "1280,1024");
}

// Saving writes four fields built from the edits, so the fifth field in the stored value is lost.
TEST_F(MonitorPage, SaveDropsAFifthField) {
    start(section("0000") + section("0000\\modes\\m", "\"mode1\"=\"30-64,60-85,+,+,extra\"\n"));
    h.k().SaveMonitorClick();
    EXPECT_EQ(h.value(kMonitor0 + "\\modes\\m", "mode1"), "30-64,60-85,+,+");
}

// Two mode keys: the 800,600 key, listed first, fills temp and the edits, and only that key is
// saved.
TEST_F(MonitorPage, FirstOfTwoModeKeysIsShownAndSaved) {
    start(section("0000") + section("0000\\modes\\800,600", "\"mode1\"=\"30-50,60-75,+,+\"\n") +
          section("0000\\modes\\1024,768", "\"mode1\"=\"30-64,60-85,-,-\"\n"));
    EXPECT_EQ(h.f().temp->Count(), 4);  // the fields of the value shown
    edits("", "30-50", "60-75", "+,+");
    h.k().H_freq->setText("31-52");
    h.k().SaveMonitorClick();
    EXPECT_EQ(h.value(kMonitor0 + "\\modes\\800,600", "mode1"), "31-52,60-75,+,+");
    EXPECT_EQ(h.value(kMonitor0 + "\\modes\\1024,768", "mode1"), "30-64,60-85,-,-");
}

TEST_F(MonitorPage, MonitorWithoutModesKeyKeepsThePreviousModeName) {
    // The text is cut before 0002's modes section, so monitor 0002 has no mode key.
    start(kTwoMonitors.left(kTwoMonitors.indexOf("[" + kClass + "\\Monitor\\0002\\modes")));
    TKelvane& k = h.k();
    ASSERT_EQ(h.f().monsave->text(), "1280,1024");
    pick(1);
    // Picking 0002 leaves monsave at 0000's mode key name.
    EXPECT_EQ(h.f().monsave->text(), "1280,1024");
    edits("1600,1200", "", "", "");
    k.H_freq->setText("30-50");
    k.energy->setChecked(true);
    k.SaveMonitorClick();
    // The monitor's own values are saved; no mode key appears for it.
    EXPECT_EQ(h.value(monitorKey('2'), "dpms"), "1");
    // Saving does not create a modes key for 0002, and it writes no mode under the name monsave
    // keeps for 0000.
    EXPECT_FALSE(h.keyExists(monitorKey('2') + "\\modes"));
    EXPECT_EQ(h.value(monitorKey('0') + "\\modes\\1280,1024", "mode1"), "30-64,60-85,+,+");
}

// A modes key with no subkeys: monsave is empty and no mode1 is written at any level.
TEST_F(MonitorPage, EmptyModesKeyWritesNoModeValueAnywhere) {
    start(section("0000", "\"dpms\"=\"0\"\n") + section("0000\\modes"));
    TKelvane& k = h.k();
    EXPECT_EQ(h.f().monsave->text(), QString());
    k.H_freq->setText("30-64");
    k.energy->setChecked(true);
    k.SaveMonitorClick();
    EXPECT_EQ(h.value(kMonitor0, "dpms"), "1");
    EXPECT_EQ(h.value(kMonitor0, "mode1"), QString());
    EXPECT_EQ(h.value(kMonitor0 + "\\modes", "mode1"), QString());
    TRegistry reg(*h.store);
    ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes", false));
    // No subkey is created under modes either.
    EXPECT_TRUE(reg.GetKeyNames().isEmpty());
}

TEST_F(MonitorPage, SaveWithNoMonitorChosenWritesNothing) {
    start(kTwoMonitors);
    TKelvane& k = h.k();
    k.monitors->setCurrentIndex(-1);
    k.max_res->setText("640,480");
    k.H_freq->setText("30-64");
    // Every registry change lands in the file at once.
    const QByteArray before = h.readFile("system.reg");
    k.SaveMonitorClick();
    EXPECT_EQ(h.readFile("system.reg"), before);
    // An empty key path reads the root, where the edits would land if saving fell back to it.
    EXPECT_EQ(h.value("", "maxresolution"), QString());
    EXPECT_EQ(h.value("", "dpms"), QString());
}

TEST_F(MonitorPage, AValueOfTheWrongKindEndsTheLoadWithAnErrorBox) {
    start(kTwoMonitors +
          section("0003", "\"maxresolution\"=\"800,600\"\n\"dpms\"=dword:00000001\n"));
    // Item 2 is monitor 0003, whose dpms is a dword instead of a string.
    pick(2);
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    EXPECT_EQ(h.script.seen[0].icon, QMessageBox::Critical);
    // What was done before the failing read stays done.
    edits("800,600", "", "", "");
    // maxresolution was read before the failure and is shown, but the load ends before the mode
    // key, so monsave keeps 0000's name.
    EXPECT_EQ(h.f().monsave->text(), "1280,1024");
}

}  // namespace
