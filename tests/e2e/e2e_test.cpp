// Kelvane as a person meets it: the built program on a real X server with the
// dummy video driver, clicked and typed at with xdotool.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <utility>

#include "platform/registry.h"
#include "tests/e2e/xsession.h"
#include "tests/wayland/sway_server.h"

namespace {

// Places of the controls in the main window's client area (design pixels).
const QPoint kDrivers(92, 57), kImage4Save(131, 327), kImage7Set85(336, 300);
const QPoint kResolutionBox(60, 241), kImage5Set(142, 271), kFirstTab(20, 358);
const QPoint kHFreq(289, 134), kImage10SaveMonitor(288, 313);
QPoint rowCheck(int n) {
    return n <= 10 ? QPoint(198, 57 + 24 * (n - 1)) : QPoint(341, 57 + 24 * (n - 11));
}
QPoint rowCombo(int n) {
    return n <= 10 ? QPoint(296, 57 + 24 * (n - 1)) : QPoint(449, 57 + 24 * (n - 11));
}

const QString kDisplay0 = "\\System\\CurrentControlSet\\Services\\Class\\display\\0000";
const QString kMonitor0 = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000";
const QString kManual = "{\\rtf1\\ansi Kelvane manual\\par}";

// Reads the running program's store through a second handle.
QString regValue(const QString& folder, const QString& key, const QString& name) {
    RegStore store(folder + "/system.reg");
    TRegistry reg(store);
    if (!reg.OpenKey(key, false)) return "<no key>";
    return reg.ReadString(name);
}

// Reads a mode key's RefreshRate ("depth\\w,h") when called.
auto rate(const QString& folder, const QString& mode) {
    return [=] { return regValue(folder, kDisplay0 + "\\MODES\\" + mode, "RefreshRate"); };
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        x = std::make_unique<XServer>();
        if (!x->ok())
            GTEST_SKIP() << "Xorg with the dummy driver cannot start here: "
                         << x->error().toStdString();
    }
    std::unique_ptr<Program> start(const QString& reg = QString(), const QString& ini = QString()) {
        auto p = std::make_unique<Program>(*x, reg, ini, kManual);
        EXPECT_TRUE(p->waitForWindow()) << p->output().toStdString();
        return p;
    }
    std::unique_ptr<XServer> x;
    std::function<QSize()> screen = [this] { return x->screenSize(); };
};

TEST_F(EndToEnd, FirstStartEditRatesApplyPresetAndSave) {
    auto p = start();
    ASSERT_FALSE(p->windowId().isEmpty());
    EXPECT_FALSE(p->dialogOpen("Kelvane 1.4"));
    EXPECT_TRUE(QFile::exists(p->folder() + "/system.reg"));

    // Pick the driver from its list.
    p->click(kDrivers);
    p->key("Return");

    // Give 320 x 200 a rate: check its row, then pick the last choice.
    p->click(rowCheck(1));
    p->click(rowCombo(1));
    p->key("End Return");
    p->click(kImage4Save);
    for (const char* depth : {"8", "16", "32"})
        EXPECT_EQ(eventually(rate(p->folder(), QString(depth) + "\\320,200"), QString("160")),
                  "160")
            << depth;
    EXPECT_EQ(regValue(p->folder(), kDisplay0 + "\\MODES\\24\\320,200", "RefreshRate"), "<no key>");

    // The 85 Hz preset, then Save: five rows at 85, every other row's key gone.
    p->click(kImage7Set85);
    p->click(kImage4Save);
    for (const char* res : {"640,480", "800,600", "1024,768", "1152,864", "1280,1024"})
        EXPECT_EQ(eventually(rate(p->folder(), QString("16\\") + res), QString("85")), "85") << res;
    EXPECT_EQ(eventually(rate(p->folder(), "16\\320,200"), QString("<no key>")), "<no key>");
    EXPECT_EQ(regValue(p->folder(), kDisplay0 + "\\MODES\\16\\1600,1200", "RefreshRate"),
              "<no key>");

    p->key("alt+F4");
    ASSERT_TRUE(p->waitForExit());
    const QByteArray ini = p->readFile("Kelvane.ini");
    EXPECT_TRUE(ini.contains("[Enabled bitdepths]"));
    EXPECT_TRUE(ini.contains("Selected driver=0"));
}

