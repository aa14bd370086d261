// The KDE backend against a real kwin_wayland on its virtual backend, in its
// own session bus. This program runs on a QCoreApplication alone: the
// backend must need no GUI.
#include "platform/display_kde.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <tuple>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "platform/default_machine.h"
#include "platform/display_settings.h"
#include "platform/registry.h"
#include "tests/platform/edid_blob.h"
#include "tests/support/fixed_mode_defaults.h"
#include "tests/wayland/fake_plasma_outputs.h"
#include "tests/wayland/kwin_server.h"

namespace {

using kwintest::KWin;

// The mode string KWin::get().shown() must report before each fixture test and after every rate
// case. It is the virtual output's 1024 x 768, with the 60000 that enumeration reads back as 60
// Hz.
const QString kStart = "1024x768@60000";

// Each test reuses the one compositor from KWin::get(). SetUp first checks that it still shows
// kStart, then opens a fresh backend on its socket and builds DisplaySettings over that backend
// and the defaults. The members are declared defaults, backend, display, so display is destroyed
// first, before the two objects it was built from.
class KdeDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KWin& k = KWin::get();
        // An empty whyNot means the compositor is running; otherwise every fixture test is skipped
        // with that reason instead of failing.
        if (!k.whyNot.isEmpty()) GTEST_SKIP() << k.whyNot.toStdString();
        // A test that left another mode on the shared compositor would make every later test stop
        // here.
        ASSERT_EQ(k.shown(), kStart);
        backend = KdeDisplay::open(k.socketPath().constData());
        // When the backend cannot open, the compositor session's log is printed to show why.
        ASSERT_NE(backend, nullptr) << k.session->log().toStdString();
        display = std::make_unique<DisplaySettings>(*backend, defaults);
    }
    // The record names size and depth only, never DM_DISPLAYFREQUENCY, so the rate comes from the
    // defaults' entry for that depth and size. Flags of 0 ask that nothing be stored.
    LONG change(DWORD w, DWORD h, DWORD depth = 32) {
        DEVMODE m;
        m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        m.dmPelsWidth = w;
        m.dmPelsHeight = h;
        m.dmBitsPerPel = depth;
        return display->ChangeDisplaySettingsA(&m, 0);
    }

    // Rows set rates and ranges here after SetUp has built display, which reads them at each
    // change, as the settings tests show.
    FixedModeDefaults defaults;
    std::unique_ptr<KdeDisplay> backend;
    std::unique_ptr<DisplaySettings> display;
};

// A plain TEST without the fixture, so it runs even when KWin is unavailable; it checks the
// application object this program made.
TEST(KdeDisplayProcess, RunsWithoutAGuiApplication) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
}

// The virtual output lists one mode, so index 0 is that mode and index 1 ends the list; the
// current settings agree with it.
TEST_F(KdeDisplayTest, ListsTheOutputsOneMode) {
    DEVMODE m;
    ASSERT_TRUE(display->EnumDisplaySettingsA(nullptr, 0, &m));
    EXPECT_EQ(m.dmPelsWidth, 1024u);
    EXPECT_EQ(m.dmPelsHeight, 768u);
    EXPECT_EQ(m.dmBitsPerPel, 32u);
    EXPECT_EQ(m.dmDisplayFrequency, 60u);
    EXPECT_FALSE(display->EnumDisplaySettingsA(nullptr, 1, &m));
    ASSERT_TRUE(display->EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m));
    EXPECT_EQ(m.dmPelsWidth, 1024u);
    EXPECT_EQ(m.dmDisplayFrequency, 60u);
}

// The bound versions must be at least 1 and no higher than the client headers' interface versions,
// whatever KWin offers.
TEST_F(KdeDisplayTest, BindsNoNewerVersionThanItKnows) {
    EXPECT_GE(backend->deviceVersion(), 1u);
    EXPECT_LE(backend->deviceVersion(), unsigned(kde_output_device_v2_interface.version));
    EXPECT_GE(backend->managementVersion(), 1u);
    EXPECT_LE(backend->managementVersion(), unsigned(kde_output_management_v2_interface.version));
}

