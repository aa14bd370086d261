// The XRandR backend against a real Xorg on the dummy video driver, started
// by tests/xorg/start-xorg.sh for this program and stopped after it.
#include "platform/display_xrandr.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/cvt_mode.h"
#include "platform/default_machine.h"
#include "platform/display_settings.h"
#include "platform/display_sim.h"
#include "platform/registry.h"
#include "tests/platform/edid_blob.h"
#include "tests/xorg/xorg_server.h"

// Xlib comes last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

constexpr DWORD kSizeFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
// The first display driver key, where the mode keys and their RefreshRate values live.
const QString kDriverKey = "\\System\\CurrentControlSet\\Services\\Class\\display\\0000";

using xorgtest::kScript;
using xorgtest::Ran;
using xorgtest::run;
using xorgtest::Server;

// What the server itself reports, through the xrandr tool.
struct ServerMode {
    DWORD width, height;
    QString id;      // "0x5e"
    double refresh;  // Hz, as xrandr computes it
};
struct ServerView {
    QString screen;                 // "W x H" from "current W x H"
    QString outputMode;             // "WxH" of the lit output
    QString outputModeId;           // its mode id
    std::vector<ServerMode> modes;  // the output's modes, in order
};

// Parses the output of xrandr --verbose into the screen size, the mode shown by the first
// connected output with a mode, and that output's modes with their vertical refresh.
ServerView askServer(const QString& display) {
    const Ran r = run("xrandr", {"-display", display, "--verbose"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ServerView view;
    const QRegularExpression screenLine(R"(current (\d+) x (\d+))");
    const QRegularExpression outputLine(
        R"(^\S+ connected (?:primary )?(\d+x\d+)\+\d+\+\d+ \((0x[0-9a-f]+)\))");
    const QRegularExpression modeLine(R"(^  (\d+)x(\d+)\S* \((0x[0-9a-f]+)\))");
    const QRegularExpression verticalLine(R"(^\s+v: .* clock\s+([0-9.]+)Hz)");
    bool inOutput = false;
    for (const QString& line : r.out.split(u'\n')) {
        // Only the first "current W x H" counts.
        if (auto m = screenLine.match(line); m.hasMatch() && view.screen.isEmpty())
            view.screen = m.captured(1) + " x " + m.captured(2);
        // An unindented line starts a new screen or output block; only the first connected output
        // that shows a mode is followed.
        if (!line.startsWith(u' ') && !line.startsWith(u'\t')) {
            auto m = outputLine.match(line);
            // A later connected output fails the isEmpty test, so its mode lines are not
            // collected.
            inOutput = m.hasMatch() && view.outputMode.isEmpty();
            if (inOutput) {
                view.outputMode = m.captured(1);
                view.outputModeId = m.captured(2);
            }
            continue;
        }
        if (!inOutput) continue;
        // Mode lines are indented by two spaces, and \S* also admits names with a suffix, such as
        // 800x600_75.
        if (auto m = modeLine.match(line); m.hasMatch())
            view.modes.push_back(
                {m.captured(1).toUInt(), m.captured(2).toUInt(), m.captured(3), 0.0});
        else if (auto v = verticalLine.match(line); v.hasMatch() && !view.modes.empty())
            view.modes.back().refresh = v.captured(1).toDouble();
    }
    return view;
}

class XRandRDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Server& server = Server::get();
        // Without a server every test of this fixture is skipped with the reason the server gave.
        if (!server.whyNot.isEmpty()) GTEST_SKIP() << server.whyNot.toStdString();
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<RegStore>(dir.filePath("system.reg"));
        // No stored mode, whatever the built-in default machine holds.
        TRegistry(*store, HKEY_CURRENT_CONFIG).DeleteKey("\\Display");
        // The backend and the settings both talk to the one server that all tests share.
        backend = XRandRDisplay::open(server.name.toLocal8Bit().constData());
        ASSERT_NE(backend, nullptr) << "no RandR 1.2 on " << server.name.toStdString();
        display = std::make_unique<DisplaySettings>(*backend, *store);
    }
    // The server is shared, so each test returns it to 1024 × 768, the size the next test expects
    // to start from.
    void TearDown() override {
        // Leave the server in its start mode for the next test.
        if (display) change(1024, 768, 32);
    }

    LONG change(DWORD w, DWORD h, DWORD d, DWORD flags = 0, DWORD fields = kSizeFields) {
        DEVMODE m;
        m.dmFields = fields;
        m.dmPelsWidth = w;
        m.dmPelsHeight = h;
        m.dmBitsPerPel = d;
        return display->ChangeDisplaySettingsA(&m, flags);
    }
    QString screenSize() {
        // Same "W x H" form as ServerView::screen, so the two can be compared as strings.
        return QString("%1 x %2")
            .arg(display->GetSystemMetrics(SM_CXSCREEN))
            .arg(display->GetSystemMetrics(SM_CYSCREEN));
    }
    ServerView server() { return askServer(Server::get().name); }

    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<XRandRDisplay> backend;
    std::unique_ptr<DisplaySettings> display;  // the calls the program makes
};

