/*
 * Tests the simulated display that DisplaySettings drives. The simulated display reads its mode
 * list from driver keys in a registry store and its start mode from the stored current settings.
 * SetUp gives each test a fresh RegStore in a temporary directory and deletes the display class
 * key and the stored Display key. A test then adds keys with addModes or storeCurrent, and only
 * after that builds a SimulatedDisplay or ScriptedDisplay and a DisplaySettings over the same
 * store. The static helpers wrap the Win32-style calls: enumerate walks EnumDisplaySettingsA until
 * it fails, current reads size and depth through a device context and the screen metrics, and
 * change fills a DEVMODE for ChangeDisplaySettingsA.
 */
#include "platform/display_sim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <tuple>
#include <vector>

#include "platform/display_settings.h"
#include "platform/registry.h"
#include "tests/support/scripted_display.h"

namespace {

// The three field bits every listed mode must carry, and the fields a change request names unless
// a test passes others.
constexpr DWORD kSizeFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
// Root of the display driver keys: each driver is a numbered subkey holding
// MODES\<depth>\<width,height>, and only the key names carry the mode.
const QString kClass = "\\System\\CurrentControlSet\\Services\\Class\\display";

using Mode = std::tuple<DWORD, DWORD, DWORD>;
using Stored = std::pair<QString, QString>;  // "Resolution", "BitsPerPixel"

// dir is declared before store, so the store is destroyed first and its file still exists while it
// goes away.
class SimulatedDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp stops the test before its body runs, so no test works on a
        // missing directory or an unparsed store.
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<RegStore>(dir.filePath("system.reg"));
        // An empty loadError means the file parsed or did not exist yet; the message is printed
        // when it is not empty.
        ASSERT_TRUE(store->loadError().isEmpty()) << store->loadError().toStdString();
        // Start from a machine without display drivers or a stored mode,
        // whatever the built-in default machine holds.
        TRegistry(*store).DeleteKey(kClass);
        TRegistry(*store, HKEY_CURRENT_CONFIG).DeleteKey("\\Display");
    }

    // Creates the mode keys MODES\<depth>\<size> below display\<driver>.
    void addModes(const QString& driver, const QString& depth, const QStringList& sizes) {
        TRegistry reg(*store);
        const QString depthKey = kClass + "\\" + driver + "\\MODES\\" + depth;
        // OpenKey with true creates the key, so the depth key exists even when sizes is empty.
        ASSERT_TRUE(reg.OpenKey(depthKey, true));
        for (const QString& size : sizes) {
            // Each size becomes an empty key whose name alone is the mode, so malformed names can
            // be planted just as easily as good ones.
            ASSERT_TRUE(reg.OpenKey(depthKey + "\\" + size, true));
        }
    }

    // Writes the two strings the display reads when it is built, without checking them, so the
    // tests can also store values that do not parse.
    void storeCurrent(const QString& resolution, const QString& depth) {
        TRegistry reg(*store, HKEY_CURRENT_CONFIG);
        ASSERT_TRUE(reg.OpenKey("\\Display\\Settings", true));
        reg.WriteString("Resolution", resolution);
        reg.WriteString("BitsPerPixel", depth);
    }

    // With no Settings key this returns two empty strings, which equals Stored(); tests compare
    // against Stored() to prove that nothing was written.
    Stored storedCurrent() {
        TRegistry reg(*store, HKEY_CURRENT_CONFIG);
        if (!reg.OpenKey("\\Display\\Settings", false)) return {};
        return {reg.ReadString("Resolution"), reg.ReadString("BitsPerPixel")};
    }

    static std::vector<Mode> enumerate(DisplaySettings& settings) {
        std::vector<Mode> modes;
        DEVMODE m;
        // Indices run from 0 until the call returns 0, so the order of the result is the order the
        // settings hand modes out.
        for (DWORD i = 0; settings.EnumDisplaySettingsA(nullptr, i, &m); ++i) {
            EXPECT_EQ(m.dmFields & kSizeFields, kSizeFields);
            modes.emplace_back(m.dmPelsWidth, m.dmPelsHeight, m.dmBitsPerPel);
            if (i > 1000) break;  // a list that never ends is a fault too
        }
        return modes;
    }

    static Mode current(DisplaySettings& settings) {
        HDC dc = settings.GetDC(nullptr);
        // Depth is bits per plane times planes, for example 16 × 1 = 16 for the default mode.
        const int bpp = settings.GetDeviceCaps(dc, BITSPIXEL) * settings.GetDeviceCaps(dc, PLANES);
        // ReleaseDC answers 1 only for a context that is still handed out, so each call to current
        // leaves openContexts where it was.
        EXPECT_EQ(settings.ReleaseDC(nullptr, dc), 1);
        return {DWORD(settings.GetSystemMetrics(SM_CXSCREEN)),
                DWORD(settings.GetSystemMetrics(SM_CYSCREEN)), DWORD(bpp)};
    }

    // fields picks which of w, h and d the request names; the values of the other fields are still
    // written, so tests can check that they are ignored.
    static LONG change(DisplaySettings& settings, DWORD w, DWORD h, DWORD d, DWORD flags = 0,
                       DWORD fields = kSizeFields) {
        DEVMODE m;
        m.dmFields = fields;
        m.dmPelsWidth = w;
        m.dmPelsHeight = h;
        m.dmBitsPerPel = d;
        return settings.ChangeDisplaySettingsA(&m, flags);
    }

    // Two depths with three sizes between them, in a deliberately unsorted
    // key order.
    void addStandardDriver() {
        // Depth 32 is added before 16, and 800,600 before 640,480; the listing test expects this
        // insertion order back, not a sorted one.
        addModes("0000", "32", {"800,600", "640,480"});
        addModes("0000", "16", {"1024,768", "640,480"});
    }

    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;
};

