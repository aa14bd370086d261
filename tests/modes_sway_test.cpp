// The mode change, the safe mode and first start against a real wlroots
// compositor: sway on its headless backend, one per test. Qt stays on its
// offscreen platform; the wlroots backend opens its own connection to sway.
// sway's own report of its outputs is the oracle: wlr-randr and the output
// manager show a head in a custom mode as disabled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include "platform/default_machine.h"
#include "platform/display.h"
#include "platform/display_wlroots.h"
#include "tests/modes_machine.h"
#include "tests/wayland/sway_server.h"

namespace {

using swaytest::Sway;
using swaytest::SwayOutput;

const QString kRanges = "30-70,50-120,+,+";
const QString kNotSupported = "The graphics mode is not supported";
constexpr int kBpp = 32;

// "WxH@mHz", or "off" for an output sway does not drive.
std::string shown(const SwayOutput& o) {
    if (!o.active) return "off";
    return QString("%1x%2@%3").arg(o.width).arg(o.height).arg(o.refreshMHz).toStdString();
}

// The program on a fresh sway, its display the wlroots backend.
class SwayModes : public ::testing::Test {
  protected:
    void SetUp() override {
        sway = std::make_unique<Sway>();
        if (!sway->ok()) GTEST_SKIP() << sway->whyNot.toStdString();
        ASSERT_EQ(shown(sway->output("HEADLESS-1")), "800x600@60000");
        ASSERT_TRUE(h.tmp.isValid());
        h.writeRegistry(modesMachine({}));
        h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi manual\\par}");
        store = std::make_unique<RegStore>(h.file("system.reg"));
        display = WlrootsDisplay::open(sway->socket.toLocal8Bit().constData());
        ASSERT_NE(display, nullptr) << "no output manager on sway";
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
    virtual void beforeStart() {}

    void setRate(const QString& size, const QString& rate) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + QString("\\MODES\\%1\\").arg(kBpp) + size, true));
        reg.WriteString("RefreshRate", rate);
    }
    void setRanges(const QString& mode1) {
        TRegistry reg(*store);
        ASSERT_TRUE(reg.OpenKey(kMonitor0 + "\\modes\\1280,1024", true));
        reg.WriteString("mode1", mode1);
    }
    // The mode the program itself reads off the screen now.
    std::string programSees() {
        DEVMODE now;
        if (!svc->display.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now)) return "none";
        return QString("%1x%2@%3")
            .arg(now.dmPelsWidth)
            .arg(now.dmPelsHeight)
            .arg(now.dmDisplayFrequency * 1000)
            .toStdString();
    }
    TKelvane& k() { return *program->Kelvane; }
    TForm2& f() { return *program->Form2; }

    std::unique_ptr<Sway> sway;
    Harness h;  // its folder, dialogs and shell; its own program is not started
    std::unique_ptr<RegStore> store;
    std::unique_ptr<WlrootsDisplay> display;
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;
};

TEST_F(SwayModes, AHeadWithoutModesOffersTheGridUpToItsSize) {
    // The headless output takes custom modes only.
    EXPECT_EQ(items(k().ResolutionBox),
              (QStringList{res(320, 200), res(320, 240), res(400, 300), res(512, 384),
                           res(640, 400), res(640, 480), res(720, 480), res(800, 600)}));
    EXPECT_EQ(selected(k().ResolutionBox), res(800, 600));
    EXPECT_EQ(items(k().HzBox), QStringList{"32 bpp"});
    // sway reports the head disabled; its mode comes from its wl_output.
    EXPECT_EQ(programSees(), "800x600@60000");
    EXPECT_EQ(display->outputName(), "HEADLESS-1");
}

TEST_F(SwayModes, NoBringsBackTheRateTheScreenHadBefore) {
    setRate("800,600", "85");
    setRanges(kRanges);
    std::string whileAsked;
    h.script.onShow = [&](QDialog&) { whileAsked = shown(sway->output("HEADLESS-1")); };
    h.script.answer(QMessageBox::No);
    f().SetResolution(800, 600, kBpp);
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(whileAsked, "800x600@85000");
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "800x600@60000");
    EXPECT_EQ(programSees(), "800x600@60000");
}

TEST_F(SwayModes, YesKeepsTheRateAndTheProgramReadsItBack) {
    setRate("640,480", "75");
    setRanges(kRanges);
    k().ResolutionBox->setCurrentIndex(items(k().ResolutionBox).indexOf(res(640, 480)));
    h.script.answer(QMessageBox::Yes);
    emit k().Image5->Click();
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "640x480@75000");
    EXPECT_EQ(programSees(), "640x480@75000");
    EXPECT_EQ(k().curr_res->text(), QString("Current resolution: 640 \u00D7 480 \u00D7 32"));
}

TEST_F(SwayModes, AnotherDepthIsNotSupportedAndNothingChanges) {
    k().ConfirmChange->setChecked(false);
    f().SetResolution(640, 480, 16);
    EXPECT_EQ(h.script.texts(), QStringList{kNotSupported});
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "800x600@60000");
}

TEST_F(SwayModes, SafeModeDropsTo640x480AndFrom640To800x600) {
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "640x480@60000");
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "800x600@60000");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

TEST_F(SwayModes, SafeModeFallsBackWhenTheRangesRefuse640x480) {
    setRate("640,480", "160");
    setRanges(kRanges);
    EXPECT_EQ(f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "800x600@60000");
}