TEST_F(XRandRDisplayTest, ListsTheOutputModesAtTheScreenDepth) {
    std::vector<std::tuple<DWORD, DWORD>> sizes;
    std::vector<DWORD> refreshOf1024;
    DEVMODE m;
    // Stops after 1000 entries, in case the list never ends.
    for (DWORD i = 0; display->EnumDisplaySettingsA(nullptr, i, &m) && i < 1000; ++i) {
        EXPECT_EQ(m.dmFields & kSizeFields, kSizeFields);
        EXPECT_EQ(m.dmBitsPerPel, 32u) << "depth 24 is kept in 32-bit pixels";
        sizes.emplace_back(m.dmPelsWidth, m.dmPelsHeight);
        if (m.dmPelsWidth == 1024 && m.dmPelsHeight == 768)
            refreshOf1024.push_back(m.dmDisplayFrequency);
    }
    const ServerView view = server();
    std::vector<std::tuple<DWORD, DWORD>> serverSizes;
    for (const ServerMode& mode : view.modes) serverSizes.emplace_back(mode.width, mode.height);
    // Same sizes in the same order as the server lists them for the output.
    EXPECT_EQ(sizes, serverSizes);
    for (auto size : {std::tuple<DWORD, DWORD>{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end())
            << std::get<0>(size) << "x" << std::get<1>(size) << " from the config is missing";
    // 65 MHz over 1344 x 806 dots.
    EXPECT_EQ(refreshOf1024, std::vector<DWORD>{60});
    // One past the last listed mode fails.
    EXPECT_EQ(display->EnumDisplaySettingsA(nullptr, DWORD(sizes.size()), &m), 0);
}

TEST_F(XRandRDisplayTest, SwitchesTheServerForReal) {
    ASSERT_EQ(screenSize(), "1024 x 768");
    // Wider but shorter, shrinking, growing past the start size, and back.
    const std::tuple<DWORD, DWORD> steps[] = {
        {1280, 720}, {640, 480}, {1280, 1024}, {800, 600}, {1024, 768}};
    for (const auto& [w, h] : steps) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ASSERT_EQ(change(w, h, 32), DISP_CHANGE_SUCCESSFUL);
        const ServerView view = server();
        // The output mode, the screen size and the program's own metrics must all agree after each
        // step.
        EXPECT_EQ(view.outputMode, QString("%1x%2").arg(w).arg(h));
        EXPECT_EQ(view.screen, QString("%1 x %2").arg(w).arg(h));
        EXPECT_EQ(screenSize(), QString("%1 x %2").arg(w).arg(h));
    }
    // Nothing was asked to be stored.
    EXPECT_FALSE(readStoredDisplayMode(*store).has_value());
}

// The backend keeps the mode it read; a change made by another client (the
// xrandr tool here) must still show on the very next read, as must our own.
TEST_F(XRandRDisplayTest, ChangesByOtherClientsShowAtOnce) {
    const QString name = Server::get().name;
    const Ran listing = run("xrandr", {"-display", name});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    const QRegularExpressionMatch output =
        QRegularExpression(R"(^(\S+) connected)", QRegularExpression::MultilineOption)
            .match(listing.out);
    ASSERT_TRUE(output.hasMatch()) << listing.out.toStdString();

    ASSERT_EQ(screenSize(), "1024 x 768");
    // A second read comes from the mode already read, without a change in between.
    ASSERT_EQ(screenSize(), "1024 x 768");  // answered from what was read
    for (const char* size : {"800x600", "1280x1024", "1024x768"}) {
        SCOPED_TRACE(size);
        const Ran r =
            run("xrandr", {"-display", name, "--output", output.captured(1), "--mode", size});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // "800x600" becomes "800 x 600", the form screenSize returns.
        EXPECT_EQ(screenSize(), QString(size).replace("x", " x "));
    }
    ASSERT_EQ(change(640, 480, 32), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(screenSize(), "640 x 480");
    HDC dc = display->GetDC(nullptr);
    EXPECT_EQ(display->GetDeviceCaps(dc, BITSPIXEL), 32);
    display->ReleaseDC(nullptr, dc);
}

TEST_F(XRandRDisplayTest, WithoutARateTheFirstListedModeOfTheSize) {
    // No mode keys at all: the driver default, which for 800x600 (no
    // preferred mode) is the first the output lists.
    TRegistry(*store).DeleteKey(kDriverKey + "\\MODES");
    const ServerView before = server();
    const ServerMode* first = nullptr;
    int count = 0;
    for (const ServerMode& mode : before.modes) {
        if (mode.width != 800 || mode.height != 600) continue;
        ++count;
        if (!first) first = &mode;
    }
    // The check needs two modes of that size, or "first" would not tell anything apart.
    ASSERT_GE(count, 2) << "the config's two 800x600 modes are not both listed";
    ASSERT_EQ(change(800, 600, 32), DISP_CHANGE_SUCCESSFUL);
    // Compares mode ids, because both 800 × 600 modes share a size; the refresh is printed on
    // failure.
    EXPECT_EQ(server().outputModeId, first->id) << "refresh " << first->refresh;
    // Picking a listed mode adds no mode to the output.
    EXPECT_EQ(server().modes.size(), before.modes.size());
}

TEST_F(XRandRDisplayTest, TheFirstDriverKeyAndMonitorKeyCount) {
    // A second driver and monitor with other values change nothing.
    const QString other = "\\System\\CurrentControlSet\\Services\\Class\\display\\0003";
    TRegistry reg(*store);
    ASSERT_TRUE(reg.OpenKey(kDriverKey + "\\MODES\\32\\800,600", true));
    // The first driver asks for 85 Hz; the later 0003 asks for 0 and must be ignored.
    reg.WriteString("RefreshRate", "85");
    ASSERT_TRUE(reg.OpenKey(other + "\\MODES\\32\\800,600", true));
    reg.WriteString("RefreshRate", "0");
    ASSERT_EQ(change(800, 600, 32), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(server().outputMode, "800x600");
    // The default machine's monitor allows 85 Hz at 800x600.
    const ServerView view = server();
    const auto shown = std::find_if(view.modes.begin(), view.modes.end(),
                                    [&](const ServerMode& m) { return m.id == view.outputModeId; });
    ASSERT_NE(shown, view.modes.end());
    // The shown mode is found by its id, and its refresh must be within 1 Hz of 85.
    EXPECT_NEAR(shown->refresh, 85, 1.0);
}

// The output's EDID property, set and taken away by a client of our own, as
// RandR lets any client create an output property.
class EdidProperty {
  public:
    // Opens a connection of its own, picks the first connected output and replaces its EDID
    // property with bytes as 8-bit integers.
    EdidProperty(const QString& display, const std::vector<std::uint8_t>& bytes) {
        dpy_ = XOpenDisplay(display.toLocal8Bit().constData());
        if (!dpy_) return;
        XRRScreenResources* res = XRRGetScreenResources(dpy_, DefaultRootWindow(dpy_));
        for (int i = 0; res && i < res->noutput && output_ == 0; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(dpy_, res, res->outputs[i]);
            if (info && info->connection == RR_Connected) output_ = res->outputs[i];
            if (info) XRRFreeOutputInfo(info);
        }
        if (res) XRRFreeScreenResources(res);
        atom_ = XInternAtom(dpy_, "EDID", False);
        if (output_)
            XRRChangeOutputProperty(dpy_, output_, atom_, XA_INTEGER, 8, PropModeReplace,
                                    bytes.data(), int(bytes.size()));
        // XSync makes the server hold the property before the constructor returns.
        XSync(dpy_, False);
    }
    // Deletes the property and syncs before closing, so the next test finds no EDID.
    ~EdidProperty() {
        if (!dpy_) return;
        if (output_) XRRDeleteOutputProperty(dpy_, output_, atom_);
        XSync(dpy_, False);
        XCloseDisplay(dpy_);
    }
    // True only when the display opened and a connected output was found.
    bool ok() const { return dpy_ && output_; }

  private:
    Display* dpy_ = nullptr;
    RROutput output_ = 0;
    Atom atom_ = 0;
};

// An EDID whose monitor name and ranges the first-start test expects to find again in the monitor
// key.
const std::vector<std::uint8_t> kEdid =
    edidtest::build({true, 0xE0, edidtest::Timing{1280, 1024, 10800, 48, 112, 248, 1, 3, 38, 0x1C},
                     edidtest::Ranges{0x00, 50, 75, 30, 82, 14}, "Dummy LCD", false, 128});

TEST_F(XRandRDisplayTest, FactsOfTheScreenForFirstStart) {
    const QByteArray name = Server::get().name.toLocal8Bit();
    {
        EdidProperty edid(Server::get().name, kEdid);
        ASSERT_TRUE(edid.ok());
        // Read while the property is set: the facts must carry exactly these bytes.
        const auto facts = XRandRDisplay::readFacts(name.constData());
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->edid, kEdid);
        EXPECT_EQ(std::make_tuple(facts->width, facts->height, facts->depth),
                  std::make_tuple(1024u, 768u, 32u));
        std::vector<std::tuple<DWORD, DWORD>> serverSizes, factSizes;
        for (const ServerMode& mode : server().modes)
            serverSizes.emplace_back(mode.width, mode.height);
        for (const auto& [w, h] : facts->sizes) factSizes.emplace_back(w, h);
        // The fact sizes follow the server's mode order.
        EXPECT_EQ(factSizes, serverSizes);
    }
    // Read again after the property was deleted, so the EDID in the facts is empty.
    const auto without = XRandRDisplay::readFacts(name.constData());
    ASSERT_TRUE(without.has_value());
    EXPECT_TRUE(without->edid.empty());
    // No server on display :199, so there are no facts.
    EXPECT_FALSE(XRandRDisplay::readFacts(":199").has_value());
}

// Under xcb, the program's first-start supplier asks the server; run as a
// child on the test server, with and without an EDID on the output.
TEST(XRandRFirstStart, TheNewStoreDescribesTheScreen) {
    // The child branch runs under xcb and checks the store that firstStartMachine fills from what
    // the server reports.
    if (qEnvironmentVariableIsSet("KELVANE_XCB_CHILD")) {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        const bool withEdid = qEnvironmentVariableIsSet("KELVANE_EDID_SET");
        QTemporaryDir dir;
        RegStore store(dir.filePath("system.reg"), firstStartMachine);
        TRegistry reg(store);
        const QString monitor = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000";
        ASSERT_TRUE(reg.OpenKey(monitor, false));
        EXPECT_EQ(reg.ReadString("driverdesc"),
                  withEdid ? "Dummy LCD" : "Plug and Play Monitor 17\"");
        EXPECT_EQ(reg.ReadString("maxresolution"), "1280,1024");
        ASSERT_TRUE(reg.OpenKey(monitor + "\\modes\\1280,1024", false));
        // The mode1 ranges come from the EDID when one is present, and otherwise are the defaults.
        EXPECT_EQ(reg.ReadString("mode1"), withEdid ? "30-82,50-75,-,+" : "30-70,50-120,+,+");
        // The dummy output's sizes that are grid rows, in row order.
        ASSERT_TRUE(reg.OpenKey(kDriverKey + "\\MODES\\32", false));
        EXPECT_EQ(reg.GetKeyNames(), (QStringList{"640,400", "640,480", "800,600", "1024,768",
                                                  "1152,864", "1280,960", "1280,1024"}));
        TRegistry config(store, HKEY_CURRENT_CONFIG);
        ASSERT_TRUE(config.OpenKey("\\Display\\Settings", false));
        EXPECT_EQ(config.ReadString("Resolution"), "1024,768");
        EXPECT_EQ(config.ReadString("BitsPerPixel"), "32");
        return;
    }
    Server& server = Server::get();
    if (!server.whyNot.isEmpty()) GTEST_SKIP() << server.whyNot.toStdString();
    // The parent runs the child twice, once with and once without the EDID property.
    for (bool withEdid : {true, false}) {
        SCOPED_TRACE(withEdid ? "with EDID" : "without EDID");
        std::unique_ptr<EdidProperty> edid;
        if (withEdid) {
            edid = std::make_unique<EdidProperty>(server.name, kEdid);
            ASSERT_TRUE(edid->ok());
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELVANE_XCB_CHILD", "1");
        if (withEdid) env.insert("KELVANE_EDID_SET", "1");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", server.name);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=XRandRFirstStart.TheNewStoreDescribesTheScreen"});
        // Gives the child up to 60 seconds.
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // Exit code 0 alone would also pass when the filter matched nothing or the test was
        // skipped; the pass line shows the test ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST_F(XRandRDisplayTest, RefusesOtherDepthsAndUnlistedSizes) {
    const std::tuple<DWORD, DWORD, DWORD> refused[] = {
        {800, 600, 16}, {800, 600, 24}, {1000, 700, 32}, {4096, 4096, 32}, {0, 0, 0}};
    for (const auto& [w, h, d] : refused) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << d);
        // Refused even with CDS_UPDATEREGISTRY; the server stays at 1024 × 768 and nothing is
        // stored.
        EXPECT_EQ(change(w, h, d, CDS_UPDATEREGISTRY), DISP_CHANGE_BADMODE);
        EXPECT_EQ(server().outputMode, "1024x768");
    }
    EXPECT_EQ(change(800, 600, 32, 2), DISP_CHANGE_BADFLAGS);
    EXPECT_EQ(display->ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_BADMODE);
    EXPECT_EQ(server().outputMode, "1024x768");
    EXPECT_FALSE(readStoredDisplayMode(*store).has_value());
}

