// "kelvane --apply" through the real program on Xorg with the dummy driver:
// the stored default mode at the driver entry's rate, the cases it refuses
// or leaves alone, the monitor entry refreshed from the output's EDID, and
// its command line.
#include <QFileInfo>

#include "platform/registry.h"
#include "tests/apply_xorg_support.h"
#include "tests/platform/edid_blob.h"

// Xlib comes last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using namespace applytest;

using Apply = ApplyFixture;

// The default Machine stores 1024,768 at RefreshRate 85, inside the monitor's 30-70 kHz and 50-120
// Hz. SetUp left the screen at 800x600, so a 1024x768 result can only come from this run. The 1 Hz
// tolerance allows for a reported rate that is not exactly 85.
TEST_F(Apply, PutsTheStoredDefaultOnTheScreenAtTheDriversRate) {
    writeRegistry(machine({}));
    // The snapshot is taken after writing, so the comparison at the end catches any write by the
    // program, byte for byte.
    const QByteArray before = registryBytes();
    const Ran r = run({"--apply"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    const Shown now = shown();
    EXPECT_EQ(now.width, 1024);
    EXPECT_EQ(now.height, 768);
    EXPECT_NEAR(now.refresh, 85, 1.0) << now;
    // It only reads the store.
    EXPECT_EQ(registryBytes(), before);
}

// A stored RefreshRate of "0" leaves the rate to the output. The size must still be the stored
// 1024x768, but the rate must land near 60 Hz rather than the 85 of the default Machine.
TEST_F(Apply, DriverDefaultRateTakesTheOutputsPreferredMode) {
    Machine m;
    m.rate = "0";
    writeRegistry(machine(m));
    const Ran r = run({"--apply"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Shown now = shown();
    EXPECT_EQ(std::make_pair(now.width, now.height), std::make_pair(1024, 768));
    EXPECT_NEAR(now.refresh, 60, 1.0) << now;
}

// SetUp removed system.reg, so the first block meets no file at all and must not create one. The
// second writes a store whose HKEY_CURRENT_CONFIG default-mode key is left out. In both cases the
// screen keeps SetUp's 800 width and stderr stays empty.
TEST_F(Apply, NothingStoredLeavesTheScreenAndMakesNoStore) {
    {
        SCOPED_TRACE("no system.reg at all");
        const Ran r = run({"--apply"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(QFileInfo::exists(registry()));
        EXPECT_EQ(shown().width, 800);
    }
    {
        SCOPED_TRACE("a store without a default mode");
        Machine m;
        m.stored = false;
        writeRegistry(machine(m));
        const QByteArray before = registryBytes();
        const Ran r = run({"--apply"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(shown().width, 800);
        EXPECT_EQ(registryBytes(), before);
    }
}

// One way to make --apply refuse. change edits the default Machine before it is written, appended
// is raw text placed after it, and reason must appear in the error line. name is for readers only;
// the generated test names use the index.
struct Refusal {
    const char* name;
    std::function<void(Machine&)> change;
    QByteArray appended;  // added to the file after the machine
    const char* reason;   // in the one line on stderr
};

// Parameterised over Refusal while keeping ApplyFixture's server setup, program copy and registry
// helpers.
class ApplyRefuses : public ApplyFixture, public ::testing::WithParamInterface<Refusal> {};

// Every refusal must exit non-zero with exactly one line on stderr, and leave both SetUp's 800x600
// mode and the file bytes as they were. A refusal found after the screen or store had already
// changed would fail here.
TEST_P(ApplyRefuses, WithOneLineAndTheScreenAndStoreAsTheyWere) {
    const Refusal& c = GetParam();
    Machine m;
    c.change(m);
    writeRegistry(machine(m) + c.appended);
    const QByteArray before = registryBytes();
    const Ran r = run({"--apply"});
    EXPECT_NE(r.exitCode, 0);
    // One newline means a single line that ends in a newline; usage text or a second message would
    // raise the count.
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("kelvane: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
    const Shown now = shown();
    EXPECT_EQ(std::make_pair(now.width, now.height), std::make_pair(800, 600)) << now;
    EXPECT_EQ(registryBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRefuses,
    ::testing::Values(
        Refusal{
            "outside the monitor's ranges",
            [](Machine& m) {
                // 100 Hz lies above the 50-60 Hz range written into Mode1, so the check fails. The
                // message quotes both ranges as stored.
                m.rate = "100";
                m.mode1 = "30-50,50-60,+,+";
            },
            {},
            "100 Hz at 1024 \u00D7 768 lies outside the monitor's ranges (30-50 kHz, 50-60 Hz)"},
        Refusal{"a size the screen does not offer",
                [](Machine& m) {
                    // At a rate of its own the server would be given a new mode.
                    m.resolution = "1000,700";
                    m.rate = "0";
                },
                {},
                "the screen does not offer 1000 \u00D7 700"},
        Refusal{"a depth the screen does not offer",
                [](Machine& m) { m.bpp = "8"; },
                {},
                "the screen does not offer 8 bits per pixel"},
        Refusal{"a store that does not parse", [](Machine&) {}, "[HKEY_LOCAL_MACHINE\\Broken\r\n",
                "line 25 ([HKEY_LOCAL_MACHINE\\Broken)"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The output's EDID property, set and taken away by a client of our own, as
// RandR lets any client create an output property.
class EdidProperty {
  public:
    // Opens a connection of its own and takes the first output whose state is RR_Connected. It
    // replaces that output's EDID property with the bytes as 8-bit integers. XSync makes the
    // server handle the change before the program under test starts. If the display fails to open
    // or no output is connected, nothing is set and ok() returns false.
    EdidProperty(const QString& display, const std::vector<std::uint8_t>& bytes) {
        dpy_ = XOpenDisplay(display.toLocal8Bit().constData());
        if (!dpy_) return;
        XRRScreenResources* res = XRRGetScreenResources(dpy_, DefaultRootWindow(dpy_));
        // The output_ == 0 test stops the loop at the first connected output.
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
        XSync(dpy_, False);
    }
    // Deleting the property lets later tests see the output without this EDID; XSync waits for the
    // server to handle the delete before the connection closes.
    ~EdidProperty() {
        if (!dpy_) return;
        if (output_) XRRDeleteOutputProperty(dpy_, output_, atom_);
        XSync(dpy_, False);
        XCloseDisplay(dpy_);
    }
    // The server took the property: it reads back as set.
    bool ok() const {
        // The length argument counts 4-byte units, so 64 asks for up to 256 bytes, enough for a
        // 128-byte block. With format 8, count is in bytes, so 128 means the whole block came
        // back.
        if (!dpy_ || !output_) return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read =
            XRRGetOutputProperty(dpy_, output_, atom_, 0, 64, False, False, AnyPropertyType, &type,
                                 &format, &count, &after, &data) == Success &&
            data && count == 128;
        // data is freed whenever the server returned it, even when the read is judged to have
        // failed.
        if (data) XFree(data);
        return read;
    }

  private:
    // The connection is owned here and closed in the destructor; output_ stays 0 when no connected
    // output was found.
    Display* dpy_ = nullptr;
    RROutput output_ = 0;
    Atom atom_ = 0;
};

// A 1280 × 1024 LCD with negative horizontal sync, 30-82 kHz and 50-75 Hz.
const std::vector<std::uint8_t> kEdid =
    edidtest::build({true, 0xE0, edidtest::Timing{1280, 1024, 10800, 48, 112, 248, 1, 3, 38, 0x1C},
                     edidtest::Ranges{0x00, 50, 75, 30, 82, 14}, "Dummy LCD", false, 128});

// The monitor entry's fields as read back. The defaulted == lets a test compare them all at once,
// and operator<< prints them on one line when it fails.
struct MonitorSeen {
    QString desc, maxRes, dpms;
    QStringList modeKeys;
    QString mode1;
    friend bool operator==(const MonitorSeen&, const MonitorSeen&) = default;
    friend std::ostream& operator<<(std::ostream& os, const MonitorSeen& m) {
        return os << m.desc.toStdString() << " | " << m.maxRes.toStdString() << " | "
                  << m.dpms.toStdString() << " | " << m.modeKeys.join(',').toStdString() << " | "
                  << m.mode1.toStdString();
    }
};

// Reads the file through RegStore and TRegistry. It returns whatever it has filled so far as soon
// as a key will not open, so a missing key shows as empty fields. Only the first subkey under
// modes supplies mode1.
MonitorSeen monitorIn(const QString& file) {
    RegStore store(file);
    TRegistry reg(store);
    const QString key = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000";
    MonitorSeen m;
    if (!reg.OpenKey(key, false)) return m;
    m.desc = reg.ReadString("driverdesc");
    m.maxRes = reg.ReadString("maxresolution");
    m.dpms = reg.ReadString("dpms");
    if (!reg.OpenKey(key + "\\modes", false)) return m;
    m.modeKeys = reg.GetKeyNames();
    if (!m.modeKeys.isEmpty() && reg.OpenKey(key + "\\modes\\" + m.modeKeys.first(), false))
        m.mode1 = reg.ReadString("mode1");
    return m;
}

// Skips when the dummy driver does not keep the property. With ddc 0 the file must stay
// byte-identical even though an EDID is present. With ddc 1 the monitor entry takes the EDID's
// name, size, ranges and sync polarities.
TEST_F(Apply, AutodetectRefreshesTheMonitorEntryFromTheEdidOnlyWhenOn) {
    EdidProperty edid(Server::get().name, kEdid);
    if (!edid.ok()) GTEST_SKIP() << "the dummy driver's output does not keep an EDID property";
    Machine m;
    m.rate = "60";  // inside the EDID's ranges as well
    {
        SCOPED_TRACE("ddc 0: the entry stays as the user edited it");
        m.ddc = "0";
        writeRegistry(machine(m));
        const QByteArray before = registryBytes();
        const Ran r = run({"--apply"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(registryBytes(), before);
    }
    {
        SCOPED_TRACE("ddc 1: the entry follows the EDID");
        m.ddc = "1";
        writeRegistry(machine(m));
        const Ran r = run({"--apply"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Mode1 "30-82,50-75,-,+" is the EDID's kHz range, Hz range and sync signs, with
        // horizontal sync negative as kEdid describes. It replaces the stored "30-70,50-120,+,+".
        EXPECT_EQ(monitorIn(registry()),
                  (MonitorSeen{"Dummy LCD", "1280,1024", "1", {"1280,1024"}, "30-82,50-75,-,+"}));
        // The mode is applied after the refresh, within the new ranges.
        EXPECT_EQ(shown().width, 1024);
        // Saying so already, the entry is not written again.
        const QByteArray refreshed = registryBytes();
        // A second run over a store that already matches the EDID must leave the bytes untouched.
        EXPECT_EQ(run({"--apply"}).exitCode, 0);
        EXPECT_EQ(registryBytes(), refreshed);
    }
}

// No EdidProperty is made here, and the tests that make one delete it when they end. So ddc 1 has
// nothing to refresh from, and the file must stay byte-identical.
TEST_F(Apply, AutodetectWithoutAnEdidLeavesTheEntry) {
    Machine m;
    m.ddc = "1";
    writeRegistry(machine(m));
    const QByteArray before = registryBytes();
    const Ran r = run({"--apply"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(registryBytes(), before);
}

// 85 Hz passes the stored 50-120 Hz but not the EDID's 50-75 Hz. The refusal quotes 30-82 kHz and
// 50-75 Hz, which shows the range check in this run uses the refreshed entry. The screen stays at
// SetUp's 800.
TEST_F(Apply, TheNewRangesOfTheEdidCountForTheSameRun) {
    EdidProperty edid(Server::get().name, kEdid);
    if (!edid.ok()) GTEST_SKIP() << "the dummy driver's output does not keep an EDID property";
    Machine m;
    m.ddc = "1";
    m.rate = "85";  // the stored ranges allow it, the EDID's 50-75 Hz do not
    writeRegistry(machine(m));
    const Ran r = run({"--apply"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("outside the monitor's ranges (30-82 kHz, 50-75 Hz)"))
        << r.err.toStdString();
    EXPECT_EQ(shown().width, 800);
}

// The command line needs no server.
struct Args {
    // exitCode is the expected code. An empty out or err checks nothing, because left(0) of any
    // output is empty.
    QStringList args;
    int exitCode;
    const char* out;  // at the start of stdout
    const char* err;  // at the start of stderr
};

class CommandLine : public ::testing::TestWithParam<Args> {};

// Runs the built program itself, not the fixture's copy, so these cases need neither the X server
// nor a system.reg.
TEST_P(CommandLine, AnswersAndEnds) {
    const Args& c = GetParam();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Whatever the argument, no window may try to open.
    env.insert("DISPLAY", ":199");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(KELVANE_EXE), c.args);
    // ASSERT stops the case when the program hangs; the QProcess destructor then kills the
    // process.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.exitCode);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QString wantOut = QString::fromUtf8(c.out), wantErr = QString::fromUtf8(c.err);
    EXPECT_EQ(out.left(wantOut.size()), wantOut);
    EXPECT_EQ(err.left(wantErr.size()), wantErr);
    // The usage goes whole to one of the two.
    if (c.exitCode != 0 || c.args == QStringList{"--help"}) {
        EXPECT_TRUE((out + err).contains("  --version  shows the program's version\n"));
    }
}

// "-apply" with one dash counts as unknown. Two arguments are refused even when each is valid
// alone. Both give exit code 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        Args{{"--help"}, 0, "Usage: kelvane [--apply | --help | --version]\n", ""},
        Args{{"--version"}, 0, "Kelvane 1.4", ""},
        Args{{"--bogus"},
             2,
             "",
             "kelvane: unknown argument '--bogus'\nUsage: kelvane [--apply | --help | --version]"},
        Args{{"-apply"}, 2, "", "kelvane: unknown argument '-apply'\nUsage: kelvane"},
        Args{{"--apply", "--help"}, 2, "", "kelvane: one argument at most\nUsage: kelvane"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