TEST_F(SimulatedDisplayTest, ListsModesInKeyOrderDepthByDepth) {
    addStandardDriver();
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    EXPECT_EQ(enumerate(settings),
              (std::vector<Mode>{{800, 600, 32}, {640, 480, 32}, {1024, 768, 16}, {640, 480, 16}}));
    DEVMODE m;
    // Index 4 is one past the four listed modes.
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 4, &m), 0);
    // A huge index is also refused.
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 0xFFFFFFFEu, &m), 0);
    // Only the screen the program runs on is known.
    EXPECT_EQ(settings.EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &m), 0);
}

// Of the sizes at depth 16 only "640,480" and "0800,0600" count; the latter reads as 800 × 600,
// because leading zeros are accepted. Spaces, signs, zero, extra parts, a missing part, an x
// separator and overflow are all rejected.
TEST_F(SimulatedDisplayTest, PassesOverNamesThatAreNoModes) {
    addModes("0000", "16",
             {"640,480", "640x480", "640,", ",480", "640,480,1", " 640,480", "640 ,480", "+640,480",
              "640,-480", "0,480", "640,0", "99999999999,480", "0800,0600"});
    // None of these depth names is a plain positive number that fits, so their 320,200 keys must
    // not appear.
    for (const char* depth : {"abc", "16bpp", "-8", " 8", "0", "99999999999"})
        addModes("0000", depth, {"320,200"});
    addModes("0000", "8", {"320,200"});

    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    // Depth 16 comes before 8 because its key was added first; "0800,0600" shows up as {800, 600,
    // 16}.
    EXPECT_EQ(enumerate(settings),
              (std::vector<Mode>{{640, 480, 16}, {800, 600, 16}, {320, 200, 8}}));
}