TEST_F(XRandRDisplayTest, FieldsLeftOutKeepTheCurrentValues) {
    // The record's depth is stale, but only the size is asked for.
    EXPECT_EQ(change(800, 600, 8, 0, DM_PELSWIDTH | DM_PELSHEIGHT), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(server().outputMode, "800x600");
    // Only the height: the width stays 800, and 800 x 480 is no mode.
    EXPECT_EQ(change(640, 480, 32, 0, DM_PELSHEIGHT), DISP_CHANGE_BADMODE);
    // 640 is ignored, which gives 800 × 600, the mode already shown.
    EXPECT_EQ(change(640, 600, 32, 0, DM_PELSHEIGHT), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(server().outputMode, "800x600");
}

TEST_F(XRandRDisplayTest, UpdateRegistryStoresTheDefault) {
    ASSERT_EQ(change(800, 600, 32, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(server().outputMode, "800x600");
    const auto stored = readStoredDisplayMode(*store);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::make_tuple(stored->width, stored->height, stored->depth),
              std::make_tuple(800u, 600u, 32u));
}

TEST_F(XRandRDisplayTest, RefusedStoreWriteAnswersNotUpdatedButKeepsTheMode) {
    // A store whose file does not parse refuses every write.
    QFile file(dir.filePath("broken.reg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no registry file\n");
    file.close();
    RegStore broken(file.fileName());
    ASSERT_FALSE(broken.loadError().isEmpty());
    // A second backend on the same server, paired with the broken store.
    auto other = XRandRDisplay::open(Server::get().name.toLocal8Bit().constData());
    ASSERT_NE(other, nullptr);
    DEVMODE m;
    m.dmFields = kSizeFields;
    m.dmPelsWidth = 640;
    m.dmPelsHeight = 480;
    m.dmBitsPerPel = 32;
    DisplaySettings settings(*other, broken);
    EXPECT_EQ(settings.ChangeDisplaySettingsA(&m, CDS_UPDATEREGISTRY), DISP_CHANGE_NOTUPDATED);
    // The server did switch; TearDown then switches it back through the fixture's own display.
    EXPECT_EQ(server().outputMode, "640x480");
}

TEST_F(XRandRDisplayTest, ScreenCaps) {
    HDC dc = display->GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(display->GetDeviceCaps(dc, BITSPIXEL) * display->GetDeviceCaps(dc, PLANES), 32);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Expects Qt's logical DPI rounded, or 96 when Qt has no screen.
    const int dpiX = screen ? int(std::lround(screen->logicalDotsPerInchX())) : 96;
    const int dpiY = screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
    EXPECT_EQ(display->GetDeviceCaps(dc, LOGPIXELSX), dpiX);
    EXPECT_EQ(display->GetDeviceCaps(dc, LOGPIXELSY), dpiY);
    // Capability 8 and metric 2 are not offered and answer 0.
    EXPECT_EQ(display->GetDeviceCaps(dc, 8), 0);
    EXPECT_EQ(display->GetSystemMetrics(2), 0);
    EXPECT_EQ(display->ReleaseDC(nullptr, dc), 1);
}

TEST_F(XRandRDisplayTest, FactoryKeepsOffTheServerUnlessQtDrawsThroughIt) {
    // The tests run Qt offscreen: even with DISPLAY naming a live RandR
    // server, the window tests must not move its screen.
    ASSERT_NE(QGuiApplication::platformName(), "xcb");
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", Server::get().name.toLocal8Bit());
    auto chosen = makeDisplay(*store);
    // DISPLAY is restored before the check, so a failure cannot leave it changed for later tests.
    if (saved.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", saved);
    // Under a platform other than xcb the factory picks the simulated display even when a server
    // is reachable.
    EXPECT_NE(dynamic_cast<SimulatedDisplay*>(chosen.get()), nullptr);
}

// Qt cannot change platforms within one run, so the test runs itself again
// under xcb on the test server and checks the factory's choice there.
TEST(XRandRFactory, UsesXRandRWhenQtDrawsThroughX) {
    // Child branch: under xcb the factory must pick XRandRDisplay, and the DPI must come from Qt's
    // screen.
    if (qEnvironmentVariableIsSet("KELVANE_XCB_CHILD")) {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        QTemporaryDir dir;
        RegStore store(dir.filePath("system.reg"));
        auto chosen = makeDisplay(store);
        ASSERT_NE(dynamic_cast<XRandRDisplay*>(chosen.get()), nullptr);
        DisplaySettings settings(*chosen, store);
        DEVMODE m;
        EXPECT_NE(settings.EnumDisplaySettingsA(nullptr, 0, &m), 0);
        HDC dc = settings.GetDC(nullptr);
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(settings.GetDeviceCaps(dc, LOGPIXELSX),
                  int(std::lround(screen->logicalDotsPerInchX())));
        EXPECT_EQ(settings.GetDeviceCaps(dc, LOGPIXELSY),
                  int(std::lround(screen->logicalDotsPerInchY())));
        settings.ReleaseDC(nullptr, dc);
        return;
    }
    Server& server = Server::get();
    if (!server.whyNot.isEmpty()) GTEST_SKIP() << server.whyNot.toStdString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVANE_XCB_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", server.name);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=XRandRFactory.UsesXRandRWhenQtDrawsThroughX"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A crash would give an abnormal exit, which the exit code alone does not show.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Made modes across runs. Each XRandRDisplay stands for one run of the
// program; the server itself is read and, as someone else, changed through
// connections of the test's own and the xrandr tool.
constexpr char kRecord[] = "_KELVANE_MADE_MODES";

// A connection of its own for reading modes and the record property; it owns the Display, so it
// cannot be copied.
class ServerPeek {
  public:
    ServerPeek() : dpy_(XOpenDisplay(Server::get().name.toLocal8Bit().constData())) {}
    ~ServerPeek() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    ServerPeek(const ServerPeek&) = delete;
    ServerPeek& operator=(const ServerPeek&) = delete;
    bool ok() const { return dpy_ != nullptr; }

    // The id of the server's mode of that name, on an output or not.
    std::optional<RRMode> id(const QString& name) {
        std::optional<RRMode> found;
        withResources([&](XRRScreenResources* res) {
            for (int i = 0; i < res->nmode; ++i)
                if (QString::fromLatin1(res->modes[i].name, res->modes[i].nameLength) == name)
                    found = res->modes[i].id;
        });
        return found;
    }
    // Every mode name the server knows.
    QStringList all() {
        QStringList names;
        withResources([&](XRRScreenResources* res) {
            for (int i = 0; i < res->nmode; ++i)
                names << QString::fromLatin1(res->modes[i].name, res->modes[i].nameLength);
        });
        return names;
    }
    // The first connected output's mode names, in its order.
    QStringList onOutput() {
        QStringList names;
        withOutput([&](XRRScreenResources* res, XRROutputInfo* info) {
            for (int i = 0; i < info->nmode; ++i) names << nameOf(res, info->modes[i]);
        });
        return names;
    }
    QString shown() {
        QString name;
        withOutput([&](XRRScreenResources* res, XRROutputInfo* info) {
            // An output with no CRTC, or a CRTC whose mode is unknown, gives an empty name.
            if (XRRCrtcInfo* crtc = info->crtc ? XRRGetCrtcInfo(dpy_, res, info->crtc) : nullptr) {
                name = nameOf(res, crtc->mode);
                XRRFreeCrtcInfo(crtc);
            }
        });
        return name;
    }
    // output_ is set only by withOutput, so this stays None when no output is connected.
    RROutput output() {
        RROutput output = None;
        withOutput([&](XRRScreenResources*, XRROutputInfo*) { output = output_; });
        return output;
    }
    void setRecord(Atom type, int format, const void* data, int count) {
        // Replaces the record property on the root window with any type and format, so tests can
        // plant garbage.
        XChangeProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, kRecord, False), type,
                        format, PropModeReplace, static_cast<const unsigned char*>(data), count);
        XSync(dpy_, False);
    }
    bool recordHeld() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Asking for zero length still reports the type; None means the property is absent.
        XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, kRecord, False), 0, 0,
                           False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data) XFree(data);
        return type != None;
    }

  private:
    template <class F>
    void withResources(F f) {
        if (!dpy_) return;
        // Uses the current resources without asking the server to probe again.
        if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy_, DefaultRootWindow(dpy_))) {
            f(res);
            XRRFreeScreenResources(res);
        }
    }
    template <class F>
    void withOutput(F f) {
        withResources([&](XRRScreenResources* res) {
            for (int i = 0; i < res->noutput; ++i) {
                XRROutputInfo* info = XRRGetOutputInfo(dpy_, res, res->outputs[i]);
                const bool connected = info && info->connection == RR_Connected;
                if (connected) {
                    output_ = res->outputs[i];
                    f(res, info);
                }
                if (info) XRRFreeOutputInfo(info);
                if (connected) return;
            }
        });
    }
    // Returns an empty name for an id the server does not list, such as no mode.
    static QString nameOf(XRRScreenResources* res, RRMode id) {
        for (int i = 0; i < res->nmode; ++i)
            if (res->modes[i].id == id)
                return QString::fromLatin1(res->modes[i].name, res->modes[i].nameLength);
        return {};
    }
    Display* dpy_;
    RROutput output_ = None;
};

