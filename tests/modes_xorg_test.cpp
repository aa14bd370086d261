// The mode change and the safe mode against a real X server: Xorg on the
// dummy video driver, started by tests/xorg/start-xorg.sh for this program.
// Qt itself stays on its offscreen platform; the XRandR backend opens its
// own connection from DISPLAY.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "platform/display_xrandr.h"
#include "tests/modes_machine.h"
#include "tests/support/case_name.h"
#include "tests/xorg/xorg_server.h"

// Xlib comes last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using xorgtest::Ran;
using xorgtest::run;
using xorgtest::Server;

// The server's own word on its screen size, "W x H".
QString serverScreen() {
    const Ran r = run("xrandr", {"-display", Server::get().name, "--current"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto m = QRegularExpression(R"(current (\d+) x (\d+))").match(r.out);
    return m.hasMatch() ? m.captured(1) + " x " + m.captured(2) : "no answer: " + r.out;
}

// The sizes of the server's output, "W × H", each once.
QStringList serverSizes() {
    const Ran r = run("xrandr", {"-display", Server::get().name, "--current"});
    QStringList sizes;
    const QRegularExpression modeLine(R"(^\s+(\d+)x(\d+)\S*\s+\d)");
    for (const QString& line : r.out.split(u'\n')) {
        const auto m = modeLine.match(line);
        if (!m.hasMatch()) continue;
        const QString size = res(m.captured(1).toInt(), m.captured(2).toInt());
        if (!sizes.contains(size)) sizes << size;
    }
    return sizes;
}

// The lit output's modes as the server lists them, through the xrandr tool.
struct OutputMode {
    QString name, id;
    double refresh = 0;  // Hz
    bool current = false, preferred = false;
};
std::vector<OutputMode> outputModes() {
    const Ran r = run("xrandr", {"-display", Server::get().name, "--verbose"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::vector<OutputMode> modes;
    const QRegularExpression output(R"(^\S+ connected )");
    const QRegularExpression mode(R"(^  (\S+) \((0x[0-9a-f]+)\) [0-9.]+MHz(.*)$)");
    const QRegularExpression vertical(R"(^\s+v: .* clock\s+([0-9.]+)Hz)");
    bool inOutput = false;
    for (const QString& line : r.out.split(u'\n')) {
        if (!line.startsWith(u' ') && !line.startsWith(u'\t')) {
            // The first connected output only.
            inOutput = output.match(line).hasMatch() && modes.empty();
            continue;
        }
        if (!inOutput) continue;
        if (auto m = mode.match(line); m.hasMatch())
            modes.push_back({m.captured(1), m.captured(2), 0, m.captured(3).contains("*current"),
                             m.captured(3).contains("+preferred")});
        else if (auto v = vertical.match(line); v.hasMatch() && !modes.empty())
            modes.back().refresh = v.captured(1).toDouble();
    }
    return modes;
}

OutputMode currentMode() {
    for (const OutputMode& m : outputModes())
        if (m.current) return m;
    return {};
}

// Whether the server knows a mode of that name at all, on an output or not.
bool serverHasMode(const QString& name) {
    Display* dpy = XOpenDisplay(Server::get().name.toLocal8Bit().constData());
    if (!dpy) return false;
    bool found = false;
    if (XRRScreenResources* res = XRRGetScreenResources(dpy, DefaultRootWindow(dpy))) {
        for (int i = 0; i < res->nmode; ++i)
            found =
                found || QString::fromLatin1(res->modes[i].name, res->modes[i].nameLength) == name;
        XRRFreeScreenResources(res);
    }
    XCloseDisplay(dpy);
    return found;
}

// The program started on the real server's display.
class XorgModes : public ::testing::Test {
  protected:
    void SetUp() override {
        Server& server = Server::get();
        if (!server.whyNot.isEmpty()) GTEST_SKIP() << server.whyNot.toStdString();
        qputenv("DISPLAY", server.name.toLocal8Bit());
        ASSERT_TRUE(h.tmp.isValid());
        h.writeRegistry(modesMachine({}));
        h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi manual\\par}");
        store = std::make_unique<RegStore>(h.file("system.reg"));
        display = XRandRDisplay::open();
        ASSERT_NE(display, nullptr) << "no RandR 1.2 on " << server.name.toStdString();
        // Every test starts from the server's start mode.
        DEVMODE start{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 1024, 768,
                      DWORD(display->bitsPerPixel()), 0};
        ASSERT_EQ(DisplaySettings(*display, *store).ChangeDisplaySettingsA(&start, 0),
                  DISP_CHANGE_SUCCESSFUL);
        ASSERT_EQ(serverScreen(), "1024 x 768");
        bpp = display->bitsPerPixel();
        beforeStart();
        svc = std::make_unique<Services>(
            Services{*store, {*display, *store}, h.shell, h.dialogs, h.file("kelvane"), h.dir()});
        program = startProgram(*svc);
        h.script.clear();
    }
    void TearDown() override {
        program.reset();
        svc.reset();
        if (display) {
            // Back to the driver default, which takes our made modes away.
            TRegistry(*store).DeleteKey(kDisplay0 + "\\MODES");
            DEVMODE start{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 1024, 768,
                          DWORD(display->bitsPerPixel()), 0};
            DisplaySettings(*display, *store).ChangeDisplaySettingsA(&start, 0);
        }
        display.reset();
    }
    // Runs after the server is in its start mode, before the program starts.
    virtual void beforeStart() {}

    void setRate(const QString& size, const QString& rate) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + QString("\\MODES\\%1\\").arg(bpp) + size, true));
        reg.WriteString("RefreshRate", rate);
    }
    void setRanges(const QString& mode1) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes\\1280,1024", true));
        reg.WriteString("mode1", mode1);
    }
    TKelvane& k() { return *program->Kelvane; }
    TForm2& f() { return *program->Form2; }

    Harness h;  // its folder, dialogs and shell; its own program is not started
    std::unique_ptr<RegStore> store;
    std::unique_ptr<XRandRDisplay> display;
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;
    int bpp = 0;
};