// 0003 is created before 0001, yet 0001 is the one listed: the lowest driver number counts, not
// creation order.
TEST_F(SimulatedDisplayTest, LowestNumberedDriverWins) {
    addModes("0003", "16", {"1280,1024"});
    addModes("0001", "8", {"640,480"});
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    EXPECT_EQ(enumerate(settings), (std::vector<Mode>{{640, 480, 8}}));

    // A first driver that lists nothing hides the modes of the later ones.
    TRegistry reg(*store);
    // An empty driver 0000 now sorts first and lists nothing.
    ASSERT_TRUE(reg.OpenKey(kClass + "\\0000", true));
    // The same settings object sees the new key, so the driver list is read from the store on each
    // enumeration.
    EXPECT_TRUE(enumerate(settings).empty());
}

TEST_F(SimulatedDisplayTest, DriverKeysMatchIgnoringCase) {
    TRegistry reg(*store);
    // The path differs in case from kClass in every part, and "modes" is in lower case, yet the
    // mode is found.
    ASSERT_TRUE(
        reg.OpenKey("\\SYSTEM\\currentcontrolset\\SERVICES\\class\\DISPLAY\\0002\\modes\\24\\"
                    "1152,864",
                    true));
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    EXPECT_EQ(enumerate(settings), (std::vector<Mode>{{1152, 864, 24}}));
}

TEST_F(SimulatedDisplayTest, NoDriverListsNoModes) {
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    DEVMODE m;
    EXPECT_EQ(settings.EnumDisplaySettingsA(nullptr, 0, &m), 0);
    // With no modes listed, every change is refused as a bad mode.
    EXPECT_EQ(change(settings, 1024, 768, 16), DISP_CHANGE_BADMODE);
}

// Enumeration and change both read the store at call time, so deletes and additions made after
// construction take effect at once.
TEST_F(SimulatedDisplayTest, EnumerationFollowsSavesAndDeletes) {
    addStandardDriver();
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    ASSERT_EQ(enumerate(settings).size(), 4u);

    TRegistry reg(*store);
    ASSERT_TRUE(reg.DeleteKey(kClass + "\\0000\\MODES\\32\\800,600"));
    ASSERT_TRUE(reg.DeleteKey(kClass + "\\0000\\MODES\\16"));
    // Only 640,480 at depth 32 is left, because the whole depth 16 key and one size at depth 32
    // were deleted.
    EXPECT_EQ(enumerate(settings), (std::vector<Mode>{{640, 480, 32}}));
    EXPECT_EQ(change(settings, 1024, 768, 16), DISP_CHANGE_BADMODE);

    addModes("0000", "32", {"1600,1200"});
    // A size added later comes after the sizes already under its depth.
    EXPECT_EQ(enumerate(settings), (std::vector<Mode>{{640, 480, 32}, {1600, 1200, 32}}));
    EXPECT_EQ(change(settings, 1600, 1200, 32), DISP_CHANGE_SUCCESSFUL);
}

struct CurrentCase {
    const char* name;
    // For a null resolution the loop does not write the Settings key, so the display finds no
    // stored mode.
    const char* resolution;  // null: no stored mode at all
    const char* depth;
    Mode expected;
};

TEST_F(SimulatedDisplayTest, CurrentModeComesFromTheStoreOrTheDefault) {
    const Mode fallback{SimulatedDisplay::kDefaultWidth, SimulatedDisplay::kDefaultHeight,
                        SimulatedDisplay::kDefaultDepth};
    // Pins the default constants, so the table's fallback rows compare against a known mode.
    ASSERT_EQ(fallback, Mode(1024, 768, 16));
    const CurrentCase cases[] = {
        {"stored", "800,600", "32", {800, 600, 32}},
        {"none", nullptr, nullptr, fallback},
        {"x instead of comma", "800x600", "32", fallback},
        {"depth missing", "800,600", "", fallback},
        {"resolution missing", "", "32", fallback},
        {"depth not a number", "800,600", "32 bpp", fallback},
        {"zero width", "0,600", "32", fallback},
    };
    for (const CurrentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a stored mode, so values left by the case before cannot leak
        // in.
        TRegistry(*store, HKEY_CURRENT_CONFIG).DeleteKey("\\Display");
        if (c.resolution) storeCurrent(c.resolution, c.depth);
        SimulatedDisplay display(*store);
        DisplaySettings settings(display, *store);
        EXPECT_EQ(current(settings), c.expected);
        // current() released its context, so no context is left open after a case.
        EXPECT_EQ(settings.openContexts(), 0);
    }
}