QString outputName() {
    const Ran r = run("xrandr", {"-display", Server::get().name});
    return QRegularExpression(R"(^(\S+) connected)", QRegularExpression::MultilineOption)
        .match(r.out)
        .captured(1);
}

Ran xrandr(QStringList args) {
    // The two prepends put "-display" before the name.
    args.prepend(Server::get().name);
    args.prepend("-display");
    return run("xrandr", args);
}

// A mode that someone else made with the xrandr tool, under the name and
// timings the program would give it; taken away again at the end.
class OthersMode {
  public:
    // Makes the mode through the xrandr tool with the program's name and timings; the dot clock is
    // divided by 1e6 to give MHz.
    OthersMode(const GeneratedMode& t, bool onOutput)
        : name_(QString::fromStdString(t.name)), output_(outputName()) {
        const Ran made = xrandr(
            {"--newmode", name_, QString::number(double(t.dotClock) / 1e6, 'f', 6),
             QString::number(t.width), QString::number(t.hSyncStart), QString::number(t.hSyncEnd),
             QString::number(t.hTotal), QString::number(t.height), QString::number(t.vSyncStart),
             QString::number(t.vSyncEnd), QString::number(t.vTotal),
             t.hSyncPositive ? "+hsync" : "-hsync", t.vSyncPositive ? "+vsync" : "-vsync"});
        ok_ = made.exitCode == 0;
        // Only with onOutput is the mode also added to the output; otherwise it stays idle on the
        // server.
        if (ok_ && onOutput) ok_ = xrandr({"--addmode", output_, name_}).exitCode == 0;
    }
    // Switches the output to 1024 × 768 first, then removes the mode from the output and destroys
    // it; no result is checked, so a step that no longer applies just fails.
    ~OthersMode() {
        xrandr({"--output", output_, "--mode", "1024x768"});
        xrandr({"--delmode", output_, name_});
        xrandr({"--rmmode", name_});
    }
    OthersMode(const OthersMode&) = delete;
    OthersMode& operator=(const OthersMode&) = delete;
    bool ok() const { return ok_; }