// One row of the real-compositor table: what the driver entry and monitor say, what is asked, and
// the code expected.
struct KdeCase {
    const char* name;
    QString rate;   // the driver entry's RefreshRate for the size; null: none
    QString mode1;  // the monitor's ranges; null: none
    DWORD width, height, depth;
    // The ChangeDisplaySettingsA result expected.
    LONG code;
};

// Lets gtest print a failing row by its name instead of its bytes.
void PrintTo(const KdeCase& c, std::ostream* os) {
    *os << c.name;
}

// KWin here lists only 1024 x 768 at 60 Hz, so the successful rows all land on the mode it already
// has. 85 Hz, 640 x 480 and 16 bits have no listed mode and come back DISP_CHANGE_BADMODE, with no
// mode made for them.
const KdeCase kCases[] = {
    {"the listed rate", "60", {}, 1024, 768, 32, DISP_CHANGE_SUCCESSFUL},
    {"the driver default", "0", {}, 1024, 768, 32, DISP_CHANGE_SUCCESSFUL},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz: 60 is the highest listed below.
    {"optimal", "-1", "30-70,50-120", 1024, 768, 32, DISP_CHANGE_SUCCESSFUL},
    {"an unlisted rate", "85", {}, 1024, 768, 32, DISP_CHANGE_BADMODE},
    {"an unlisted size", "0", {}, 640, 480, 32, DISP_CHANGE_BADMODE},
    {"another depth", "0", {}, 1024, 768, 16, DISP_CHANGE_BADMODE},
};

class KdeRates : public KdeDisplayTest, public ::testing::WithParamInterface<KdeCase> {};

// Whatever the code, the compositor must still show kStart and the current settings must still be
// 1024 wide. A success chose the existing 60 Hz mode, and a refusal changed nothing.
TEST_P(KdeRates, KWinAnswersAsTheListAllows) {
    const KdeCase& c = GetParam();
    // The rates table is keyed depth first, then width and height.
    if (!c.rate.isNull()) defaults.rates[{c.depth, c.width, c.height}] = c.rate;
    // mode1 in this table holds just the two ranges; the two sync signs are appended to make a
    // whole monitor entry.
    if (!c.mode1.isNull()) defaults.ranges = parseMonitorRanges(c.mode1 + ",+,+");
    EXPECT_EQ(change(c.width, c.height, c.depth), c.code);
    EXPECT_EQ(KWin::get().shown(), kStart);
    DEVMODE m;
    ASSERT_TRUE(display->EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m));
    EXPECT_EQ(m.dmPelsWidth, 1024u);
}