TEST_F(SimulatedDisplayTest, ScreenCapsAndContexts) {
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    HDC a = settings.GetDC(nullptr);
    HDC b = settings.GetDC(nullptr);
    ASSERT_NE(a, nullptr);
    // Each GetDC hands out a separate context, and openContexts counts both.
    EXPECT_EQ(settings.openContexts(), 2);
    EXPECT_EQ(settings.GetDeviceCaps(a, PLANES), 1);
    EXPECT_EQ(settings.GetDeviceCaps(a, LOGPIXELSX), 96);
    EXPECT_EQ(settings.GetDeviceCaps(a, LOGPIXELSY), 96);
    // A capability the display does not offer answers 0, not an error.
    EXPECT_EQ(settings.GetDeviceCaps(a, 8 /* HORZRES: not offered */), 0);
    // A metric index that the display does not answer also gives 0.
    EXPECT_EQ(settings.GetSystemMetrics(2), 0);
    EXPECT_EQ(settings.ReleaseDC(nullptr, a), 1);
    EXPECT_EQ(settings.ReleaseDC(nullptr, b), 1);
    EXPECT_EQ(settings.openContexts(), 0);
    // Releasing what is not (or no longer) handed out changes no count.
    EXPECT_EQ(settings.ReleaseDC(nullptr, a), 0);
    int foreign = 0;
    // A pointer that was never handed out is refused, just like one already released.
    EXPECT_EQ(settings.ReleaseDC(nullptr, &foreign), 0);
    EXPECT_EQ(settings.openContexts(), 0);
}

TEST_F(SimulatedDisplayTest, SwitchesToListedModesOnly) {
    addStandardDriver();
    storeCurrent("1024,768", "16");
    // A ScriptedDisplay with no script left decides by the listed modes, like the simulated one,
    // and also logs each request in changes.
    ScriptedDisplay display(*store);
    DisplaySettings settings(display, *store);

    EXPECT_EQ(change(settings, 800, 600, 32), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(current(settings), Mode(800, 600, 32));
    // Without CDS_UPDATEREGISTRY the change lives in this display alone.
    EXPECT_EQ(storedCurrent(), Stored("1024,768", "16"));
    // A new display over the same store starts from the stored 1024,768 at 16, not from the change
    // made above.
    SimulatedDisplay fresh(*store);
    DisplaySettings freshSettings(fresh, *store);
    EXPECT_EQ(current(freshSettings), Mode(1024, 768, 16));

    const Mode refused[] = {{800, 600, 16},    // size listed, but not at this depth
                            {1280, 1024, 32},  // size not listed
                            {640, 480, 24},    // depth not listed
                            {0, 0, 0}};
    for (const auto& [w, h, d] : refused) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << d);
        EXPECT_EQ(change(settings, w, h, d), DISP_CHANGE_BADMODE);
        // Each refusal leaves the mode set by the previous success.
        EXPECT_EQ(current(settings), Mode(800, 600, 32));
    }
    EXPECT_EQ(change(settings, 640, 480, 16), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(current(settings), Mode(640, 480, 16));
    // Six requests reached the display: one success, four refusals and the last success, so
    // refused requests are logged too.
    EXPECT_EQ(display.changes.size(), 6u);
    EXPECT_EQ(settings.openContexts(), 0);
}