TEST_F(EndToEnd, ChangeTheMonitorsRangesAndSave) {
    auto p = start(QString(), "[Options]\r\nSelected tab=1\r\n");
    const QString before = regValue(p->folder(), kMonitor0 + "\\MODES\\1280,1024", "Mode1");
    ASSERT_TRUE(before.startsWith("30-70,")) << before.toStdString();
    p->click(kHFreq);
    p->key("ctrl+a");
    p->type("31-82");
    p->click(kImage10SaveMonitor);
    const QString after = "31-82," + before.section(',', 1);
    EXPECT_EQ(
        eventually([&] { return regValue(p->folder(), kMonitor0 + "\\MODES\\1280,1024", "Mode1"); },
                   after),
        after);
    p->key("alt+F4");
    ASSERT_TRUE(p->waitForExit());
    EXPECT_TRUE(p->readFile("Kelvane.ini").contains("Selected tab=1"));
}

TEST_F(EndToEnd, SwitchTheModeKeepItOrLetItRevert) {
    ASSERT_EQ(x->screenSize(), QSize(1024, 768));
    auto p = start();
    // Pick 800 x 600 and set it; keep it.
    p->click(kResolutionBox);
    p->type("800");
    p->key("Return");
    p->click(kImage5Set);
    ASSERT_FALSE(p->waitForDialog("Confirm").isEmpty());
    EXPECT_EQ(x->screenSize(), QSize(800, 600));
    // Returns once the dialog has gone.
    ASSERT_TRUE(p->answerDialog("Confirm", "Return"));
    EXPECT_EQ(x->screenSize(), QSize(800, 600));

    // Pick 1280 x 1024 (the first item that starts so), set it, and answer
    // No: back to 800 x 600.
    p->click(kResolutionBox);
    p->type("1280");
    p->key("Return");
    p->click(kImage5Set);
    ASSERT_FALSE(p->waitForDialog("Confirm").isEmpty());
    EXPECT_EQ(x->screenSize(), QSize(1280, 1024));
    ASSERT_TRUE(p->answerDialog("Confirm", "Escape"));
    EXPECT_EQ(eventually(screen, QSize(800, 600)), QSize(800, 600));
    EXPECT_FALSE(p->dialogOpen("Error"));
}

TEST_F(EndToEnd, SafeModeHotKey) {
    auto p = start();
    ASSERT_EQ(x->screenSize(), QSize(1024, 768));
    // The server keeps Ctrl+Alt+F9 for console switching; with Shift held
    // too the key reaches the program.
    p->key("ctrl+shift+alt+F9");
    EXPECT_EQ(eventually(screen, QSize(640, 480)), QSize(640, 480));
    // Already 640 wide: the next press goes to 800 x 600.
    p->key("ctrl+shift+alt+F9");
    EXPECT_EQ(eventually(screen, QSize(800, 600)), QSize(800, 600));
    // Alt+F9 alone does nothing. Nothing to wait for, so the hot key follows
    // it: had Alt+F9 dropped to 640 x 480, the hot key would go on to 800 x 600.
    p->key("alt+F9");
    EXPECT_EQ(x->screenSize(), QSize(800, 600));
    p->key("ctrl+shift+alt+F9");
    EXPECT_EQ(eventually(screen, QSize(640, 480)), QSize(640, 480));
    EXPECT_FALSE(p->dialogOpen("Error"));
}

