// The driver rate table without a window: discovery, load and save round
// trips on a small registry file, the presets, custom rates, depth rules.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "drivers/rate_table.h"
#include "platform/registry.h"
#include "tests/drivers_fixture.h"
#include "tests/support/store_reading.h"

namespace {

using drv::driver;
using drv::driverKey;
using drv::mode;
using drv::modeKey;
using drv::section;
using drv::text;

// The 1024 x 768 resolution is grid row 11, which is index 10 in the zero-based checks, choices
// and hz lists, so the tests read position 10 wherever this key is used.
const QString kRes11 = "1024,768";  // row 11

// A registry file in a folder of its own, and the table over it.
struct Fixture {
    // Members are built before this body runs, so dir.path() already names the temporary folder.
    // The store is made first because the table is given the store itself, not a copy of the path.
    explicit Fixture(const QString& body) {
        store = storeOver(dir.path(), body);
        table = std::make_unique<DriverRateTable>(*store);
    }
    // When the key or value is missing, the text read back is "<no key>", as the save-then-load
    // test compares.
    QString value(const QString& key, const QString& name) {
        return storedValue(*store, key, name);
    }
    // These are the raw bytes of system.reg. Comparing them before and after a call proves that
    // the call left the file exactly as it was.
    QByteArray file() { return fileBytes(dir.filePath("system.reg")); }
    // Members are destroyed in reverse order: table, then store, then the folder. The table
    // therefore never outlives the store it reads, and the store never outlives its file.
    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<DriverRateTable> table;
};

// The grid as rows would show it after a load: checks and labels.
GridShown shown(const DriverRateTable& t, const GridChoice& g) {
    // Each row's check is paired with the label text at the chosen index. The result is what a
    // window would show, so it can be edited and passed to save().
    GridShown rows;
    for (int i = 0; i < kModeRows; ++i)
        rows[i] = {g.checks[i], t.choices.labels.line(g.choices[i])};
    return rows;
}

// Drivers are written out of order (keys 9, 0, 3), but every list comes back in key order. Driver
// 3 has no file name and gives an empty line. The warning fires once, after two paths are listed,
// so it comes before the tenth key (0009) is added.
TEST(DriverTable, DiscoveryListsKeysInOrderAndWarnsBeforeTheTenth) {
    Fixture f(driver(9, "Tenth", "d9", "j.drv") + driver(0, "First", "d0", "a.drv") +
              driver(3, "Fourth", "d3", QString()));
    int listedWhenWarned = -1;
    int warnings = 0;
    // The callback records how many paths were listed at the moment of the warning.
    EXPECT_TRUE(f.table->discover([&] {
        ++warnings;
        listedWhenWarned = f.table->paths.count();
    }));
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(listedWhenWarned, 2);
    EXPECT_EQ(f.table->descriptions.lines(), (QStringList{"First", "Fourth", "Tenth"}));
    EXPECT_EQ(f.table->dates.lines(), (QStringList{"d0", "d3", "d9"}));
    EXPECT_EQ(f.table->names.lines(), (QStringList{"a.drv", "", "j.drv"}));
    EXPECT_TRUE(f.table->paths.line(1).endsWith("display\\0003"));

    // A registry with no display drivers makes discover() return false and leaves the lists empty.
    Fixture none(section("\\Software"));
    EXPECT_FALSE(none.table->discover({}));
    EXPECT_EQ(none.table->descriptions.count(), 0);
}

// Stored rate values map to row 11 as follows. "85" selects the listed "85 Hz". "-1" is Optimal.
// An empty or missing RefreshRate reads as Default but checked. "*" and a missing key both leave
// the row unchecked. Any other text, including "085", becomes a new choice labelled "<value> Hz
// *", which raises the count from 10 to 11.
TEST(DriverTable, LoadTurnsStoredValuesIntoChoices) {
    struct Case {
        const char* name;
        QString modeSection;  // row 11 at 16 bits, or nothing
        bool checked;
        QString label;
        int choicesAfter;
    };
    const QString key = modeKey(0, 16, kRes11);
    const Case cases[] = {
        {"listed", section(key, {text("RefreshRate", "85")}), true, "85 Hz", 10},
        {"optimal", section(key, {text("RefreshRate", "-1")}), true, "Optimal", 10},
        {"empty is default", section(key, {text("RefreshRate", "")}), true, "Default", 10},
        {"no value is default", section(key, {text("X", "1")}), true, "Default", 10},
        {"star is no entry", section(key, {text("RefreshRate", "*")}), false, "Default", 10},
        {"no key", {}, false, "Default", 10},
        {"other case", section(key, {text("RefreshRate", "AB")}), true, "AB Hz *", 11},
        {"leading zero is its own", section(key, {text("RefreshRate", "085")}), true, "085 Hz *",
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(driver(0, "Card", "d", "card.drv") + c.modeSection);
        f.table->discover({});
        const GridChoice g = f.table->loadRates(0, ColourDepths{});
        EXPECT_EQ(g.checks[10], c.checked);
        EXPECT_EQ(f.table->choices.labels.line(g.choices[10]), c.label);
        // Values and labels grow together, so one index always selects a matching pair.
        EXPECT_EQ(f.table->choices.values.count(), c.choicesAfter);
        EXPECT_EQ(f.table->choices.labels.count(), c.choicesAfter);
        EXPECT_EQ(f.table->hz.count(), kModeRows);
        // A second load finds what the first added.
        f.table->loadRates(0, ColourDepths{});
        // Loading again does not add "AB" or "085" a second time; the first load's new choice is
        // matched.
        EXPECT_EQ(f.table->choices.values.count(), c.choicesAfter);
    }
}

// The depth that is read depends on which depths are checked. 8+32 reads 32, 8+24 reads 8, 24
// alone reads 24, all four read 16, and none reads 24. The save then writes only the checked
// depths. With none checked, all four stored rates stay as they were.
TEST(DriverTable, OneDepthIsReadAndEveryCheckedDepthIsWritten) {
    struct Case {
        ColourDepths depths;
        int read;
    };
    const Case cases[] = {
        {{true, false, false, true}, 32},   {{true, false, true, false}, 8},
        {{false, false, true, false}, 24},  {{true, true, true, true}, 16},
        {{false, false, false, false}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        Fixture f(driver(0, "Card", "d", "card.drv") + mode(0, 8, kRes11, "60") +
                  mode(0, 16, kRes11, "70") + mode(0, 24, kRes11, "72") +
                  mode(0, 32, kRes11, "75"));
        f.table->discover({});
        const GridChoice g = f.table->loadRates(0, c.depths);
        const std::map<int, QString> stored = {{8, "60"}, {16, "70"}, {24, "72"}, {32, "75"}};
        EXPECT_EQ(f.table->choices.values.line(g.choices[10]), stored.at(c.read));
        EXPECT_EQ(f.table->hz.line(10), stored.at(c.read));

        GridShown rows = shown(*f.table, g);
        // Row 11 is set to Optimal so the save writes "-1". Any depth still holding its own stored
        // rate was therefore not written.
        rows[10].label = "Optimal";
        ASSERT_EQ(f.table->save(0, c.depths, rows, false, false),
                  DriverRateTable::SaveResult::Saved);
        for (int depth : ColourDepths::kAll) {
            const QString after = f.value(modeKey(0, depth, kRes11), "RefreshRate");
            EXPECT_EQ(after, c.depths.has(depth) ? "-1" : stored.at(depth)) << depth;
        }
    }
}

// Rows 1, 6 and 20 are 320,200, 640,480 and 2048,1536, as the values checked below show. Depths 16
// and 32 are checked. The two trailing save flags (true, false) come back as ddc "1" and
// resumereset "0".
TEST(DriverTable, SaveThenLoadGivesTheSameGrid) {
    Fixture f(driver(0, "Card", "d", "card.drv", "0", "1") + mode(0, 16, "640,480", "75") +
              mode(0, 16, kRes11, "90") + mode(0, 32, "800,600", "60"));
    f.table->discover({});
    const ColourDepths depths{false, true, false, true};
    const GridChoice loaded = f.table->loadRates(0, depths);
    GridShown rows = shown(*f.table, loaded);
    rows[0] = {true, "Default"};   // a new entry
    rows[5] = {false, "75 Hz"};    // taken out
    rows[19] = {true, "90 Hz *"};  // a choice the load added
    ASSERT_EQ(f.table->save(0, depths, rows, true, false), DriverRateTable::SaveResult::Saved);

    EXPECT_EQ(f.value(modeKey(0, 32, "320,200"), "RefreshRate"), "0");
    // Unchecking a row deletes its key rather than writing a value.
    EXPECT_EQ(f.value(modeKey(0, 16, "640,480"), "RefreshRate"), "<no key>");
    EXPECT_EQ(f.value(modeKey(0, 32, "2048,1536"), "RefreshRate"), "90");
    // Unchecked at 16 bits, so gone at 32 bits too.
    EXPECT_EQ(f.value(modeKey(0, 32, "800,600"), "RefreshRate"), "<no key>");
    EXPECT_EQ(f.value(driverKey(0) + "\\default", "ddc"), "1");
    EXPECT_EQ(f.value(driverKey(0) + "\\default", "resumereset"), "0");

    // Labels are compared only for checked rows; an unchecked row's label is not part of what was
    // saved.
    const GridChoice again = f.table->loadRates(0, depths);
    const GridShown reread = shown(*f.table, again);
    for (int i = 0; i < kModeRows; ++i) {
        EXPECT_EQ(reread[i].checked, rows[i].checked) << i;
        if (rows[i].checked) {
            EXPECT_EQ(reread[i].label, rows[i].label) << i;
        }
    }

    std::vector<std::pair<BootFlag, bool>> flags;
    // The callback is called once per flag, Ddc first and then ResumeReset, with the stored state.
    f.table->loadBootFlags(0, [&](BootFlag fl, bool on) { flags.emplace_back(fl, on); });
    EXPECT_EQ(flags, (std::vector<std::pair<BootFlag, bool>>{{BootFlag::Ddc, true},
                                                             {BootFlag::ResumeReset, false}}));
}

// A save that cannot complete leaves the file untouched. This holds whether it returns NoDriver
// for index -1 or throws on a value the file cannot hold. In both cases hz already carries the
// values meant for the rows.
TEST(DriverTable, SaveIsAllOrNothing) {
    struct Case {
        const char* name;
        int index;
        QString value7;  // the value behind "100 Hz", used by row 11
        DriverRateTable::SaveResult result;
        bool throws;
    };
    const Case cases[] = {
        {"no driver", -1, "100", DriverRateTable::SaveResult::NoDriver, false},
        {"value the file cannot hold", 0, QString::fromUtf8("1\u03A90"),
         DriverRateTable::SaveResult::Saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(driver(0, "Card", "d", "card.drv") + mode(0, 16, "640,480", "75"));
        f.table->discover({});
        QStringList values = f.table->choices.values.lines();
        // Index 7 is the choice labelled "100 Hz", which row 11 selects below.
        values[7] = c.value7;
        f.table->choices.values.setLines(values);
        GridShown rows;
        rows[7] = {true, "85 Hz"};
        rows[10] = {true, "100 Hz"};
        const QByteArray before = f.file();
        if (c.throws) {
            EXPECT_ANY_THROW(f.table->save(c.index, ColourDepths{}, rows, true, true));
        } else {
            EXPECT_EQ(f.table->save(c.index, ColourDepths{}, rows, true, true), c.result);
        }
        EXPECT_EQ(f.file(), before);
        EXPECT_EQ(f.value(modeKey(0, 16, "640,480"), "RefreshRate"), "75");
        // The values meant for the rows are kept either way.
        EXPECT_EQ(f.table->hz.line(7), "85");
        EXPECT_EQ(f.table->hz.line(0), "*");
    }
}

// Only the exact lower-case "vga.drv" counts as standard VGA. A negative index is not a driver and
// is never standard.
TEST(DriverTable, StandardVgaIsMatchedExactly) {
    Fixture f(driver(0, "A", "d", "vga.drv") + driver(1, "B", "d", "VGA.DRV") +
              driver(2, "C", "d", "card.drv"));
    f.table->discover({});
    EXPECT_TRUE(f.table->isStandardVga(0));
    EXPECT_FALSE(f.table->isStandardVga(1));
    EXPECT_FALSE(f.table->isStandardVga(2));
    EXPECT_FALSE(f.table->isStandardVga(-1));
}

// preset85 needs no driver. It checks the five standard rows at "85 Hz" and leaves every other row
// unchecked at "Default".
TEST(DriverTable, Presets) {
    Fixture f(section("\\Software"));
    const GridChoice p85 = f.table->preset85();
    for (int n = 1; n <= kModeRows; ++n) {
        const bool standard = n == 6 || n == 8 || n == 11 || n == 12 || n == 14;
        EXPECT_EQ(p85.checks[n - 1], standard) << n;
        EXPECT_EQ(f.table->choices.labels.line(p85.choices[n - 1]), standard ? "85 Hz" : "Default")
            << n;
    }

    struct Case {
        const char* name;
        QByteArray ini;  // null: no file
        std::map<int, QString> checked;
    };
    // In the options file, 640,480, 1024,768 and 2048,1536 are rows 6, 11 and 20. Labels match
    // ignoring case. The bare value "85" and "95 Hz" are not labels, since the added rate's label
    // is "95 Hz *".
    const Case cases[] = {
        {"labels ignoring case, values and unknown labels not",
         "[Frequencies]\r\n640,480=85 Hz\r\n1024,768=optimal\r\n800,600=85\r\n1280,1024=95 Hz\r\n"
         "2048,1536=95 hz *\r\n",
         {{6, "85 Hz"}, {11, "Optimal"}, {20, "95 Hz *"}}},
        {"no section", "[Options]\r\nSelected tab=0\r\n", {}},
        {"no file", QByteArray(), {}},
    };
    // The custom rate is added once, before the cases, so "95 hz *" has a label to match in every
    // case.
    ASSERT_TRUE(f.table->addCustomRate("95"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = f.dir.filePath("Kelvane.ini");
        // Removing the previous case's file makes the "no file" case really start without one.
        QFile::remove(ini);
        if (!c.ini.isNull()) {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.ini);
        }
        const GridChoice g = f.table->presetFromOptions(ini);
        for (int n = 1; n <= kModeRows; ++n) {
            const auto it = c.checked.find(n);
            EXPECT_EQ(g.checks[n - 1], it != c.checked.end()) << n;
            EXPECT_EQ(f.table->choices.labels.line(g.choices[n - 1]),
                      it != c.checked.end() ? it->second : "Default")
                << n;
        }
    }
}

// An accepted rate is stored exactly as typed, for example " 90" or "$5A", and labelled "<text> Hz
// *". It is refused when it is zero, negative, not a whole number, has trailing or tab whitespace,
// or exceeds 2147483647. The label lookup ignores case.
TEST(DriverTable, CustomRateIsKeptAsTypedOrRefused) {
    struct Case {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {"90", true},         {" 90", true},         {"+90", true}, {"$5A", true},   {"x1F", true},
        {"0X1f", true},       {"85", true},          {"0", false},  {"-5", false},   {"abc", false},
        {"90 ", false},       {"1.5", false},        {"", false},   {"\t90", false}, {"-$1", false},
        {"$FFFFFFFF", false}, {"2147483648", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.typed.toStdString() << '"');
        Fixture f(section("\\Software"));
        EXPECT_EQ(f.table->addCustomRate(c.typed), c.accepted);
        // The table starts with 10 choices; each accepted rate adds one.
        const int count = c.accepted ? 11 : 10;
        ASSERT_EQ(f.table->choices.values.count(), count);
        ASSERT_EQ(f.table->choices.labels.count(), count);
        if (c.accepted) {
            EXPECT_EQ(f.table->choices.values.line(10), c.typed);
            EXPECT_EQ(f.table->choices.labels.line(10), c.typed + " Hz *");
            EXPECT_EQ(f.table->choices.valueOfLabel(c.typed + " hz *"), c.typed);
        }
    }
}

TEST(ColourDepthRule, NextOfTheCycleAndTheDepthRead) {
    // Each depth is paired with the one after it; 32 wraps round to 8.
    const std::pair<int, int> next[] = {{8, 16}, {16, 24}, {24, 32}, {32, 8}};
    for (const auto& [depth, then] : next) EXPECT_EQ(ColourDepths::nextInCycle(depth), then);
    EXPECT_TRUE((ColourDepths{false, false, false, false}.none()));
    EXPECT_FALSE((ColourDepths{false, false, true, false}.none()));
    // With several depths checked, toRead picks one. All four give 16, {8, 32} gives 32, and {8,
    // 24} gives 8.
    EXPECT_EQ((ColourDepths{true, true, true, true}.toRead()), 16);
    EXPECT_EQ((ColourDepths{true, false, false, true}.toRead()), 32);
    EXPECT_EQ((ColourDepths{true, false, true, false}.toRead()), 8);
}

}  // namespace