TEST_F(XorgModes, ListsTheServersModesWithItsModeSelected) {
    const QStringList listed = items(k().ResolutionBox);
    const QStringList sizes = serverSizes();
    EXPECT_EQ(listed.size(), sizes.size()) << listed.join(" | ").toStdString();
    for (const QString& size : sizes) EXPECT_TRUE(listed.contains(size)) << size.toStdString();
    // In text order: the configured sizes relative to one another.
    const QStringList configured{res(1024, 768), res(1280, 1024), res(640, 480), res(800, 600)};
    QStringList seen;
    for (const QString& item : listed)
        if (configured.contains(item)) seen << item;
    EXPECT_EQ(seen, configured);
    EXPECT_EQ(selected(k().ResolutionBox), res(1024, 768));
    EXPECT_EQ(items(k().HzBox), QStringList{QString("%1 bpp").arg(bpp)});
    EXPECT_EQ(selected(k().ResolutionBox), res(1024, 768));
    EXPECT_EQ(selected(k().HzBox), QString("%1 bpp").arg(bpp));
}

TEST_F(XorgModes, NoRevertsTheServerToTheOldMode) {
    QString whileAsked;
    h.script.onShow = [&](QDialog&) { whileAsked = serverScreen(); };
    h.script.answer(QMessageBox::No);
    f().SetResolution(800, 600, bpp);
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    // The new mode was on the screen while the question waited.
    EXPECT_EQ(whileAsked, "800 x 600");
    EXPECT_EQ(serverScreen(), "1024 x 768");
}

// Nobody answers on a screen the monitor cannot show: the question answers
// No by itself (the wait shortened here) and the server goes back.
TEST_F(XorgModes, AnUnansweredQuestionBringsTheOldModeBack) {
    h.dialogs.trialWait = std::chrono::milliseconds(300);
    QStringList asked;
    QString whileAsked;
    h.dialogs.runner = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) asked << box->text();
        whileAsked = serverScreen();
        return d.exec();
    };
    f().SetResolution(800, 600, bpp);
    EXPECT_EQ(asked, QStringList{"Keep this setting?"});
    EXPECT_EQ(whileAsked, "800 x 600");
    EXPECT_EQ(serverScreen(), "1024 x 768");
}

TEST_F(XorgModes, YesKeepsThePickedModeAndTheMonitorPageShowsIt) {
    k().ResolutionBox->setCurrentIndex(items(k().ResolutionBox).indexOf(res(800, 600)));
    h.script.answer(QMessageBox::Yes);
    emit k().Image5->Click();
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(serverScreen(), "800 x 600");
    EXPECT_EQ(k().curr_res->text(),
              QString("Current resolution: 800 \u00D7 600 \u00D7 %1").arg(bpp));
    EXPECT_EQ(selected(k().ResolutionBox), res(800, 600));
}

TEST_F(XorgModes, AModeTheServerLacksIsReportedAndNothingChanges) {
    k().ConfirmChange->setChecked(false);
    f().SetResolution(1600, 1200, bpp);
    f().SetResolution(800, 600, 16);
    EXPECT_EQ(h.script.texts(), (QStringList{"The graphics mode is not supported",
                                             "The graphics mode is not supported"}));
    EXPECT_EQ(serverScreen(), "1024 x 768");
}