  private:
    QString name_, output_;
    bool ok_ = false;
};

ModeRequest at(DWORD width, DWORD height, double hz = 0) {
    ModeRequest r;
    r.width = width;
    r.height = height;
    r.depth = 32;
    // A rate of 0 or less asks for the driver default instead of an exact rate.
    r.rate = hz > 0 ? RateChoice::exactly(hz) : RateChoice::driverDefault();
    return r;
}

// Each call opens a new backend, which the tests use as one more run of the program.
std::unique_ptr<XRandRDisplay> nextRun() {
    return XRandRDisplay::open(Server::get().name.toLocal8Bit().constData());
}

// The names the program gives the modes it makes.
QStringList madeLooking(const QStringList& names) {
    // Matches names such as 800x600_85.00, the form the made modes take.
    return names.filter(QRegularExpression(R"(^\d+x\d+_\d+\.\d\d$)"));
}

const GeneratedMode k800At85 = *cvtMode(800, 600, 85);
const QString kMade = QString::fromStdString(k800At85.name);

TEST_F(XRandRDisplayTest, AModeAnEarlierRunLeftOnScreenGoesOnceTheScreenLeavesIt) {
    ServerPeek peek;
    ASSERT_TRUE(peek.ok());
    ASSERT_EQ(kMade, "800x600_85.00");
    // The first run created the mode, or found it idle on the server (made
    // by someone else) and only put it on the output.
    for (const bool othersIdle : {false, true}) {
        SCOPED_TRACE(othersIdle ? "found idle" : "created");
        std::optional<OthersMode> others;
        if (othersIdle) {
            // Made by someone else and left idle, not on the output.
            ASSERT_TRUE(others.emplace(k800At85, false).ok());
        }
        {
            auto first = nextRun();
            ASSERT_EQ(first->apply(at(800, 600, 85)), ApplyResult::Applied);
        }
        ASSERT_EQ(peek.shown(), kMade) << "the ended run's mode stays while it shows";
        auto second = nextRun();
        // Showing it again keeps it; leaving it takes it away.
        ASSERT_EQ(second->apply(at(800, 600, 85)), ApplyResult::Applied);
        EXPECT_EQ(peek.shown(), kMade);
        // Leaving the mode takes it off the output.
        ASSERT_EQ(second->apply(at(640, 480)), ApplyResult::Applied);
        EXPECT_FALSE(peek.onOutput().contains(kMade)) << peek.onOutput().join(' ').toStdString();
        // A mode found idle was only put on the output, so it survives; a mode the run created is
        // destroyed.
        EXPECT_EQ(peek.id(kMade).has_value(), othersIdle)
            << "only a mode the program created is destroyed";
        EXPECT_FALSE(peek.recordHeld());
    }
}

