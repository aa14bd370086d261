// The machine a new store starts with on a real screen: the driver's modes
// from what the screen offers, the current mode, and the monitor from the
// screen's EDID when that holds range limits.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/default_machine.h"
#include "platform/mode_grid.h"
#include "platform/registry.h"
#include "tests/platform/edid_blob.h"
#include "tests/support/case_name.h"

namespace {

using edidtest::Blob;
using edidtest::build;
using edidtest::Ranges;
using edidtest::Timing;

// Registry paths of the display driver's entry and the monitor's entry that machineRegistryFor
// writes.
const QString kDriver = "\\System\\CurrentControlSet\\Services\\Class\\display\\0000";
const QString kMonitor = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000";

constexpr Timing kSxgaHNeg{1280, 1024, 10800, 48, 112, 248, 1, 3, 38, 0x1C};
constexpr Timing kFullHdComposite{1920, 1080, 14850, 88, 44, 148, 4, 5, 36, 0x10};

// The monitor entry as the monitor page reads it.
struct MonitorEntry {
    // mode1 has the form "hMin-hMax,vMin-vMax,hPol,vPol", e.g. ranges of 30-82 kHz and 50-75 Hz
    // with H negative give "30-82,50-75,-,+".
    QString desc, maxResolution, dpms, modeKey, mode1;
};

// A store opened on a fresh file, so the generator given to RegStore supplies its first contents.
struct Started {
    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;

