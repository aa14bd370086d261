// The monitor table without a window: discovery, loading an entry into a
// recording view, saving it back, the mode subkey name kept between them,
// and the visible lines the hints are estimated for.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "monitors/monitor_table.h"
#include "platform/registry.h"
#include "tests/support/store_reading.h"

namespace {

const QString kClass = "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Monitor\\";
// Ends in 000, so appending the last digit, as in kKey + "0", names entry 0000.
const QString kKey = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\000";

QString section(const QString& relative, const QString& values = {}) {
    // Sections use CRLF line ends, and each is followed by a blank line.
    return kClass + relative + "]\r\n" + values + "\r\n";
}

struct Fixture {
    // Discovery runs in the constructor, so every test starts with names and paths already listed.
    explicit Fixture(const QString& body) {
        store = storeOver(dir.path(), body);
        table = std::make_unique<MonitorTable>(*store);
        table->discover();
    }
    QString value(const QString& key, const QString& name) {
        // Keys are relative to kKey, so "2\\modes\\1280,1024" names a subkey of entry 0002; in
        // these tests a missing key reads as "<no key>".
        return storedValue(*store, kKey + key, name);
    }
    QByteArray file() { return fileBytes(dir.filePath("system.reg")); }
    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<MonitorTable> table;
};

// Each field stays empty until the table calls the matching show method, which lets a test tell
// "not shown" from "shown empty".
struct Recorded : MonitorEntryView {
    std::optional<QString> maxRes;
    std::optional<bool> energy;
    std::optional<MonitorMode> mode;
    void showMaxResolution(const QString& t) override { maxRes = t; }
    void showEnergy(bool on) override { energy = on; }
    void showMode(const MonitorMode& m) override { mode = m; }
};

// Entry 0001 is left out, and 0002 has neither a DriverDesc nor a modes key.
const QString kTwo = section("0000",
                             "\"DriverDesc\"=\"First\"\r\n\"maxresolution\"=\"1280,1024\"\r\n"
                             "\"dpms\"=\"1\"\r\n") +
                     section("0000\\modes\\1280,1024", "\"mode1\"=\"30-64,60-85,+,+\"\r\n") +
                     section("0000\\modes\\640,480", "\"mode1\"=\"1-2,3-4\"\r\n") +
                     section("0002", "\"maxresolution\"=\"1600,1200\"\r\n\"dpms\"=\"0\"\r\n");

TEST(MonitorTable, DiscoveryPairsNamesWithPathsAcrossGaps) {
    Fixture f(kTwo);
    // The gap at 0001 is skipped; the unnamed 0002 gets an empty name while its path still points
    // at 0002.
    EXPECT_EQ(f.table->names.lines(), (QStringList{"First", ""}));
    EXPECT_EQ(f.table->paths.lines(), (QStringList{kKey + "0", kKey + "2"}));
}

TEST(MonitorTable, LoadShowsWhatTheEntryHolds) {
    struct Case {
        const char* name;
        QString dpms;
        QString mode1;  // null: no modes key
        bool energy;
        std::optional<MonitorMode> mode;
        QString modeName;
    };
    // Of these dpms values only "1" turns energy on; "01" and " 1" read as off. With no modes key,
    // no mode is shown and the mode name keeps its starting value, "monsave" in a fresh table.
    const Case cases[] = {
        {"full", "1", "30-64,60-85,+,+", true, MonitorMode{"30-64", "60-85", "+,+"}, "m"},
        {"two fields", "0", "30-64,60-85", false, MonitorMode{"30-64", "60-85", ""}, "m"},
        {"one polarity", "01", "30-64,60-85,+", false, MonitorMode{"30-64", "60-85", "+,"}, "m"},
        {"blank dpms", " 1", "", false, MonitorMode{"", "", ""}, "m"},
        {"no modes key keeps the name", "1", QString(), true, std::nullopt, "monsave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString body =
            section("0003", "\"maxresolution\"=\"800,600\"\r\n\"dpms\"=\"" + c.dpms + "\"\r\n");
        if (!c.mode1.isNull())
            body += section("0003\\modes\\m", "\"mode1\"=\"" + c.mode1 + "\"\r\n");
        Fixture f(body);
        Recorded seen;
        f.table->load(0, seen);
        EXPECT_EQ(seen.maxRes, "800,600");
        EXPECT_EQ(seen.energy, c.energy);
        ASSERT_EQ(seen.mode.has_value(), c.mode.has_value());
        if (c.mode) {
            EXPECT_EQ(seen.mode->hRange, c.mode->hRange);
            EXPECT_EQ(seen.mode->vRange, c.mode->vRange);
            EXPECT_EQ(seen.mode->sync, c.mode->sync);
        }
        EXPECT_EQ(f.table->modeName(), c.modeName);
    }
}

TEST(MonitorTable, ModeNameIsKeptAcrossMonitorsAndUsedBySave) {
    Fixture f(kTwo);
    int heard = 0;
    // Counts each change of the mode name, so the test can prove that a load without a modes key
    // reports none.
    f.table->setModeNameObserver([&] { ++heard; });
    Recorded first;
    f.table->load(0, first);
    // The first subkey in stored order, and the temp list ends with the fields.
    EXPECT_EQ(f.table->modeName(), "1280,1024");
    EXPECT_EQ(f.table->temp.lines(), (QStringList{"30-64", "60-85", "+", "+"}));
    EXPECT_EQ(heard, 1);

    // Monitor 0002 has no modes key: the name stays, its mode key does not
    // open, and a save writes no mode entry for it.
    Recorded second;
    f.table->load(1, second);
    EXPECT_EQ(second.energy, false);
    EXPECT_FALSE(second.mode.has_value());
    EXPECT_EQ(f.table->modeName(), "1280,1024");
    // An empty max resolution leaves the stored one in place while dpms follows the energy flag;
    // with no modes key the save creates no mode subkey.
    f.table->save(1, {"", true, {"1-2", "3-4", "+,+"}});
    EXPECT_EQ(f.value("2", "dpms"), "1");
    EXPECT_EQ(f.value("2", "maxresolution"), "1600,1200");
    EXPECT_EQ(f.value("2\\modes\\1280,1024", "mode1"), "<no key>");

    // A name set by hand picks the subkey a save writes.
    f.table->setModeName("640,480");
    EXPECT_EQ(heard, 2);
    // The save goes to the 640,480 subkey named by hand and leaves the 1280,1024 entry as loaded;
    // an empty sync part still leaves a trailing comma.
    f.table->save(0, {"1024,768", false, {"30-70", "50-120", ""}});
    EXPECT_EQ(f.value("0\\modes\\640,480", "mode1"), "30-70,50-120,");
    EXPECT_EQ(f.value("0\\modes\\1280,1024", "mode1"), "30-64,60-85,+,+");
    EXPECT_EQ(f.value("0", "maxresolution"), "1024,768");
    EXPECT_EQ(f.value("0", "dpms"), "0");
}

TEST(MonitorTable, NothingIsReadOrWrittenWithoutAMonitorOrAModeName) {
    struct Case {
        const char* name;
        int index;
        QString modeName;
    };
    const Case cases[] = {
        {"none chosen", -1, "1280,1024"},
        {"past the list", 2, "1280,1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root section also holds maxresolution and dpms, so a load that fell back to it would
        // show them.
        Fixture f(
            "[HKEY_LOCAL_MACHINE]\r\n\"maxresolution\"=\"640,480\"\r\n\"dpms\"=\"1\"\r\n\r\n" +
            kTwo);
        Recorded seen;
        f.table->load(c.index, seen);
        EXPECT_FALSE(seen.maxRes.has_value());
        // Energy is still shown, as off, with no monitor chosen, while the max resolution is not
        // shown at all.
        EXPECT_EQ(seen.energy, false);
        const QByteArray before = f.file();
        f.table->save(c.index, {"1,1", true, {"1-2", "3-4", ""}});
        // Comparing the whole file proves that a save for an index outside the list wrote nothing.
        EXPECT_EQ(f.file(), before);
    }
    // An empty modes key leaves the name empty: no mode entry is written anywhere.
    Fixture f(section("0000", "\"dpms\"=\"1\"\r\n") + section("0000\\modes"));
    Recorded seen;
    f.table->load(0, seen);
    EXPECT_EQ(f.table->modeName(), "");
    f.table->save(0, {"", false, {"1-2", "3-4", ""}});
    // Energy off is written to dpms, but no mode1 value appears under the empty modes key.
    EXPECT_EQ(f.value("0\\modes", "mode1"), "");
    EXPECT_EQ(f.value("0", "dpms"), "0");
}

TEST(MonitorTable, VisibleLinesOfAResolutionKey) {
    const std::pair<const char*, int> cases[] = {
        {"1024,768", 768}, {"1280,1024", 1024}, {"1024", 0},  {"1024,", 0},
        {"1024,x", 0},     {"1024,$300", 768},  {"1,2,3", 0}, {",480", 480},
    };
    // The line count is the second comma field read as a whole number, with $ hexadecimal allowed
    // ($300 is 768). A missing or non-numeric field, or a key with three fields, gives 0, while an
    // empty width still yields the height.
    for (const auto& [key, lines] : cases) EXPECT_EQ(visibleLines(key), lines) << key;
}

TEST(MonitorTable, EstimateOfTheLoadedRanges) {
    Fixture f(kTwo);
    Recorded seen;
    f.table->load(0, seen);
    ASSERT_TRUE(seen.mode.has_value());
    // 30-64 kHz and 60-85 Hz: 1024 x 768 gives 79.8 Hz, 800 x 600 the cap.
    EXPECT_NEAR(seen.mode->maxRefresh(visibleLines("1024,768")), 79.8085, 1e-4);
    EXPECT_DOUBLE_EQ(seen.mode->maxRefresh(visibleLines("800,600")), 85.0);
}

}  // namespace