TEST_F(XRandRDisplayTest, AModeOfTheSameNameThatSomeoneElseMadeStays) {
    ServerPeek peek;
    ASSERT_TRUE(peek.ok());
    const QString output = outputName();
    for (const bool afterOurs : {false, true}) {
        SCOPED_TRACE(afterOurs ? "made after an earlier run's mode of the name went"
                               : "made before the program ran");
        std::optional<OthersMode> others;
        std::optional<RRMode> ours;
        if (!afterOurs) {
            ASSERT_TRUE(others.emplace(k800At85, true).ok());
        } else {
            // The first run leaves its mode on screen; someone else then
            // switches away, takes it off, and makes one of the same name.
            ASSERT_EQ(nextRun()->apply(at(800, 600, 85)), ApplyResult::Applied);
            // Remembers our mode's id, to show that the later mode of the same name is a different
            // one.
            ours = peek.id(kMade);
            ASSERT_TRUE(ours.has_value());
            ASSERT_EQ(xrandr({"--output", output, "--mode", "1024x768"}).exitCode, 0);
            ASSERT_EQ(xrandr({"--delmode", output, kMade}).exitCode, 0);
            ASSERT_EQ(xrandr({"--rmmode", kMade}).exitCode, 0);
            ASSERT_TRUE(others.emplace(k800At85, true).ok());
        }
        const std::optional<RRMode> theirs = peek.id(kMade);
        ASSERT_TRUE(theirs.has_value());
        // In the first pass ours is empty, so the two always differ there.
        EXPECT_NE(theirs, ours);
        for (int runs = 0; runs < 2; ++runs) {
            auto next = nextRun();
            ASSERT_EQ(next->apply(at(800, 600, 85)), ApplyResult::Applied);
            // The rate matches their listed mode, which is used as it stands rather than made
            // again.
            EXPECT_EQ(peek.shown(), kMade) << "their mode is the listed rate";
            ASSERT_EQ(next->apply(at(640, 480)), ApplyResult::Applied);
            ASSERT_EQ(next->apply(at(1024, 768)), ApplyResult::Applied);
            // Neither leaving nor a second run destroys their mode.
            EXPECT_EQ(peek.id(kMade), theirs);
            EXPECT_TRUE(peek.onOutput().contains(kMade));
        }
        EXPECT_FALSE(peek.recordHeld());
    }
}