    explicit Started(const std::string& text) {
        store = std::make_unique<RegStore>(dir.filePath("system.reg"), [text] { return text; });
    }
    // Returns whatever it could read before the first missing key; later fields stay empty, which
    // fails the comparison against the expected entry.
    MonitorEntry monitor() {
        TRegistry reg(*store);
        MonitorEntry m;
        if (!reg.OpenKey(kMonitor, false)) return m;
        m.desc = reg.ReadString("driverdesc");
        m.maxResolution = reg.ReadString("maxresolution");
        m.dpms = reg.ReadString("dpms");
        if (!reg.OpenKey(kMonitor + "\\modes", false)) return m;
        const QStringList keys = reg.GetKeyNames();
        // Only the first key under modes is read; the expected cases each have exactly one, named
        // by the maximum resolution.
        m.modeKey = keys.value(0);
        if (reg.OpenKey(kMonitor + "\\modes\\" + m.modeKey, false))
            m.mode1 = reg.ReadString("mode1");
        return m;
    }
    QStringList sizes(const QString& depth) {
        TRegistry reg(*store);
        if (!reg.OpenKey(kDriver + "\\MODES\\" + depth, false)) return {};
        return reg.GetKeyNames();
    }
};

// The entry used whenever the EDID is absent, unreadable or holds no range limits.
const MonitorEntry kDefaultMonitor{"Plug and Play Monitor 17\"", "1280,1024", "1", "1280,1024",
                                   "30-70,50-120,+,+"};

struct Case {
    const char* name;
    std::vector<std::uint8_t> edid;
    MonitorEntry expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    return {
        {"from the EDID",
         build({true, 0xE0, kSxgaHNeg, Ranges{0x00, 50, 75, 30, 82, 14}, "Test LCD", false, 128}),
         {"Test LCD", "1280,1024", "1", "1280,1024", "30-82,50-75,-,+"}},
        {"no power states, no name",
         build({false, 0x00, kSxgaHNeg, Ranges{0x00, 50, 160, 31, 96, 23}, "", false, 128}),
         {kDefaultMonitor.desc, "1280,1024", "0", "1280,1024", "31-96,50-160,-,+"}},
        {"composite sync counts as positive",
         build({true, 0x20, kFullHdComposite, Ranges{0x0A, 24, 30, 15, 20, 30}, "Big", false, 128}),
         {"Big", "1920,1080", "1", "1920,1080", "15-275,24-285,+,+"}},
        {"no range limits: the default monitor",
         build({true, 0xE0, kSxgaHNeg, std::nullopt, "No Ranges", false, 128}), kDefaultMonitor},
        {"bad checksum: the default monitor",
         build({true, 0xE0, kSxgaHNeg, Ranges{0x00, 50, 75, 30, 82, 14}, "Bad", true, 128}),
         kDefaultMonitor},
        {"truncated: the default monitor",
         build({true, 0xE0, kSxgaHNeg, Ranges{0x00, 50, 75, 30, 82, 14}, "Short", false, 100}),
         kDefaultMonitor},
        {"no EDID: the default monitor", {}, kDefaultMonitor},
    };
}

class FirstStart : public ::testing::TestWithParam<Case> {};

TEST_P(FirstStart, MonitorEntry) {
    const Case& c = GetParam();
    // Sizes and the current mode are the same for every case so that only the EDID varies.
    ScreenFacts facts;
    facts.sizes = {{1024, 768}, {800, 600}};
    facts.width = 1024;
    facts.height = 768;
    facts.depth = 32;
    facts.edid = c.edid;
    Started s(machineRegistryFor(facts));
    // A non-empty load error means the generated text could not be read as a registry file.
    ASSERT_TRUE(s.store->loadError().isEmpty()) << s.store->loadError().toStdString();
    const MonitorEntry m = s.monitor();
    EXPECT_EQ(m.desc, c.expected.desc);
    EXPECT_EQ(m.maxResolution, c.expected.maxResolution);
    EXPECT_EQ(m.dpms, c.expected.dpms);
    EXPECT_EQ(m.modeKey, c.expected.modeKey);
    EXPECT_EQ(m.mode1, c.expected.mode1);
}

INSTANTIATE_TEST_SUITE_P(Edids, FirstStart, ::testing::ValuesIn(cases()), NamedCase());

TEST(FirstStartDriver, ListsTheGridSizesTheScreenOffersAtEveryDepth) {
    ScreenFacts facts;
    // Grid sizes, sizes off the grid, and one twice (two rates).
    facts.sizes = {{1024, 768}, {1280, 720}, {800, 600},  {640, 480},
                   {1366, 768}, {800, 600},  {1920, 1080}};
    facts.width = 1280;
    facts.height = 720;
    facts.depth = 24;
    Started s(machineRegistryFor(facts));
    const QStringList expected{"640,480", "800,600", "1024,768", "1920,1080"};
    for (const char* depth : {"8", "16", "32"}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(s.sizes(depth), expected);
        for (const QString& size : expected) {
            TRegistry reg(*s.store);
            ASSERT_TRUE(reg.OpenKey(kDriver + "\\MODES\\" + depth + "\\" + size, false));
            // Rate 0, the driver default, since no rate is known for the offered sizes.
            EXPECT_EQ(reg.ReadString("RefreshRate"), "0");
        }
    }
    // Modes are listed at depths 8, 16 and 32 only, even though the screen reports 24.
    EXPECT_TRUE(s.sizes("24").isEmpty());
    // The current configuration keeps the screen's own size and depth, although neither is on the
    // grid.
    TRegistry reg(*s.store, HKEY_CURRENT_CONFIG);
    ASSERT_TRUE(reg.OpenKey("\\Display\\Settings", false));
    EXPECT_EQ(reg.ReadString("Resolution"), "1280,720");
    EXPECT_EQ(reg.ReadString("BitsPerPixel"), "24");
}

// A store built from defaultMachineRegistry() must hold the same 85 Hz entry that a store given no
// generator has.
TEST(FirstStartDriver, WithoutFactsTheBuiltInMachineStands) {
    QTemporaryDir dir;
    RegStore plain(dir.filePath("plain.reg"));
    Started given(defaultMachineRegistry());
    TRegistry a(plain), b(*given.store);
    ASSERT_TRUE(a.OpenKey(kDriver + "\\MODES\\16\\1024,768", false));
    EXPECT_EQ(a.ReadString("RefreshRate"), "85");
    ASSERT_TRUE(b.OpenKey(kDriver + "\\MODES\\16\\1024,768", false));
    EXPECT_EQ(b.ReadString("RefreshRate"), "85");
}

TEST(FirstStartDriver, AnExistingStoreIsNotRebuilt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    { RegStore first(path); }
    int calls = 0;
    // This generator's text holds no driver key, so the driver key opening below shows the file
    // written first was kept.
    RegStore again(path, [&] {
        ++calls;
        return std::string("REGEDIT4\r\n\r\n");
    });
    // The generator must not be called at all when the file already exists.
    EXPECT_EQ(calls, 0);
    TRegistry reg(again);
    EXPECT_TRUE(reg.OpenKey(kDriver, false));
}

}  // namespace