// Rows are named case0, case1 and so on, since gtest allows only letters, digits and underscores
// in parameter names and the row names have spaces.
INSTANTIATE_TEST_SUITE_P(Table, KdeRates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// readFacts makes its own connection and reports the listed sizes, the current mode and the EDID
// without a DisplaySettings.
TEST_F(KdeDisplayTest, FactsForFirstStart) {
    const auto facts = KdeDisplay::readFacts(KWin::get().socketPath().constData());
    ASSERT_TRUE(facts.has_value());
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    // One size per listed mode.
    EXPECT_EQ(facts->sizes, (std::vector<Size>{{1024, 768}}));
    EXPECT_EQ(facts->width, 1024u);
    EXPECT_EQ(facts->height, 768u);
    EXPECT_EQ(facts->depth, 32u);
    // The virtual output sends an empty EDID: the default monitor stands.
    EXPECT_TRUE(facts->edid.empty());
}

// A socket path where no compositor listens gives a null backend and no facts, not an error.
TEST(KdeDisplayOpen, NoCompositorGivesNoBackend) {
    EXPECT_EQ(KdeDisplay::open("/nonexistent/kelvane-wayland-0"), nullptr);
    EXPECT_FALSE(KdeDisplay::readFacts("/nonexistent/kelvane-wayland-0").has_value());
}

// The same backend on a stand-in compositor that lists several modes and
// sends an EDID, and records every configuration it is sent.
const std::vector<fakeplasma::Mode> kFakeModes = {{1024, 768, 60000, true},
                                                  {1024, 768, 85000, false},
                                                  {800, 600, 75000, false},
                                                  {1280, 1024, 60020, false}};

// The monitor name and ranges built into this EDID are what FirstStartTakesTheMonitorFromTheEdid
// reads back from the machine registry.
const std::vector<std::uint8_t> kEdid =
    edidtest::build({true, 0xE0, edidtest::Timing{1280, 1024, 10800, 48, 112, 248, 1, 3, 38, 0x1C},
                     edidtest::Ranges{0x00, 50, 75, 30, 82, 14}, "Dummy LCD", false, 128});

struct FakeCase {
    const char* name;
    QString rate, mode1;  // null: none
    DWORD width, height;
    bool refuse;  // the compositor answers failed
    LONG code;
    std::vector<int> sent;  // the modes of the configurations sent
    int current;            // the compositor's mode afterwards
};

void PrintTo(const FakeCase& c, std::ostream* os) {
    *os << c.name;
}

// With 1 Hz of slack, 74.5 takes the 75 Hz 800 x 600 mode, while 70 is more than 1 Hz from both 60
// and 85, so nothing is sent. With no entry at all, 1280 x 1024 gets its only mode. Optimal under
// a 60 kHz cap estimates 75.0 Hz, below 85, so the 60 Hz mode is sent again although it is already
// current. A refused configuration is still recorded as sent, but the compositor stays at mode 0.
const FakeCase kFakeCases[] = {
    {"a listed rate", "85", {}, 1024, 768, false, DISP_CHANGE_SUCCESSFUL, {1}, 1},
    {"a rate within 1 Hz", "74.5", {}, 800, 600, false, DISP_CHANGE_SUCCESSFUL, {2}, 2},
    {"an unlisted rate is not sent", "70", {}, 1024, 768, false, DISP_CHANGE_BADMODE, {}, 0},
    {"an unlisted size is not sent", "0", {}, 640, 480, false, DISP_CHANGE_BADMODE, {}, 0},
    {"the driver default", "0", {}, 1024, 768, false, DISP_CHANGE_SUCCESSFUL, {0}, 0},
    {"no rate at all", {}, {}, 1280, 1024, false, DISP_CHANGE_SUCCESSFUL, {3}, 3},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz; 1 / (768 / 60000 + 0.00053) = 75.0.
    {"optimal, 85 within",
     "-1",
     "30-70,50-120,+,+",
     1024,
     768,
     false,
     DISP_CHANGE_SUCCESSFUL,
     {1},
     1},
    {"optimal, 85 beyond",
     "-1",
     "30-60,50-120,+,+",
     1024,
     768,
     false,
     DISP_CHANGE_SUCCESSFUL,
     {0},
     0},
    {"a refused configuration", "85", {}, 1024, 768, true, DISP_CHANGE_FAILED, {1}, 0},
};

class KdeFakeRates : public ::testing::TestWithParam<FakeCase> {};

TEST_P(KdeFakeRates, TheCompositorIsSentTheChosenListedMode) {
    const FakeCase& c = GetParam();
    // The modes, the index of the mode shown at start, and the EDID to send.
    fakeplasma::Outputs fake(kFakeModes, 0, kEdid);
    ASSERT_TRUE(fake.ok());
    // Makes the fake answer failed to every configuration it is sent.
    fake.refuse = c.refuse;
    auto backend = KdeDisplay::open(fake.socketPath().constData());
    ASSERT_NE(backend, nullptr);
    FixedModeDefaults defaults;
    if (!c.rate.isNull()) defaults.rates[{32, c.width, c.height}] = c.rate;
    // These rows carry whole monitor entries, signs included, so nothing is appended.
    if (!c.mode1.isNull()) defaults.ranges = parseMonitorRanges(c.mode1);
    DisplaySettings display(*backend, defaults);
    DEVMODE m;
    m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    m.dmPelsWidth = c.width;
    m.dmPelsHeight = c.height;
    m.dmBitsPerPel = 32;
    EXPECT_EQ(display.ChangeDisplaySettingsA(&m, 0), c.code);
    // The configurations the fake recorded, by mode index, in the order sent.
    EXPECT_EQ(fake.configurations(), c.sent);
    EXPECT_EQ(fake.current(), c.current);
    // What the backend reports is what the compositor shows.
    ASSERT_TRUE(display.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m));
    // The fresh current-settings query must match the mode the fake ended on.
    const fakeplasma::Mode& shown = kFakeModes[std::size_t(c.current)];
    EXPECT_EQ(m.dmPelsWidth, DWORD(shown.width));
    // Modes keep their rate in thousandths of a hertz, rounded here to whole hertz: 60020 gives
    // 60.
    EXPECT_EQ(m.dmDisplayFrequency, DWORD(std::lround(shown.refreshMHz / 1000.0)));
}