// Two runs at once: each may switch to the other's mode, and neither takes
// away the mode the screen shows.
TEST_F(XRandRDisplayTest, ConcurrentRunsKeepTheShownModeAndTidyTheRest) {
    ServerPeek peek;
    ASSERT_TRUE(peek.ok());
    auto a = nextRun(), b = nextRun();
    const QString other = QString::fromStdString(cvtMode(1024, 768, 85)->name);
    struct Step {
        XRandRDisplay* run;
        ModeRequest request;
        QString shown;
        QStringList gone;
    };
    // Each step names the run, its request, the mode then shown and the made modes that must be
    // gone: the third step makes the 1024 × 768 mode, and a's 800 × 600 mode goes because nothing
    // shows it.
    const Step steps[] = {
        {a.get(), at(800, 600, 85), kMade, {}},
        {b.get(), at(800, 600, 85), kMade, {}},  // a's mode, listed now
        {b.get(), at(1024, 768, 85), other, {kMade}},
        {a.get(), at(1024, 768, 85), other, {kMade}},  // b's mode, listed now
        {a.get(), at(800, 600, 85), kMade, {other}},
        {b.get(), at(640, 480), "640x480", {kMade, other}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE((step.run == a.get() ? "a to " : "b to ") + step.shown.toStdString());
        ASSERT_EQ(step.run->apply(step.request), ApplyResult::Applied);
        EXPECT_EQ(peek.shown(), step.shown);
        // peek.id must return no value, meaning the server no longer knows the mode.
        for (const QString& name : step.gone) EXPECT_FALSE(peek.id(name)) << name.toStdString();
    }
    EXPECT_FALSE(peek.recordHeld());
}

// Two runs as processes of their own, switching between made modes as fast
// as they can: every change must hold, and no mode may be left over.
TEST(XRandRRunChild, SwitchesBetweenMadeModes) {
    // Skipped unless started by the parent test, which sets the other rate.
    if (!qEnvironmentVariableIsSet("KELVANE_OTHER_RATE"))
        GTEST_SKIP() << "runs only as a child of RunsSwitchingAtOnceLeaveNoMadeMode";
    const QByteArray display = qgetenv("DISPLAY");
    const double otherRate = qEnvironmentVariable("KELVANE_OTHER_RATE").toDouble();
    auto run = XRandRDisplay::open(display.constData());
    ASSERT_NE(run, nullptr);
    // Twenty-five rounds, switching between a made 800 × 600 mode and a made 1024 × 768 mode.
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(run->apply(at(800, 600, 85)), ApplyResult::Applied) << "round " << i;
        ASSERT_EQ(run->apply(at(1024, 768, otherRate)), ApplyResult::Applied) << "round " << i;
    }
}

TEST_F(XRandRDisplayTest, RunsSwitchingAtOnceLeaveNoMadeMode) {
    ServerPeek peek;
    ASSERT_TRUE(peek.ok());
    const QStringList before = peek.all();
    QProcess children[2];
    // Different second rates, so the two children make different 1024 × 768 modes.
    const char* rates[2] = {"85", "72"};
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", Server::get().name);
        env.insert("KELVANE_OTHER_RATE", rates[i]);
        children[i].setProcessEnvironment(env);
        children[i].setProcessChannelMode(QProcess::MergedChannels);
        children[i].start(QCoreApplication::applicationFilePath(),
                          {"--gtest_filter=XRandRRunChild.SwitchesBetweenMadeModes"});
    }
    for (QProcess& child : children) {
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
    // Both ended with a made mode on the output, one of them on screen.
    ASSERT_EQ(nextRun()->apply(at(1024, 768)), ApplyResult::Applied);
    // Compares the made-looking names first, which gives a shorter failure message, then every
    // name.
    EXPECT_EQ(madeLooking(peek.all()).join(' ').toStdString(),
              madeLooking(before).join(' ').toStdString());
    EXPECT_EQ(peek.all().join(' ').toStdString(), before.join(' ').toStdString());
    EXPECT_FALSE(peek.recordHeld());
}