TEST_F(SimulatedDisplayTest, FieldsLeftOutKeepTheirCurrentValues) {
    addStandardDriver();
    storeCurrent("640,480", "32");
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    // Only the size is requested; the stale depth in the record is ignored.
    EXPECT_EQ(change(settings, 800, 600, 8, 0, DM_PELSWIDTH | DM_PELSHEIGHT),
              DISP_CHANGE_SUCCESSFUL);
    // The depth stays at the current 32 even though the record held 8.
    EXPECT_EQ(current(settings), Mode(800, 600, 32));
    // Only the depth is requested.
    EXPECT_EQ(change(settings, 1, 1, 16, 0, DM_BITSPERPEL), DISP_CHANGE_BADMODE);
    EXPECT_EQ(change(settings, 640, 480, 32), DISP_CHANGE_SUCCESSFUL);
    // From 640 × 480 at depth 32, naming only depth 16 asks for 640 × 480 at 16, which is listed.
    EXPECT_EQ(change(settings, 1, 1, 16, 0, DM_BITSPERPEL), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(current(settings), Mode(640, 480, 16));
}

TEST_F(SimulatedDisplayTest, RefusesUnknownFlagsAndMissingRecord) {
    addStandardDriver();
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    // Flag value 2 is not accepted, and adding the bit 4 to CDS_UPDATEREGISTRY is refused as a
    // whole.
    EXPECT_EQ(change(settings, 800, 600, 32, 2), DISP_CHANGE_BADFLAGS);
    EXPECT_EQ(change(settings, 800, 600, 32, CDS_UPDATEREGISTRY | 4), DISP_CHANGE_BADFLAGS);
    EXPECT_EQ(settings.ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_BADMODE);
    // None of these refused calls changed the default mode or stored one.
    EXPECT_EQ(current(settings), Mode(1024, 768, 16));
    EXPECT_EQ(storedCurrent(), Stored());
}

TEST_F(SimulatedDisplayTest, UpdateRegistryStoresTheDefault) {
    addStandardDriver();
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    // The mode switches and the stored Resolution and BitsPerPixel are rewritten in the same call.
    EXPECT_EQ(change(settings, 800, 600, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(storedCurrent(), Stored("800,600", "32"));
    EXPECT_EQ(current(settings), Mode(800, 600, 32));

    // A refused mode stores nothing.
    EXPECT_EQ(change(settings, 1280, 1024, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_BADMODE);
    EXPECT_EQ(storedCurrent(), Stored("800,600", "32"));

    // What was stored is the mode of the next start, also from the file.
    store.reset();
    store = std::make_unique<RegStore>(dir.filePath("system.reg"));
    SimulatedDisplay restarted(*store);
    DisplaySettings restartedSettings(restarted, *store);
    EXPECT_EQ(current(restartedSettings), Mode(800, 600, 32));
}

TEST_F(SimulatedDisplayTest, ScriptedResultsAnswerInTurn) {
    addStandardDriver();
    ScriptedDisplay display(*store);
    DisplaySettings settings(display, *store);
    // The four results are used up one per change request, in order, whatever mode each request
    // names.
    display.scriptedResults = {DISP_CHANGE_FAILED, DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_RESTART,
                               DISP_CHANGE_SUCCESSFUL};

    // A scripted failure changes nothing, even for a listed mode.
    EXPECT_EQ(change(settings, 800, 600, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_FAILED);
    // A failure with CDS_UPDATEREGISTRY neither switches nor stores.
    EXPECT_EQ(current(settings), Mode(1024, 768, 16));
    EXPECT_EQ(storedCurrent(), Stored());
    // A scripted success switches, even to a mode the driver does not list.
    EXPECT_EQ(change(settings, 1280, 1024, 24), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(current(settings), Mode(1280, 1024, 24));
    // DISP_CHANGE_RESTART leaves the current mode unchanged.
    EXPECT_EQ(change(settings, 640, 480, 16), DISP_CHANGE_RESTART);
    EXPECT_EQ(current(settings), Mode(1280, 1024, 24));
    EXPECT_EQ(change(settings, 640, 480, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(storedCurrent(), Stored("640,480", "32"));
    // Script used up: the listed modes decide again.
    EXPECT_TRUE(display.scriptedResults.empty());
    // 1280 × 1024 at 24 is not listed, so without a script it is a bad mode.
    EXPECT_EQ(change(settings, 1280, 1024, 24), DISP_CHANGE_BADMODE);

    // The log keeps the requested mode, flags and answer for every request, including the
    // unscripted one at the end.
    const std::vector<std::tuple<DWORD, DWORD, DWORD, DWORD, LONG>> expected = {
        {800, 600, 32, CDS_UPDATEREGISTRY, DISP_CHANGE_FAILED},
        {1280, 1024, 24, 0, DISP_CHANGE_SUCCESSFUL},
        {640, 480, 16, 0, DISP_CHANGE_RESTART},
        {640, 480, 32, CDS_UPDATEREGISTRY, DISP_CHANGE_SUCCESSFUL},
        {1280, 1024, 24, 0, DISP_CHANGE_BADMODE},
    };
    ASSERT_EQ(display.changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ScriptedDisplay::Change& c = display.changes[i];
        EXPECT_EQ(std::make_tuple(c.width, c.height, c.depth, c.flags, c.result), expected[i]);
        // The display always got all three size fields, even though the requests named them by
        // default only.
        EXPECT_EQ(c.fields, kSizeFields);
    }
}

// The record's left-out fields are filled in before the backend sees it: the
// backend gets a whole mode, and no rate.
TEST_F(SimulatedDisplayTest, TheBackendGetsTheRecordWithLeftOutFieldsFilledIn) {
    addStandardDriver();
    ScriptedDisplay display(*store);
    DisplaySettings settings(display, *store);
    // The request names only the size, so depth 7 is replaced by the current default 16; 800 × 600
    // at 16 is not listed, which gives the refusal.
    EXPECT_EQ(change(settings, 800, 600, 7, 0, DM_PELSWIDTH | DM_PELSHEIGHT), DISP_CHANGE_BADMODE);
    ASSERT_EQ(display.changes.size(), 1u);
    const ScriptedDisplay::Change& c = display.changes[0];
    EXPECT_EQ(std::make_tuple(c.width, c.height, c.depth, c.fields),
              std::make_tuple(800u, 600u, 16u, kSizeFields));
}

// Size and depth are one change: one record in the file, as a Save is.
TEST_F(SimulatedDisplayTest, TheDefaultModeIsOneRecord) {
    addStandardDriver();
    SimulatedDisplay display(*store);
    DisplaySettings settings(display, *store);
    const auto records = [&] {
        QFile file(dir.filePath("system.reg"));
        // Counts record markers in the store file; -1 means the file could not be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll().count(";kelvane:begin") : -1;
    };
    const qsizetype before = records();
    ASSERT_EQ(change(settings, 800, 600, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(storedCurrent(), Stored("800,600", "32"));
    // Both values arrive through a single new record, not one per value.
    EXPECT_EQ(records(), before + 1);
}

TEST_F(SimulatedDisplayTest, RefusedStoreWriteAnswersNotUpdatedButKeepsTheMode) {
    // A store whose file does not parse refuses every write.
    store.reset();
    QFile file(dir.filePath("system.reg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("this is no registry file\n");
    file.close();
    store = std::make_unique<RegStore>(dir.filePath("system.reg"));
    // A non-empty loadError confirms that the file failed to parse.
    ASSERT_FALSE(store->loadError().isEmpty());

    ScriptedDisplay display(*store);
    DisplaySettings settings(display, *store);
    display.scriptedResults = {DISP_CHANGE_SUCCESSFUL};
    // The scripted success switches the mode, but the store refuses the write, so the answer is
    // NOT UPDATED.
    EXPECT_EQ(change(settings, 800, 600, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_NOTUPDATED);
    EXPECT_EQ(current(settings), Mode(800, 600, 32));
    ASSERT_EQ(display.changes.size(), 1u);
    // The switch itself took place; only storing it failed.
    EXPECT_EQ(display.changes[0].result, DISP_CHANGE_SUCCESSFUL);
}

}  // namespace
