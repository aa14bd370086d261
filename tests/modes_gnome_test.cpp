// The mode change and the safe mode through the program, on a real mutter
// nested on the dummy Xorg: listed modes only, and the default as Mutter's
// persistent change. Qt itself stays on its offscreen platform; the GNOME
// backend opens its own connection to mutter's bus.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "platform/default_machine.h"
#include "platform/display.h"
#include "platform/display_gnome.h"
#include "tests/modes_machine.h"
#include "tests/wayland/mutter_server.h"

namespace {

using muttertest::Mutter;

const QString kNotSupported = "The graphics mode is not supported";

class GnomeModes : public ::testing::Test {
  protected:
    void SetUp() override {
        Mutter& m = Mutter::get();
        if (!m.whyNot.isEmpty()) GTEST_SKIP() << m.whyNot.toStdString();
        ASSERT_TRUE(m.apply(startMode())) << m.state().toStdString();
        ASSERT_TRUE(h.tmp.isValid());
        h.writeRegistry(modesMachine({}));
        h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi manual\\par}");
        store = std::make_unique<RegStore>(h.file("system.reg"));
        display = GnomeDisplay::open(m.busAddress());
        ASSERT_NE(display, nullptr);
        beforeStart();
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
    virtual QString startMode() { return muttertest::kStartMode; }
    virtual void beforeStart() {}

    void setRate(const QString& size, const QString& rate) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + "\\MODES\\32\\" + size, true));
        reg.WriteString("RefreshRate", rate);
    }
    void setRanges(const QString& mode1) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes\\1280,1024", true));
        reg.WriteString("mode1", mode1);
    }
    TKelvane& k() { return *program->Kelvane; }
    TForm2& f() { return *program->Form2; }
    Mutter& mutter() { return Mutter::get(); }

    Harness h;  // its folder, dialogs and shell; its own program is not started
    std::unique_ptr<RegStore> store;
    std::unique_ptr<GnomeDisplay> display;
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;
};

TEST_F(GnomeModes, ListsMuttersSizesWithTheCurrentOneSelected) {
    EXPECT_EQ(items(k().ResolutionBox), (QStringList{res(1024, 768), res(800, 600)}));
    EXPECT_EQ(selected(k().ResolutionBox), res(1024, 768));
    EXPECT_EQ(items(k().HzBox), QStringList{"32 bpp"});
}

struct GnomeCase {
    const char* name;
    QString start;                                   // mutter's mode before
    std::vector<std::pair<QString, QString>> rates;  // size key, RefreshRate
    QString mode1;                                   // null: no monitor mode entry
    int width, height;                               // asked for
    QStringList messages;                            // shown, in order
    QString shown;                                   // mutter's mode afterwards
};

void PrintTo(const GnomeCase& c, std::ostream* os) {
    *os << c.name;
}

// Mutter lists no 640 x 480 here and refuses it: the interim step before a
// change to the current size is shown as refused, and the change goes on.
const GnomeCase kCases[] = {
    {"a listed rate", "1024x768@60.000", {{"800,600", "75"}}, {}, 800, 600, {}, "800x600@75.000"},
    {"a listed rate of the current size",
     "1024x768@60.000",
     {{"1024,768", "85"}},
     {},
     1024,
     768,
     {kNotSupported},
     "1024x768@85.000"},
    {"an unlisted rate",
     "1024x768@60.000",
     {{"800,600", "60"}},
     {},
     800,
     600,
     {kNotSupported},
     "1024x768@60.000"},
    {"0 is the preferred mode",
     "1024x768@85.000",
     {{"1024,768", "0"}},
     {},
     1024,
     768,
     {kNotSupported},
     "1024x768@60.000"},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz.
    {"optimal is the highest listed rate within the estimate",
     "800x600@75.000",
     {{"1024,768", "-1"}},
     "30-70,50-120,+,+",
     1024,
     768,
     {},
     "1024x768@85.000"},
};

class GnomeRates : public GnomeModes, public ::testing::WithParamInterface<GnomeCase> {
  protected:
    QString startMode() override { return GetParam().start; }
    void beforeStart() override {
        for (const auto& [size, rate] : GetParam().rates) setRate(size, rate);
        if (!GetParam().mode1.isNull()) setRanges(GetParam().mode1);
    }
};

