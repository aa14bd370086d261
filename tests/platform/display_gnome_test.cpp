// The GNOME backend against a real mutter, nested on the dummy Xorg, in its
// own session bus. This program runs on a QCoreApplication alone: the
// backend must need no GUI.
#include "platform/display_gnome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include "platform/default_machine.h"
#include "platform/display_settings.h"
#include "tests/support/fixed_mode_defaults.h"
#include "tests/wayland/mutter_server.h"

namespace {

using muttertest::Mutter;

class GnomeDisplayTest : public ::testing::Test {
  protected:
    // Skips when mutter could not be started, then puts mutter back to the start mode because the
    // server is shared by every test in this program.
    void SetUp() override {
        Mutter& m = Mutter::get();
        if (!m.whyNot.isEmpty()) GTEST_SKIP() << m.whyNot.toStdString();
        ASSERT_TRUE(m.apply(muttertest::kStartMode)) << m.state().toStdString();
        ASSERT_EQ(m.current(), muttertest::kStartMode);
        backend = GnomeDisplay::open(m.busAddress());
        ASSERT_NE(backend, nullptr);
        display = std::make_unique<DisplaySettings>(*backend, defaults);
    }
    // Asks for a size and depth through DisplaySettings; the rate is left to the defaults object,
    // and depth 32 is the only one mutter's modes carry.
    LONG change(DWORD w, DWORD h, DWORD flags = 0, DWORD depth = 32) {
        DEVMODE m;
        m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        m.dmPelsWidth = w;
        m.dmPelsHeight = h;
        m.dmBitsPerPel = depth;
        return display->ChangeDisplaySettingsA(&m, flags);
    }
    Mutter& mutter() { return Mutter::get(); }

    FixedModeDefaults defaults;
    std::unique_ptr<GnomeDisplay> backend;
    std::unique_ptr<DisplaySettings> display;
};

TEST(GnomeDisplayProcess, RunsWithoutAGuiApplication) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
}

TEST_F(GnomeDisplayTest, ListsMuttersModesInItsOrder) {
    std::vector<QString> listed, seen;
    for (const muttertest::Listed& m : mutter().modes()) listed.push_back(m.id);
    DEVMODE m;
    for (DWORD i = 0; display->EnumDisplaySettingsA(nullptr, i, &m); ++i) {
        EXPECT_EQ(m.dmBitsPerPel, 32u);
        seen.push_back(QString("%1x%2@%3.000")
                           .arg(m.dmPelsWidth)
                           .arg(m.dmPelsHeight)
                           .arg(m.dmDisplayFrequency));
    }
    EXPECT_EQ(seen, listed);
    EXPECT_EQ(seen.size(), 3u);
    ASSERT_TRUE(display->EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m));
    EXPECT_EQ(m.dmPelsWidth, 1024u);
    EXPECT_EQ(m.dmDisplayFrequency, 60u);
}

// What a change asks for and what mutter shows after it.
struct GnomeCase {
    const char* name;
    // Written into defaults.rates for depth 32 and this size before the change.
    QString rate;   // the driver entry's RefreshRate for the size; null: none
    // Parsed as monitor ranges, with both polarities added because the parser takes the full
    // four-part string.
    QString mode1;  // the monitor's ranges; null: none
    DWORD width, height;
    LONG code;
    // Compared only on success; on refusal the test expects the mode from before the change.
    QString shown;  // mutter's current mode afterwards
};

void PrintTo(const GnomeCase& c, std::ostream* os) {
    *os << c.name;
}

const GnomeCase kCases[] = {
    {"a listed rate", "85", {}, 1024, 768, DISP_CHANGE_SUCCESSFUL, "1024x768@85.000"},
    {"a rate within 1 Hz", "74.5", {}, 800, 600, DISP_CHANGE_SUCCESSFUL, "800x600@75.000"},
    {"an unlisted rate", "70", {}, 1024, 768, DISP_CHANGE_BADMODE, "1024x768@60.000"},
    {"the driver default", "0", {}, 800, 600, DISP_CHANGE_SUCCESSFUL, "800x600@75.000"},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz; 1 / (768 / 60000 + 0.00053) = 75.0.
    {"optimal, 85 within", "-1", "30-70,50-120", 1024, 768, DISP_CHANGE_SUCCESSFUL,
     "1024x768@85.000"},
    {"optimal, 85 beyond", "-1", "30-60,50-120", 1024, 768, DISP_CHANGE_SUCCESSFUL,
     "1024x768@60.000"},
    {"a size mutter refuses", "0", {}, 640, 480, DISP_CHANGE_BADMODE, "1024x768@60.000"},
};

class GnomeRates : public GnomeDisplayTest, public ::testing::WithParamInterface<GnomeCase> {};