// A change through the program's own path, with the driver entry's rate for
// the size and the monitor's ranges as the case gives them. The screen
// starts at 800 x 600, 60 Hz.
struct RateCase {
    const char* name;
    std::vector<std::pair<QString, QString>> rates;  // size key, RefreshRate
    QString mode1;
    int width, height;     // asked for
    QStringList messages;  // shown, in order
    std::string after;     // sway's current mode afterwards
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

const RateCase kRateCases[] = {
    {"an unlisted rate is a custom mode",
     {{"1024,768", "85"}},
     kRanges,
     1024,
     768,
     {},
     "1024x768@85000"},
    {"the current size steps through 640 x 480 to its new rate",
     {{"800,600", "85"}},
     kRanges,
     800,
     600,
     {},
     "800x600@85000"},
    // A head without modes has no preferred one: the compositor picks.
    {"0 is the compositor's own rate",
     {{"1024,768", "0"}, {"800,600", "85"}},
     kRanges,
     1024,
     768,
     {},
     "1024x768@60000"},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz.
    {"optimal is the estimate", {{"1024,768", "-1"}}, kRanges, 1024, 768, {}, "1024x768@86000"},
    {"a rate outside the ranges is refused",
     {{"1024,768", "160"}},
     kRanges,
     1024,
     768,
     {kNotSupported},
     "800x600@60000"},
    {"the interim step is guarded too",
     {{"640,480", "160"}, {"800,600", "85"}},
     kRanges,
     800,
     600,
     {kNotSupported},
     "800x600@85000"},
    {"a refused rate for the current size does not leave 640 x 480",
     {{"800,600", "160"}},
     kRanges,
     800,
     600,
     {kNotSupported},
     "800x600@60000"},
    {"ranges that do not parse guard nothing",
     {{"1024,768", "110"}},
     "30-,50-",
     1024,
     768,
     {},
     "1024x768@110000"},
};

class SwayRates : public SwayModes, public ::testing::WithParamInterface<RateCase> {
  protected:
    void beforeStart() override {
        for (const auto& [size, rate] : GetParam().rates) setRate(size, rate);
        if (!GetParam().mode1.isNull()) setRanges(GetParam().mode1);
    }
};

TEST_P(SwayRates, SwayShowsTheRateOfTheDriverEntry) {
    const RateCase& c = GetParam();
    k().ConfirmChange->setChecked(false);
    f().SetResolution(c.width, c.height, kBpp);
    EXPECT_EQ(h.script.texts(), c.messages);
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), c.after);
    EXPECT_EQ(programSees(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, SwayRates, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Two heads, each in a custom mode and so reported as disabled: a change of
// one sends that one alone and leaves the other lit where it was.
TEST_F(SwayModes, AChangeTouchesOnlyTheOutputThatIsWorkedOn) {
    sway->swaymsg({"create_output"});
    ASSERT_EQ(sway->output("HEADLESS-2").name, "HEADLESS-2") << sway->readLog().toStdString();
    const SwayOutput second = sway->output("HEADLESS-2");
    ASSERT_TRUE(second.active);
    setRate("1024,768", "85");
    setRate("640,480", "75");
    setRanges(kRanges);
    k().ConfirmChange->setChecked(false);

    display->useOutput("HEADLESS-2");
    EXPECT_EQ(display->outputName(), "HEADLESS-2");
    f().SetResolution(1024, 768, kBpp);
    EXPECT_EQ(shown(sway->output("HEADLESS-2")), "1024x768@85000");
    EXPECT_EQ(sway->output("HEADLESS-2").x, second.x) << "the head moved";
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "800x600@60000");

    display->useOutput("HEADLESS-1");
    f().SetResolution(640, 480, kBpp);
    EXPECT_EQ(shown(sway->output("HEADLESS-1")), "640x480@75000");
    EXPECT_EQ(shown(sway->output("HEADLESS-2")), "1024x768@85000");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();

    // A name no head has: the first lit one.
    display->useOutput("DP-7");
    EXPECT_EQ(display->outputName(), "HEADLESS-1");
}

// The session display found from the environment alone, as a program without
// a window finds it; and the machine that first start makes from its facts.
TEST_F(SwayModes, TheSessionDisplayAndFirstStartFindSway) {
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY"), x = qgetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", sway->socket.toLocal8Bit());
    qunsetenv("DISPLAY");
    auto session = openSessionDisplay();
    const auto facts = readSessionFacts();
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("WAYLAND_DISPLAY", wayland);
    restore("DISPLAY", x);

    EXPECT_NE(dynamic_cast<WlrootsDisplay*>(session.get()), nullptr);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 800u);
    EXPECT_EQ(facts->height, 600u);
    EXPECT_EQ(facts->depth, 32u);
    EXPECT_TRUE(facts->edid.empty());

    Harness fresh;
    {
        QFile f(fresh.file("system.reg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string text = machineRegistryFor(*facts);
        ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
    }
    RegStore made(fresh.file("system.reg"));
    TRegistry reg(made);
    for (const char* size : {"320,200", "640,480", "800,600"}) {
        ASSERT_TRUE(reg.OpenKey(kDisplay0 + "\\MODES\\32\\" + size, false)) << size;
        EXPECT_EQ(reg.ReadString("RefreshRate"), "0") << size;
        reg.CloseKey();
    }
    EXPECT_FALSE(reg.OpenKey(kDisplay0 + "\\MODES\\32\\1024,768", false));
    ASSERT_TRUE(reg.OpenKey(kMonitor0, false));
    EXPECT_EQ(reg.ReadString("driverdesc"), "Plug and Play Monitor 17\"");
}

}  // namespace
