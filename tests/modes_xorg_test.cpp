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

#include "platform/display_xrandr.h"
#include "tests/modes_machine.h"
#include "tests/xorg/xorg_server.h"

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
        display = XRandRDisplay::open(*store);
        ASSERT_NE(display, nullptr) << "no RandR 1.2 on " << server.name.toStdString();
        // Every test starts from the server's start mode.
        DEVMODE start{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 1024, 768,
                      DWORD(display->bitsPerPixel()), 0};
        ASSERT_EQ(display->ChangeDisplaySettingsA(&start, 0), DISP_CHANGE_SUCCESSFUL);
        ASSERT_EQ(serverScreen(), "1024 x 768");
        svc = std::make_unique<Services>(
            Services{*store, *display, h.shell, h.dialogs, h.file("kelvane"), h.dir()});
        program = startProgram(*svc);
        h.script.clear();
        bpp = display->bitsPerPixel();
    }
    void TearDown() override {
        program.reset();
        svc.reset();
        display.reset();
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

}  // namespace