TEST_P(GnomeRates, MutterShowsTheRateOfTheDriverEntry) {
    const GnomeCase& c = GetParam();
    k().ConfirmChange->setChecked(false);
    f().SetResolution(c.width, c.height, 32);
    EXPECT_EQ(h.script.texts(), c.messages);
    EXPECT_EQ(mutter().current(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, GnomeRates, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(GnomeModes, SafeModeFallsTo800x600WhereMutterRefuses640x480) {
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(mutter().current(), "800x600@75.000");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

TEST_F(GnomeModes, NoBringsBackTheModeBeforeAtItsRate) {
    ASSERT_TRUE(mutter().apply("1024x768@85.000"));
    // The program learns of another client's change when mutter tells of it,
    // while it waits in its event loop.
    DEVMODE shown;
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(svc->display.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &shown));
    } while (shown.dmDisplayFrequency != 85 && timer.elapsed() < 5000);
    ASSERT_EQ(shown.dmDisplayFrequency, 85u);
    QString whileAsked;
    h.script.onShow = [&](QDialog&) { whileAsked = mutter().current(); };
    h.script.answer(QMessageBox::No);
    f().SetResolution(800, 600, 32);
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(whileAsked, "800x600@75.000");
    EXPECT_EQ(mutter().current(), "1024x768@85.000");
}

TEST_F(GnomeModes, SetAsDefaultIsMuttersPersistentChange) {
    QFile::remove(mutter().session->home.filePath(".config/monitors.xml"));
    k().setdefault->setChecked(true);
    h.script.answer(QMessageBox::Yes);
    f().SetResolution(800, 600, 32);
    // Plain mutter asks nothing of its own, so the program asks.
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(mutter().current(), "800x600@75.000");
    const QString kept = mutter().monitorsXmlOnceWritten();
    EXPECT_TRUE(kept.contains("<width>800</width>") && kept.contains("<rate>75.000</rate>"))
        << kept.toStdString();
    TRegistry config(*store, HKEY_CURRENT_CONFIG);
    ASSERT_TRUE(config.OpenKey("\\Display\\Settings", false));
    EXPECT_EQ(config.ReadString("Resolution"), "800,600");
}

TEST_F(GnomeModes, UnderGnomeShellOnlyItsOwnQuestionIsAsked) {
    QDBusConnection shell =
        QDBusConnection::connectToBus(mutter().busAddress(), "kelvane-test-shell");
    ASSERT_TRUE(shell.registerService("org.gnome.Shell"));
    k().setdefault->setChecked(true);
    f().SetResolution(800, 600, 32);
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(mutter().current(), "800x600@75.000");
    // A change not kept as the default is still ours to confirm.
    k().setdefault->setChecked(false);
    h.script.answer(QMessageBox::Yes);
    f().SetResolution(1024, 768, 32);
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    shell.unregisterService("org.gnome.Shell");
    QDBusConnection::disconnectFromBus("kelvane-test-shell");
}

// Run as a child on mutter's Wayland socket, with Qt on Wayland as the
// program is.
TEST(GnomeFirstStart, TheNewStoreDescribesTheMonitor) {
    if (qEnvironmentVariableIsSet("KELVANE_GNOME_CHILD")) {
        ASSERT_EQ(QGuiApplication::platformName(), "wayland");
        QTemporaryDir dir;
        RegStore store(dir.filePath("system.reg"), firstStartMachine);
        // The backend the program would drive the screen with.
        EXPECT_NE(dynamic_cast<GnomeDisplay*>(makeDisplay(store).get()), nullptr);
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + "\\MODES\\32", false));
        EXPECT_EQ(reg.GetKeyNames(), (QStringList{"800,600", "1024,768"}));
        // Mutter gives no EDID: the default monitor stands.
        ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes\\1280,1024", false));
        EXPECT_EQ(reg.ReadString("mode1"), "30-70,50-120,+,+");
        TRegistry config(store, HKEY_CURRENT_CONFIG);
        ASSERT_TRUE(config.OpenKey("\\Display\\Settings", false));
        EXPECT_EQ(config.ReadString("Resolution"), "1024,768");
        EXPECT_EQ(config.ReadString("BitsPerPixel"), "32");
        return;
    }
    Mutter& mutter = Mutter::get();
    if (!mutter.whyNot.isEmpty()) GTEST_SKIP() << mutter.whyNot.toStdString();
    ASSERT_TRUE(mutter.apply(muttertest::kStartMode));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVANE_GNOME_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", "wayland");
    // Under the sanitizer build: Qt's Wayland platform keeps client-library
    // allocations past exit. The backend's own code is leak-checked in
    // process by the backend tests.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    env.insert("XDG_RUNTIME_DIR", mutter.session->runtime.path());
    env.insert("WAYLAND_DISPLAY", mutter.waylandSocket);
    env.insert("DBUS_SESSION_BUS_ADDRESS", mutter.busAddress());
    env.remove("DISPLAY");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=GnomeFirstStart.TheNewStoreDescribesTheMonitor"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