INSTANTIATE_TEST_SUITE_P(Table, KdeFakeRates, ::testing::ValuesIn(kFakeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The fake offers versions 5 and 7, above what the client headers know, and the backend must bind
// at the headers' versions.
TEST(KdeFakeCompositor, ANewerCompositorIsBoundAtOurVersions) {
    fakeplasma::Outputs fake(kFakeModes, 0, kEdid, 5, 7);
    ASSERT_TRUE(fake.ok());
    auto backend = KdeDisplay::open(fake.socketPath().constData());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(fake.boundDeviceVersion(), unsigned(kde_output_device_v2_interface.version));
    EXPECT_EQ(fake.boundManagementVersion(), unsigned(kde_output_management_v2_interface.version));
    EXPECT_EQ(backend->deviceVersion(), unsigned(kde_output_device_v2_interface.version));
    // And it works at those versions.
    EXPECT_EQ(backend->apply({1024, 768, 32, RateChoice::exactly(85), {}, false}),
              ApplyResult::Applied);
    EXPECT_EQ(fake.current(), 1);
}

// The fake offers only version 1 of each interface, and the backend takes that instead of failing.
TEST(KdeFakeCompositor, AnOlderCompositorIsBoundAtItsOwn) {
    fakeplasma::Outputs fake(kFakeModes, 0, kEdid, 1, 1);
    ASSERT_TRUE(fake.ok());
    auto backend = KdeDisplay::open(fake.socketPath().constData());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(fake.boundDeviceVersion(), 1u);
    EXPECT_EQ(backend->managementVersion(), 1u);
    // 800 x 600 at exactly 75 Hz is mode 2, reached through the version-1 interfaces.
    EXPECT_EQ(backend->apply({800, 600, 32, RateChoice::exactly(75), {}, false}),
              ApplyResult::Applied);
    EXPECT_EQ(fake.current(), 2);
}

TEST(KdeFakeCompositor, FirstStartTakesTheMonitorFromTheEdid) {
    // The fake starts at mode 1, 1024 x 768 at 85 Hz, and sends the EDID.
    fakeplasma::Outputs fake(kFakeModes, 1, kEdid);
    ASSERT_TRUE(fake.ok());
    const auto facts = KdeDisplay::readFacts(fake.socketPath().constData());
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->edid, kEdid);
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    // There is one size per mode, in the fake's order, with both 1024 x 768 modes kept.
    EXPECT_EQ(facts->sizes,
              (std::vector<Size>{{1024, 768}, {1024, 768}, {800, 600}, {1280, 1024}}));
    EXPECT_EQ(std::make_tuple(facts->width, facts->height, facts->depth),
              std::make_tuple(1024u, 768u, 32u));
    QTemporaryDir dir;
    // The store lives in a temporary directory and is given a function that builds the machine
    // registry from these facts.
    RegStore store(dir.filePath("system.reg"), [&] { return machineRegistryFor(*facts); });
    TRegistry reg(store);
    const QString monitor = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000";
    ASSERT_TRUE(reg.OpenKey(monitor, false));
    EXPECT_EQ(reg.ReadString("driverdesc"), "Dummy LCD");
    ASSERT_TRUE(reg.OpenKey(monitor + "\\modes\\1280,1024", false));
    // The 1280 x 1024 modes entry holds the horizontal and vertical ranges and the sync signs that
    // come from the facts' EDID.
    EXPECT_EQ(reg.ReadString("mode1"), "30-82,50-75,-,+");
}

}  // namespace
