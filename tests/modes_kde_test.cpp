// The mode change and the safe mode through the program, on a real
// kwin_wayland with one virtual output of one mode: listed modes only.
// Qt itself stays on its offscreen platform, but for first start, which a
// child of this program runs on kwin's Wayland socket as the program would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>

#include "platform/default_machine.h"
#include "platform/display.h"
#include "platform/display_kde.h"
#include "tests/modes_machine.h"
#include "tests/wayland/kwin_server.h"

namespace {

using kwintest::KWin;

const QString kNotSupported = "The graphics mode is not supported";
const QString kStart = "1024x768@60000";

class KdeModes : public ::testing::Test {
  protected:
    void SetUp() override {
        KWin& kwin = KWin::get();
        if (!kwin.whyNot.isEmpty()) GTEST_SKIP() << kwin.whyNot.toStdString();
        ASSERT_EQ(kwin.shown(), kStart);
        ASSERT_TRUE(h.tmp.isValid());
        h.writeRegistry(modesMachine({}));
        h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi manual\\par}");
        store = std::make_unique<RegStore>(h.file("system.reg"));
        display = KdeDisplay::open(kwin.socketPath().constData());
        ASSERT_NE(display, nullptr);
        svc = std::make_unique<Services>(
            Services{*store, {*display, *store}, h.shell, h.dialogs, h.file("kelvane"), h.dir()});
        program = startProgram(*svc);
        h.script.clear();
    }
    void TearDown() override {
        program.reset();
        svc.reset();
        display.reset();
    }
    void setRate(const QString& size, const QString& rate) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + "\\MODES\\32\\" + size, true));
        reg.WriteString("RefreshRate", rate);
    }
    TKelvane& k() { return *program->Kelvane; }
    TForm2& f() { return *program->Form2; }

    Harness h;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<KdeDisplay> display;
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;
};

TEST_F(KdeModes, ListsTheOutputsModeSelected) {
    EXPECT_EQ(items(k().ResolutionBox), QStringList{res(1024, 768)});
    EXPECT_EQ(selected(k().ResolutionBox), res(1024, 768));
    EXPECT_EQ(items(k().HzBox), QStringList{"32 bpp"});
    EXPECT_EQ(selected(k().HzBox), "32 bpp");
}

struct KdeCase {
    const char* name;
    QString rate;   // RefreshRate of 1024,768
    QString mode1;  // null: no monitor mode entry
    QStringList messages;
};

void PrintTo(const KdeCase& c, std::ostream* os) {
    *os << c.name;
}

// The current size: the interim 640 x 480, which the output does not list,
// is refused unsent, and the change to the mode goes on.
const KdeCase kCases[] = {
    {"the listed rate", "60", {}, {kNotSupported}},
    {"0 is the preferred mode", "0", {}, {kNotSupported}},
    {"optimal is the highest listed rate within the estimate",
     "-1",
     "30-70,50-120,+,+",
     {kNotSupported}},
    {"an unlisted rate", "85", {}, {kNotSupported, kNotSupported}},
};

class KdeRates : public KdeModes, public ::testing::WithParamInterface<KdeCase> {};

TEST_P(KdeRates, KWinShowsTheListedModeOrRefuses) {
    const KdeCase& c = GetParam();
    setRate("1024,768", c.rate);
    if (!c.mode1.isNull()) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes\\1280,1024", true));
        reg.WriteString("mode1", c.mode1);
    }
    k().ConfirmChange->setChecked(false);
    f().SetResolution(1024, 768, 32);
    EXPECT_EQ(h.script.texts(), c.messages);
    EXPECT_EQ(KWin::get().shown(), kStart);
}

INSTANTIATE_TEST_SUITE_P(Table, KdeRates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(KdeModes, YesKeepsTheMode) {
    h.script.answer(QMessageBox::Yes);
    f().SetResolution(1024, 768, 32);
    EXPECT_EQ(h.script.texts(), (QStringList{kNotSupported, "Keep this setting?"}));
    EXPECT_EQ(KWin::get().shown(), kStart);
}

TEST_F(KdeModes, SafeModeWithNeitherSizeListedChangesNothingAndSaysNothing) {
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_BADMODE);
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(KWin::get().shown(), kStart);
}

// Run as a child on kwin's socket, with Qt on Wayland as the program is.
TEST(KdeFirstStart, TheNewStoreDescribesTheOutput) {
    if (qEnvironmentVariableIsSet("KELVANE_KDE_CHILD")) {
        ASSERT_EQ(QGuiApplication::platformName(), "wayland");
        QTemporaryDir dir;
        RegStore store(dir.filePath("system.reg"), firstStartMachine);
        // The backend the program would drive the screen with.
        EXPECT_NE(dynamic_cast<KdeDisplay*>(makeDisplay(store).get()), nullptr);
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + "\\MODES\\32", false));
        EXPECT_EQ(reg.GetKeyNames(), QStringList{"1024,768"});
        // No EDID from the virtual output: the default monitor stands.
        ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes\\1280,1024", false));
        EXPECT_EQ(reg.ReadString("mode1"), "30-70,50-120,+,+");
        TRegistry config(store, HKEY_CURRENT_CONFIG);
        ASSERT_TRUE(config.OpenKey("\\Display\\Settings", false));
        EXPECT_EQ(config.ReadString("Resolution"), "1024,768");
        EXPECT_EQ(config.ReadString("BitsPerPixel"), "32");
        return;
    }
    KWin& kwin = KWin::get();
    if (!kwin.whyNot.isEmpty()) GTEST_SKIP() << kwin.whyNot.toStdString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVANE_KDE_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", "wayland");
    // Under the sanitizer build: Qt's Wayland platform keeps client-library
    // allocations past exit. The backend's own code is leak-checked in
    // process by the backend tests.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    env.insert("XDG_RUNTIME_DIR", kwin.session->runtime.path());
    env.insert("WAYLAND_DISPLAY", kwin.socket);
    env.insert("DBUS_SESSION_BUS_ADDRESS", kwin.session->busAddress);
    env.remove("DISPLAY");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KdeFirstStart.TheNewStoreDescribesTheOutput"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
