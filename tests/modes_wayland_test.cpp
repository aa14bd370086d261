// The program on a Wayland session whose compositor offers no way to switch
// modes (weston's headless backend): with XWayland, whose modes it does not
// take, and without, it shows the real screen and a change fails without
// touching the screen or system.reg. Each case runs this program again as a
// client of weston.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include "modes/screen_mode.h"
#include "platform/display_readonly.h"
#include "platform/display_xrandr.h"
#include "tests/modes_machine.h"
#include "tests/wayland/weston_server.h"

namespace {

using westontest::Weston;

const QString kFailed = "The display driver failed the specified graphics mode";

// The sizes and the current mode of the X display, from the xrandr tool.
struct XView {
    QStringList sizes;  // "W × H", each once
    QString current;    // "WxH"
    QStringList names;  // every mode name of the output
};
XView askX() {
    QProcess p;
    p.start("xrandr", {"--current"});
    XView v;
    if (!p.waitForFinished(20000)) return v;
    const QRegularExpression mode(R"(^\s+((\d+)x(\d+)\S*)\s+([0-9.]+)(\*?))");
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n')) {
        const auto m = mode.match(line);
        if (!m.hasMatch()) continue;
        const QString size = res(m.captured(2).toInt(), m.captured(3).toInt());
        if (!v.sizes.contains(size)) v.sizes << size;
        v.names << m.captured(1);
        if (line.contains(u'*')) v.current = m.captured(2) + "x" + m.captured(3);
    }
    return v;
}

// The program as the child runs it: its own store and the display the
// factory picks for the platform Qt runs on.
struct Child {
    Harness h;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<DisplayBackend> display;
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;

    explicit Child(const QString& registry) {
        h.writeRegistry(registry);
        h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi manual\\par}");
        store = std::make_unique<RegStore>(h.file("system.reg"));
        display = makeDisplay(*store);
        svc = std::make_unique<Services>(
            Services{*store, {*display, *store}, h.shell, h.dialogs, h.file("kelvane"), h.dir()});
        program = startProgram(*svc);
        h.script.clear();
    }
    ~Child() {
        program.reset();
        svc.reset();
    }
    TKelvane& k() { return *program->Kelvane; }
    TForm2& f() { return *program->Form2; }
};

// Runs the named child test as a client of `weston` on Qt's `platform`.
void runChild(const Weston& weston, const QString& platform, const char* test) {
    QProcess child;
    QProcessEnvironment env = weston.clientEnvironment();
    env.insert("KELVANE_WAYLAND_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", platform);
    // Under the sanitizer build: the Wayland and D-Bus client libraries keep
    // allocations past exit. The program's own code is leak-checked by the
    // in-process window tests.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--gtest_filter=WaylandChild.") + test});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child did not finish";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

bool isChild() {
    return qEnvironmentVariableIsSet("KELVANE_WAYLAND_CHILD");
}

// A driver whose modes ask for 85 Hz everywhere: never made on XWayland.
QString rateMachine(int bpp) {
    QString body = modesMachine({});
    const QString depth = "HKEY_LOCAL_MACHINE" + kDisplay0 + "\\MODES\\" + QString::number(bpp);
    body += "[" + depth + "]\r\n";
    for (const char* size : {"640,480", "800,600", "1024,768"})
        body += "[" + depth + "\\" + size + "]\r\n\"RefreshRate\"=\"85\"\r\n";
    return body;
}

TEST(WaylandChild, XWaylandIsPassedOverAndChangesRefused) {
    if (!isChild()) GTEST_SKIP() << "runs as a client of weston only";
    const XView before = askX();
    ASSERT_FALSE(before.sizes.isEmpty());
    // The X server answers, but it is XWayland's: not a display to switch.
    ASSERT_EQ(XRandRDisplay::open(), nullptr);
    Child c(rateMachine(32));
    ASSERT_NE(dynamic_cast<ReadOnlyDisplay*>(c.display.get()), nullptr)
        << QGuiApplication::platformName().toStdString();
    EXPECT_EQ(items(c.k().ResolutionBox).size(), 1);
    const QByteArray stored = c.h.readFile("system.reg");

    c.k().setdefault->setChecked(true);
    c.f().SetResolution(800, 600, 32);
    EXPECT_EQ(c.h.script.texts(), QStringList{kFailed});
    const XView after = askX();
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(after.names, before.names) << "a mode was made on XWayland";
    EXPECT_EQ(c.h.readFile("system.reg"), stored);
}

TEST(WaylandChild, WithoutXWaylandTheScreenIsShownAndChangesRefused) {
    if (!isChild()) GTEST_SKIP() << "runs as a client of weston only";
    ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland"))
        << QGuiApplication::platformName().toStdString();
    Child c(modesMachine(kThreeSizes, "800,600", "16"));
    ASSERT_NE(dynamic_cast<ReadOnlyDisplay*>(c.display.get()), nullptr);
    // weston's headless output is 1024 x 640.
    EXPECT_EQ(items(c.k().ResolutionBox), QStringList{res(1024, 640)});
    EXPECT_EQ(selected(c.k().ResolutionBox), res(1024, 640));
    EXPECT_EQ(items(c.k().HzBox).size(), 1);
    EXPECT_EQ(c.svc->display.GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(c.svc->display.GetSystemMetrics(SM_CYSCREEN), 640);
    const QByteArray stored = c.h.readFile("system.reg");

    c.k().setdefault->setChecked(true);
    c.k().ConfirmChange->setChecked(false);
    c.f().SetResolution(800, 600, 16);
    // The current mode again: the interim step fails too.
    c.f().SetResolution(1024, 640, readModeNumber(selected(c.k().HzBox).section(' ', 0, 0)));
    EXPECT_EQ(c.h.script.texts(), (QStringList{kFailed, kFailed, kFailed}));
    EXPECT_EQ(c.h.readFile("system.reg"), stored);
    EXPECT_EQ(c.svc->display.GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST(WaylandSession, XWaylandThroughQtOnWayland) {
    if (isChild()) GTEST_SKIP() << "the parent's case";
    Weston weston(true);
    if (!weston.ok()) GTEST_SKIP() << weston.whyNot.toStdString();
    runChild(weston, "wayland", "XWaylandIsPassedOverAndChangesRefused");
}

TEST(WaylandSession, XWaylandThroughQtOnX) {
    if (isChild()) GTEST_SKIP() << "the parent's case";
    Weston weston(true);
    if (!weston.ok()) GTEST_SKIP() << weston.whyNot.toStdString();
    runChild(weston, "xcb", "XWaylandIsPassedOverAndChangesRefused");
}

TEST(WaylandSession, WithoutXWayland) {
    if (isChild()) GTEST_SKIP() << "the parent's case";
    Weston weston(false);
    if (!weston.ok()) GTEST_SKIP() << weston.whyNot.toStdString();
    runChild(weston, "wayland", "WithoutXWaylandTheScreenIsShownAndChangesRefused");
}

}  // namespace