TEST_F(EndToEnd, CloseKeepsTheHandWrittenFrequencies) {
    const QString ini =
        "[Frequencies]\r\n640,480=85 Hz\r\n1024,768=Optimal\r\n\r\n[Enabled "
        "bitdepths]\r\n24-bit=1\r\n";
    auto p = start(QString(), ini);
    p->key("alt+F4");
    ASSERT_TRUE(p->waitForExit());
    const QByteArray written = p->readFile("Kelvane.ini");
    EXPECT_TRUE(written.startsWith("[Frequencies]\r\n640,480=85 Hz\r\n1024,768=Optimal\r\n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("24-bit=1"));
    EXPECT_TRUE(written.contains("Selected tab=0"));
}

// The current mode's name and refresh rate as the server tells them.
std::pair<QString, double> serverMode(const XServer& x) {
    const QString out = x.run("xrandr", {"--verbose"});
    QString name;
    for (const QString& line : out.split(u'\n')) {
        const auto mode =
            QRegularExpression(R"(^  (\S+) \(0x[0-9a-f]+\) [0-9.]+MHz.*\*current)").match(line);
        if (mode.hasMatch()) {
            name = mode.captured(1);
            continue;
        }
        const auto v = QRegularExpression(R"(^\s+v: .* clock\s+([0-9.]+)Hz)").match(line);
        if (!name.isEmpty() && v.hasMatch()) return {name, v.captured(1).toDouble()};
    }
    return {name, 0};
}

TEST_F(EndToEnd, SaveARateForTheCurrentSizeAndTheScreenTakesIt) {
    ASSERT_EQ(x->screenSize(), QSize(1024, 768));
    auto p = start();
    // First start on this screen: 1024 x 768 is listed at the driver default.
    EXPECT_EQ(regValue(p->folder(), kDisplay0 + "\\MODES\\32\\1024,768", "RefreshRate"), "0");
    const auto [before, beforeHz] = serverMode(*x);
    ASSERT_NEAR(beforeHz, 60, 1.0) << before.toStdString();

    p->click(kDrivers);
    p->key("Return");
    // Row 11 is 1024 x 768; "85 Hz" is the seventh choice.
    p->click(rowCombo(11));
    p->key("Home Down Down Down Down Down Down Return");
    p->click(kImage4Save);
    ASSERT_EQ(eventually(rate(p->folder(), "32\\1024,768"), QString("85")), "85");

    // The mode lists show the current mode: Set applies it again.
    p->click(kImage5Set);
    ASSERT_FALSE(p->waitForDialog("Confirm").isEmpty());
    ASSERT_TRUE(p->answerDialog("Confirm", "Return"));
    EXPECT_FALSE(p->dialogOpen("Error"));
    EXPECT_EQ(x->screenSize(), QSize(1024, 768));
    const auto [name, hz] = serverMode(*x);
    EXPECT_NEAR(hz, 85, 1.0) << name.toStdString();
    EXPECT_EQ(name, "1024x768_85.00");
}

// The program under XWayland inside sway, as a sway user runs it: XWayland
// takes no mode changes, so the switch goes to sway itself.
TEST(SwayEndToEnd, SaveARateForTheCurrentSizeAndSwayTakesIt) {
    if (QStandardPaths::findExecutable("Xwayland").isEmpty())
        GTEST_SKIP() << "Xwayland is not installed";
    // Floating: sway would tile the program's fixed-size window. XWayland
    // lets in its own user only; the test and the program may run as another.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    swaytest::Sway sway(QString("xwayland force\n"
                                "output HEADLESS-1 mode --custom 1024x768@60Hz\n"
                                "for_window [title=\".*\"] floating enable\n"
                                "exec sh -c 'xhost +si:localuser:%1 && "
                                "echo \"$DISPLAY\" > \"$HOME/display\"'\n")
                            .arg(QString::fromLocal8Bit(me->pw_name)));
    if (!sway.ok()) GTEST_SKIP() << sway.whyNot.toStdString();
    QString display;
    waitUntil([&] {
        QFile f(sway.home.filePath("display"));
        display = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : "";
        return !display.isEmpty();
    });
    ASSERT_FALSE(display.isEmpty()) << sway.readLog().toStdString();
    XServer x(display, sway.clientEnvironment());
    ASSERT_EQ(eventually([&] { return x.screenSize(); }, QSize(1024, 768)), QSize(1024, 768));

    Program p(x, QString(), QString(), kManual);
    ASSERT_TRUE(p.waitForWindow()) << p.output().toStdString();
    // First start asked sway: 1024 x 768 is listed at the driver default.
    EXPECT_EQ(regValue(p.folder(), kDisplay0 + "\\MODES\\32\\1024,768", "RefreshRate"), "0");

    p.click(kDrivers);
    p.key("Return");
    // Row 11 is 1024 x 768; "85 Hz" is the seventh choice.
    p.click(rowCombo(11));
    p.key("Home Down Down Down Down Down Down Return");
    p.click(kImage4Save);
    ASSERT_EQ(eventually(rate(p.folder(), "32\\1024,768"), QString("85")), "85");

    p.click(kImage5Set);
    ASSERT_FALSE(p.waitForDialog("Confirm").isEmpty()) << p.output().toStdString();
    ASSERT_TRUE(p.answerDialog("Confirm", "Return"));
    EXPECT_FALSE(p.dialogOpen("Error"));
    const swaytest::SwayOutput now = sway.output("HEADLESS-1");
    EXPECT_TRUE(now.active);
    EXPECT_EQ(QSize(now.width, now.height), QSize(1024, 768));
    EXPECT_EQ(now.refreshMHz, 85000);
}

}  // namespace