TEST_P(GnomeRates, MutterShowsTheChosenListedMode) {
    const GnomeCase& c = GetParam();
    // From 800 x 600, so that every 1024 x 768 case is a change.
    ASSERT_TRUE(mutter().apply("800x600@75.000"));
    // Keyed by depth, width and height, matching how change() asks.
    if (!c.rate.isNull()) defaults.rates[{32, c.width, c.height}] = c.rate;
    if (!c.mode1.isNull()) defaults.ranges = parseMonitorRanges(c.mode1 + ",+,+");
    const QString before = mutter().current();
    EXPECT_EQ(change(c.width, c.height), c.code);
    EXPECT_EQ(mutter().current(), c.code == DISP_CHANGE_SUCCESSFUL ? c.shown : before);
}

INSTANTIATE_TEST_SUITE_P(Table, GnomeRates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(GnomeDisplayTest, OtherDepthsAreRefusedUnsent) {
    // Depth 16 is refused before any request reaches mutter, so the start mode remains.
    EXPECT_EQ(change(800, 600, 0, 16), DISP_CHANGE_BADMODE);
    EXPECT_EQ(mutter().current(), muttertest::kStartMode);
}

TEST_F(GnomeDisplayTest, TheDefaultIsMuttersPersistentChange) {
    // Removed first so that a file present afterwards can only have come from this test's change.
    QFile::remove(mutter().session->home.filePath(".config/monitors.xml"));
    ASSERT_EQ(change(800, 600), DISP_CHANGE_SUCCESSFUL);
    // A change without CDS_UPDATEREGISTRY must not be written to monitors.xml.
    EXPECT_TRUE(mutter().monitorsXml().isEmpty()) << "a temporary change was kept";
    ASSERT_EQ(change(1024, 768, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    // The change back to 1024 x 768 lands on the start mode, and with CDS_UPDATEREGISTRY mutter
    // keeps it.
    EXPECT_EQ(mutter().current(), muttertest::kStartMode);
    const QString kept = mutter().monitorsXmlOnceWritten();
    EXPECT_TRUE(kept.contains("<width>1024</width>")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("<rate>60.000</rate>")) << kept.toStdString();
    // The persistent change is also handed to the defaults object exactly once.
    ASSERT_EQ(defaults.stored.size(), 1u);
    EXPECT_EQ(defaults.stored[0].width, 1024u);
}

TEST_F(GnomeDisplayTest, OnlyGnomeShellAsksItself) {
    EXPECT_FALSE(display->confirmsDefaultChanges()) << "plain mutter asks nothing";
    QDBusConnection shell =
        QDBusConnection::connectToBus(mutter().busAddress(), "kelvane-test-shell");
    ASSERT_TRUE(shell.registerService("org.gnome.Shell"));
    // The answer follows the name's owner at each call: true while org.gnome.Shell is registered,
    // false again once it is released.
    EXPECT_TRUE(display->confirmsDefaultChanges());
    shell.unregisterService("org.gnome.Shell");
    QDBusConnection::disconnectFromBus("kelvane-test-shell");
    EXPECT_FALSE(display->confirmsDefaultChanges());
}

TEST_F(GnomeDisplayTest, ChangesByOthersShowOnceMutterTellsOfThem) {
    ASSERT_EQ(display->GetSystemMetrics(SM_CXSCREEN), 1024);
    // Applied by mutter directly, not through the backend, which learns of it only from mutter's
    // notice.
    ASSERT_TRUE(mutter().apply("800x600@75.000"));
    QElapsedTimer timer;
    timer.start();
    // Events are processed for up to five seconds because the notice arrives over D-Bus and is
    // handled only inside the event loop.
    while (display->GetSystemMetrics(SM_CXSCREEN) != 800 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(display->GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(display->GetSystemMetrics(SM_CYSCREEN), 600);
}

TEST_F(GnomeDisplayTest, FactsForFirstStart) {
    const auto facts = GnomeDisplay::readFacts(mutter().busAddress());
    ASSERT_TRUE(facts.has_value());
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    // 1024 x 768 appears twice, once for each of its rates, since first start removes the
    // duplicates itself.
    EXPECT_EQ(facts->sizes, (std::vector<Size>{{800, 600}, {1024, 768}, {1024, 768}}));
    EXPECT_EQ(facts->width, 1024u);
    EXPECT_EQ(facts->height, 768u);
    EXPECT_EQ(facts->depth, 32u);
    // The dummy Xorg's output gives no EDID, so the monitor entry falls back to the default.
    EXPECT_TRUE(facts->edid.empty());
}

TEST(GnomeDisplayOpen, NoServiceGivesNoBackend) {
    // A bus address with no server behind it must give neither a backend nor facts, rather than an
    // error the caller has to handle.
    EXPECT_EQ(GnomeDisplay::open("unix:path=/nonexistent/kelvane-bus"), nullptr);
    EXPECT_FALSE(GnomeDisplay::readFacts("unix:path=/nonexistent/kelvane-bus").has_value());
}

}  // namespace