// The record is on a property anyone may write; what it holds must not make
// a run touch modes it did not make, nor stop it making its own.
TEST_F(XRandRDisplayTest, ARecordOfGarbageIsIgnored) {
    ServerPeek peek;
    ASSERT_TRUE(peek.ok());
    const GeneratedMode theirTimings = *cvtMode(640, 480, 99);
    const QString theirName = QString::fromStdString(theirTimings.name);
    OthersMode others(theirTimings, true);
    ASSERT_TRUE(others.ok());
    const QStringList listedBefore = peek.onOutput();
    // Ids are written as lowercase hex with 0x, the form the record lines use.
    const auto hex = [](unsigned long id) { return "0x" + QByteArray::number(qulonglong(id), 16); };
    const QByteArray theirs = hex(*peek.id(theirName)), out = hex(peek.output());
    const QByteArray builtin = hex(*peek.id("1024x768")), builtin75 = hex(*peek.id("800x600_75"));
    ASSERT_NE(peek.output(), RROutput(None));
    // A true line for their mode, made far too long to be a record of ours.
    QByteArray tooLong = theirs + " " + out + " c " + theirName.toLatin1() + "\n";
    while (tooLong.size() < 70000) tooLong += "# " + QByteArray(60, 'x') + "\n";
    // Three longs, because Xlib takes the data of a 32-bit format property as an array of long.
    const long numbers[] = {long(*peek.id(theirName)), long(peek.output()), 1};

    struct Case {
        const char* what;
        Atom type;
        int format;
        QByteArray bytes;  // for 32-bit formats: the numbers above
    };
    const Case cases[] = {
        {"numbers, not text", XA_INTEGER, 32, {}},
        {"bytes that are no text", XA_STRING, 8, QByteArray("\0\xff\x13 0x 0x c \n\n\xfe", 15)},
        {"lines of the wrong form", XA_STRING, 8,
         theirs + " " + out + " c\n" + theirs + " " + out + " x " + theirName.toLatin1() + "\n" +
             theirs + " zz c " + theirName.toLatin1() + "\n0x0 " + out + " c " +
             theirName.toLatin1() + "\n" + theirs + "  " + out + " c " + theirName.toLatin1() +
             "\n   \n"},
        {"their mode under another name", XA_STRING, 8,
         theirs + " " + out + " c 640x480_98.00\n" + theirs + " " + out + " a 800x600_85.00\n"},
        {"the server's own modes", XA_STRING, 8,
         builtin + " " + out + " c 1024x768\n" + builtin75 + " " + out + " c 800x600_75\n" +
             builtin + " " + out + " c 1024x768_60.00\n"},
        {"a record too long to be ours", XA_STRING, 8, tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.format == 32)
            peek.setRecord(c.type, 32, numbers, 3);
        else
            peek.setRecord(c.type, 8, c.bytes.constData(), int(c.bytes.size()));
        auto next = nextRun();
        // Each run starts with the planted record; moving to a listed mode must leave the output's
        // mode list exactly as before.
        ASSERT_EQ(next->apply(at(1024, 768)), ApplyResult::Applied);
        EXPECT_EQ(peek.onOutput().join(' ').toStdString(), listedBefore.join(' ').toStdString());
        ASSERT_EQ(next->apply(at(800, 600, 85)), ApplyResult::Applied);
        EXPECT_EQ(peek.shown(), kMade);
        ASSERT_EQ(next->apply(at(1024, 768)), ApplyResult::Applied);
        EXPECT_EQ(peek.onOutput().join(' ').toStdString(), listedBefore.join(' ').toStdString());
        // The run still destroys the 800 × 600 mode it made, and removes the record.
        EXPECT_FALSE(peek.id(kMade)) << "the run's own mode went as ever";
        EXPECT_FALSE(peek.recordHeld());
    }
}

TEST(XRandRDisplayOpen, NoServerGivesNoBackend) {
    QTemporaryDir dir;
    RegStore store(dir.filePath("system.reg"));
    // A display number no server runs on, and a name that is no display.
    for (const char* name : {":199", "garbage"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(XRandRDisplay::open(name), nullptr);
    }
}

TEST(XorgScript, ReportsWhyItCannotStart) {
    Server& server = Server::get();
    if (!server.whyNot.isEmpty()) GTEST_SKIP() << server.whyNot.toStdString();
    QTemporaryDir logs;
    // The display of the running server is taken.
    Ran r = run(kScript, {server.name.mid(1), logs.path()});
    // Exit 4 with "in use" on standard error, and nothing on standard output.
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("in use")) << r.err.toStdString();

    // A config naming a driver that does not exist: the server dies.
    QFile bad(logs.filePath("bad.conf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("Section \"Device\"\n Identifier \"d\"\n Driver \"kelvane-no-such\"\nEndSection\n");
    bad.close();
    // "auto" lets the script pick a display; the bad config makes the server exit during start-up,
    // which gives exit 5.
    r = run(kScript, {"auto", logs.path(), bad.fileName()});
    EXPECT_EQ(r.exitCode, 5) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("exited during start-up")) << r.err.toStdString();

    r = run(kScript, {"notanumber", logs.path()});
    // A display argument that is not a number gives exit 2.
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