TEST_F(XorgModes, SafeModeDropsTo640x480AndFrom640To800x600) {
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverScreen(), "640 x 480");
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverScreen(), "800 x 600");
    // The hot key as the program gets it where the X server keeps
    // Ctrl+Alt+F9 for itself: with Shift held too.
    QTest::keyClick(k().ResolutionBox, Qt::Key_F9,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(serverScreen(), "640 x 480");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

// A change through the program's own path, with the driver entry's rate for
// the size and the monitor's ranges as the case gives them.
struct RateCase {
    const char* name;
    std::vector<std::pair<QString, QString>> rates;  // size key, RefreshRate
    QString mode1;                                   // null: no monitor mode entry
    int width, height;                               // asked for
    QStringList messages;                            // shown, in order
    QString shownSize;                               // "WxH" afterwards
    double refresh;       // Hz afterwards, within 1; 0: the preferred mode
    QString createdName;  // the made mode the screen shows; empty: a listed one
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kRanges = "30-70,50-120,+,+";
const QString kNotSupported = "The graphics mode is not supported";

const RateCase kRateCases[] = {
    {"an unlisted rate is made",
     {{"800,600", "85"}},
     kRanges,
     800,
     600,
     {},
     "800x600",
     85,
     "800x600_85.00"},
    {"the current size steps through 640 x 480 to its new rate",
     {{"1024,768", "85"}},
     kRanges,
     1024,
     768,
     {},
     "1024x768",
     85,
     "1024x768_85.00"},
    {"0 is the preferred mode",
     {{"1024,768", "0"}, {"800,600", "85"}},
     kRanges,
     1024,
     768,
     {},
     "1024x768",
     0,
     ""},
    {"a listed rate is taken as it is",
     {{"800,600", "75"}},
     kRanges,
     800,
     600,
     {},
     "800x600",
     75,
     ""},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz.
    {"optimal is the estimate",
     {{"1024,768", "-1"}},
     kRanges,
     1024,
     768,
     {},
     "1024x768",
     86,
     "1024x768_86.00"},
    {"a rate outside the ranges is refused",
     {{"800,600", "160"}},
     kRanges,
     800,
     600,
     {kNotSupported},
     "1024x768",
     0,
     ""},
    {"the interim step is guarded too",
     {{"640,480", "160"}},
     kRanges,
     1024,
     768,
     {kNotSupported},
     "1024x768",
     0,
     ""},
    {"a refused rate for the current size does not leave 640 x 480",
     {{"1024,768", "160"}},
     kRanges,
     1024,
     768,
     {kNotSupported},
     "1024x768",
     0,
     ""},
    {"ranges that do not parse guard nothing",
     {{"800,600", "110"}},
     "30-,50-",
     800,
     600,
     {},
     "800x600",
     110,
     "800x600_110.00"},
};

class XorgRates : public XorgModes, public ::testing::WithParamInterface<RateCase> {
  protected:
    void beforeStart() override {
        for (const auto& [size, rate] : GetParam().rates) setRate(size, rate);
        if (!GetParam().mode1.isNull()) setRanges(GetParam().mode1);
    }
};

TEST_P(XorgRates, TheServerShowsTheRateOfTheDriverEntry) {
    const RateCase& c = GetParam();
    const OutputMode before = currentMode();
    const int modesBefore = int(outputModes().size());
    k().ConfirmChange->setChecked(false);
    f().SetResolution(c.width, c.height, bpp);
    EXPECT_EQ(h.script.texts(), c.messages);
    const OutputMode now = currentMode();
    EXPECT_TRUE(now.name.startsWith(c.shownSize + (c.createdName.isEmpty() ? "" : "_")))
        << now.name.toStdString();
    if (c.refresh > 0) {
        EXPECT_NEAR(now.refresh, c.refresh, 1.0) << now.name.toStdString();
    } else {
        EXPECT_TRUE(now.preferred) << now.name.toStdString();
    }
    if (c.createdName.isEmpty()) {
        EXPECT_EQ(int(outputModes().size()), modesBefore) << "a mode was made";
    } else {
        EXPECT_EQ(now.name, c.createdName);
        EXPECT_EQ(int(outputModes().size()), modesBefore + 1);
    }
    if (!c.messages.isEmpty()) {
        EXPECT_EQ(now.id, before.id) << "the screen must stay";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, XorgRates, ::testing::ValuesIn(kRateCases), NamedCase());

// No after a new rate for the size on screen: the old rate comes back, not
// the new one at the same size.
TEST_F(XorgModes, NoBringsBackTheRateTheScreenHadBefore) {
    setRate("1024,768", "85");
    setRanges(kRanges);
    const OutputMode before = currentMode();
    ASSERT_LT(before.refresh, 80) << before.name.toStdString();
    double whileAsked = 0;
    h.script.onShow = [&](QDialog&) { whileAsked = currentMode().refresh; };
    h.script.answer(QMessageBox::No);
    f().SetResolution(1024, 768, bpp);
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_NEAR(whileAsked, 85, 1.0);
    const OutputMode after = currentMode();
    EXPECT_EQ(after.id, before.id) << after.name.toStdString();
    EXPECT_NEAR(after.refresh, before.refresh, 0.01);
}

TEST_F(XorgModes, AMadeModeGoesOnceTheScreenLeavesIt) {
    setRate("1024,768", "85");
    setRanges(kRanges);
    k().ConfirmChange->setChecked(false);
    f().SetResolution(1024, 768, bpp);
    ASSERT_EQ(currentMode().name, "1024x768_85.00");
    ASSERT_TRUE(serverHasMode("1024x768_85.00"));
    f().SetResolution(800, 600, bpp);
    EXPECT_TRUE(h.script.texts().isEmpty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_TRUE(currentMode().name.startsWith("800x600"));
    for (const OutputMode& m : outputModes()) EXPECT_NE(m.name, "1024x768_85.00");
    EXPECT_FALSE(serverHasMode("1024x768_85.00"));
}

TEST_F(XorgModes, AMadeModeIsReusedByName) {
    setRate("800,600", "85");
    setRanges(kRanges);
    k().ConfirmChange->setChecked(false);
    f().SetResolution(800, 600, bpp);
    const OutputMode first = currentMode();
    ASSERT_EQ(first.name, "800x600_85.00");
    // Applying it again steps through 640 x 480 and comes back to the same mode.
    f().SetResolution(800, 600, bpp);
    EXPECT_TRUE(h.script.texts().isEmpty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(currentMode().name, "800x600_85.00");
    int named = 0;
    for (const OutputMode& m : outputModes()) named += m.name == "800x600_85.00";
    EXPECT_EQ(named, 1);
}

// A second output right of the first, as a laptop's external monitor: the
// output the window is on is the one listed and switched, the other stays.
TEST_F(XorgModes, TheOutputTheWindowIsOnIsTheOneSwitched) {
    const QString x = Server::get().name;
    auto xrandr = [&](const QStringList& args) {
        const Ran r = run("xrandr", QStringList{"-display", x} + args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    };
    // Back to one output whatever happens, for the tests that follow.
    struct SecondOff {
        std::function<void(const QStringList&)> xrandr;
        ~SecondOff() {
            xrandr({"--output", "DUMMY1", "--off"});
            xrandr({"--delmode", "DUMMY1", "800x600"});
            xrandr({"--delmode", "DUMMY1", "640x480"});
            xrandr({"--output", "DUMMY0", "--mode", "1024x768"});
        }
    } secondOff{xrandr};
    xrandr({"--addmode", "DUMMY1", "800x600"});
    xrandr({"--addmode", "DUMMY1", "640x480"});
    xrandr({"--output", "DUMMY1", "--mode", "800x600", "--right-of", "DUMMY0"});
    // The dummy driver tells that an output with modes is connected once it
    // is asked afresh.
    xrandr({});
    auto placed = [&](const QString& output) {
        const Ran r = run("xrandr", {"-display", x, "--current"});
        const auto m = QRegularExpression("^" + output + R"( connected (?:primary )?(\S+))",
                                          QRegularExpression::MultilineOption)
                           .match(r.out);
        return m.hasMatch() ? m.captured(1).toStdString() : "off";
    };
    ASSERT_EQ(placed("DUMMY1"), "800x600+1024+0");

    // Without a word from the window: the primary output, as before.
    EXPECT_EQ(svc->display.GetSystemMetrics(SM_CXSCREEN), 1024);
    display->useOutput("DUMMY1");
    EXPECT_EQ(svc->display.GetSystemMetrics(SM_CXSCREEN), 800);

    k().ConfirmChange->setChecked(false);
    f().SetResolution(640, 480, bpp);
    EXPECT_TRUE(h.script.texts().isEmpty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(placed("DUMMY1"), "640x480+1024+0");
    EXPECT_EQ(placed("DUMMY0"), "1024x768+0+0");

    // A name the server does not have: the primary output again.
    display->useOutput("HDMI-9");
    f().SetResolution(800, 600, bpp);
    EXPECT_EQ(placed("DUMMY0"), "800x600+0+0");
    EXPECT_EQ(placed("DUMMY1"), "640x480+1024+0");
}

TEST_F(XorgModes, SafeModeFallsBackWhenTheRangesRefuse640x480) {
    setRate("640,480", "160");
    setRanges(kRanges);
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverScreen(), "800 x 600");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

}  // namespace
