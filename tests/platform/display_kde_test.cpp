// The KDE backend against a real kwin_wayland on its virtual backend, in its
// own session bus. This program runs on a QCoreApplication alone: the
// backend must need no GUI.
#include "platform/display_kde.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "platform/default_machine.h"
#include "platform/display_settings.h"
#include "tests/support/fixed_mode_defaults.h"
#include "tests/wayland/kwin_server.h"

namespace {

using kwintest::KWin;

const QString kStart = "1024x768@60000";

class KdeDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KWin& k = KWin::get();
        if (!k.whyNot.isEmpty()) GTEST_SKIP() << k.whyNot.toStdString();
        ASSERT_EQ(k.shown(), kStart);
        backend = KdeDisplay::open(k.socketPath().constData());
        ASSERT_NE(backend, nullptr) << k.session->log().toStdString();
        display = std::make_unique<DisplaySettings>(*backend, defaults);
    }
    LONG change(DWORD w, DWORD h, DWORD depth = 32) {
        DEVMODE m;
        m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        m.dmPelsWidth = w;
        m.dmPelsHeight = h;
        m.dmBitsPerPel = depth;
        return display->ChangeDisplaySettingsA(&m, 0);
    }

    FixedModeDefaults defaults;
    std::unique_ptr<KdeDisplay> backend;
    std::unique_ptr<DisplaySettings> display;
};

TEST(KdeDisplayProcess, RunsWithoutAGuiApplication) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
}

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

TEST_F(KdeDisplayTest, BindsNoNewerVersionThanItKnows) {
    EXPECT_GE(backend->deviceVersion(), 1u);
    EXPECT_LE(backend->deviceVersion(), unsigned(kde_output_device_v2_interface.version));
    EXPECT_GE(backend->managementVersion(), 1u);
    EXPECT_LE(backend->managementVersion(), unsigned(kde_output_management_v2_interface.version));
}

struct KdeCase {
    const char* name;
    QString rate;   // the driver entry's RefreshRate for the size; null: none
    QString mode1;  // the monitor's ranges; null: none
    DWORD width, height, depth;
    LONG code;
};

void PrintTo(const KdeCase& c, std::ostream* os) {
    *os << c.name;
}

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

TEST_P(KdeRates, KWinAnswersAsTheListAllows) {
    const KdeCase& c = GetParam();
    if (!c.rate.isNull()) defaults.rates[{c.depth, c.width, c.height}] = c.rate;
    if (!c.mode1.isNull()) defaults.ranges = parseMonitorRanges(c.mode1 + ",+,+");
    EXPECT_EQ(change(c.width, c.height, c.depth), c.code);
    EXPECT_EQ(KWin::get().shown(), kStart);
    DEVMODE m;
    ASSERT_TRUE(display->EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m));
    EXPECT_EQ(m.dmPelsWidth, 1024u);
}

INSTANTIATE_TEST_SUITE_P(Table, KdeRates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(KdeDisplayTest, FactsForFirstStart) {
    const auto facts = KdeDisplay::readFacts(KWin::get().socketPath().constData());
    ASSERT_TRUE(facts.has_value());
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(facts->sizes, (std::vector<Size>{{1024, 768}}));
    EXPECT_EQ(facts->width, 1024u);
    EXPECT_EQ(facts->height, 768u);
    EXPECT_EQ(facts->depth, 32u);
    // The virtual output sends an empty EDID: the default monitor stands.
    EXPECT_TRUE(facts->edid.empty());
}

TEST(KdeDisplayOpen, NoCompositorGivesNoBackend) {
    EXPECT_EQ(KdeDisplay::open("/nonexistent/kelvane-wayland-0"), nullptr);
    EXPECT_FALSE(KdeDisplay::readFacts("/nonexistent/kelvane-wayland-0").has_value());
}

}  // namespace
