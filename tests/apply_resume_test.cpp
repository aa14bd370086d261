// "Reset after sleepmode": kelvane --apply staying resident on Xorg with the
// dummy driver, with logind played by python3-dbusmock's template on a
// private system bus: the mode comes back after a resume and after the
// output is lit again; one copy per session; with the flag off it ends.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStandardPaths>

#include "platform/registry.h"
#include "tests/apply_xorg_support.h"

namespace {

using namespace applytest;

const QString kPython = "/usr/bin/python3";

// A private bus of the system bus's kind, with logind on it.
class PrivateLogind {
  public:
    QString whyNot;
    QString address;

    // Any failure leaves its reason in whyNot and returns early, so a non-empty whyNot means
    // logind is not usable; the setup turns it into a skip.
    explicit PrivateLogind(const QString& folder) {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
            whyNot = "dbus-daemon is missing (package dbus)";
            return;
        }
        if (xorgtest::run(kPython, {"-c", "import dbusmock"}).exitCode != 0) {
            whyNot = "python3-dbusmock is missing";
            return;
        }
        // --print-address=1 makes the daemon write its bus address to standard output, which is
        // the line waited for and read below.
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                   "--address=unix:path=" + folder + "/system_bus_socket"});
        if (!bus_.waitForReadyRead(10000)) {
            whyNot =
                "dbus-daemon did not start: " + QString::fromLocal8Bit(bus_.readAllStandardError());
            return;
        }
        address = QString::fromLocal8Bit(bus_.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing the mock's --system at the private bus keeps the machine's real system bus
        // untouched.
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        mock_.setProcessEnvironment(env);
        mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock_.start(kPython, {"-m", "dbusmock", "--system", "--template", "logind"});
        // The connection is named so that the destructor can disconnect it by the same name.
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, "kelvane-test-system-bus"));
        // The mock registers the login1 name asynchronously, so this polls for up to 15 s.
        const bool up = waitUntil(
            [&] {
                return connection_->isConnected() &&
                       connection_->interface()->isServiceRegistered("org.freedesktop.login1");
            },
            15000);
        if (!up) whyNot = "dbusmock's logind did not come up on " + address;
    }
    ~PrivateLogind() {
        // The client connection is dropped first, then the mock, then the bus. Each process gets 5
        // s to end after terminate before it is killed.
        connection_.reset();
        QDBusConnection::disconnectFromBus("kelvane-test-system-bus");
        for (QProcess* p : {&mock_, &bus_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // logind's signal, sent by the mock in logind's name.
    bool prepareForSleep(bool starting) {
        // The mock's EmitSignal takes the interface, the member, the signature "b" and the
        // arguments, and sends PrepareForSleep as though logind did.
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.DBus.Mock", "EmitSignal");
        call << QString("org.freedesktop.login1.Manager") << QString("PrepareForSleep")
             << QString("b") << QVariantList{QVariant(starting)};
        const QDBusMessage reply = connection_->call(call, QDBus::Block, 5000);
        // Only a method reply counts as sent; an error reply or the 5 s timeout gives false.
        return reply.type() == QDBusMessage::ReplyMessage;
    }

  private:
    QProcess bus_, mock_;
    std::unique_ptr<QDBusConnection> connection_;
};

class Resident : public ApplyFixture {
  protected:
    void SetUp() override {
        ApplyFixture::SetUp();
        // Nothing is started when the base fixture already skipped or failed.
        if (IsSkipped() || HasFatalFailure()) return;
        busFolder = std::make_unique<QTemporaryDir>();
        logind = std::make_unique<PrivateLogind>(busFolder->path());
        if (!logind->whyNot.isEmpty()) GTEST_SKIP() << logind->whyNot.toStdString();
        systemBus = logind->address;
    }
    void TearDown() override {
        // Copies under test are stopped before logind goes, and then the base fixture is torn
        // down.
        for (auto& p : started) stop(*p);
        started.clear();
        logind.reset();
        ApplyFixture::TearDown();
    }

    QProcess& start() {
        // Each process is kept in started, so TearDown stops it even when an assertion ends the
        // test early.
        started.push_back(std::make_unique<QProcess>());
        QProcess& p = *started.back();
        p.setProcessEnvironment(environment());
        p.start(exe(), {"--apply"});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    static bool at1024at85() {
        const Shown s = shown();
        // A tolerance of 1 Hz accepts refresh rates from 84 to 86 as 85.
        return s.width == 1024 && s.height == 768 && std::abs(s.refresh - 85) <= 1.0;
    }
    // Moving away from the default lets a later return to 1024 × 768 at 85 Hz show that the mode
    // was applied again.
    void moveTo800() {
        ASSERT_EQ(xrandr({"--output", outputName(), "--mode", "800x600"}).exitCode, 0);
        ASSERT_EQ(shown().width, 800);
    }

    std::unique_ptr<QTemporaryDir> busFolder;
    std::unique_ptr<PrivateLogind> logind;
    std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(Resident, AppliesTheDefaultAgainAfterResume) {
    Machine m;
    m.resumereset = "1";
    writeRegistry(machine(m));
    QProcess& p = start();
    ASSERT_TRUE(waitUntil(at1024at85, 10000)) << shown();
    moveTo800();

    // Going to sleep is no cue.
    ASSERT_TRUE(logind->prepareForSleep(true));
    // The copy is given 1.5 s to react wrongly before the width is checked.
    QTest::qWait(1500);
    EXPECT_EQ(shown().width, 800);

    // The copy may still be subscribing: resume again until it answers.
    const bool back = waitUntil(
        [&] { return logind->prepareForSleep(false) && waitUntil(at1024at85, 1000); }, 15000);
    EXPECT_TRUE(back) << shown();
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
}

TEST_F(Resident, AppliesTheDefaultAgainWhenTheOutputIsLitAgain) {
    Machine m;
    m.resumereset = "1";
    writeRegistry(machine(m));
    QProcess& p = start();
    ASSERT_TRUE(waitUntil(at1024at85, 10000)) << shown();
    // Give the copy time to listen to the server before the output goes.
    QTest::qWait(500);
    const QString output = outputName();
    // The output goes off and then comes back on, without any sleep signal.
    ASSERT_EQ(xrandr({"--output", output, "--off"}).exitCode, 0);
    // Lit again at its preferred mode, 1024 × 768 at 60 Hz.
    ASSERT_EQ(xrandr({"--output", output, "--auto"}).exitCode, 0);
    EXPECT_TRUE(waitUntil(at1024at85, 10000)) << shown();
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
}

TEST_F(Resident, OneCopyStaysPerSession) {
    Machine m;
    m.resumereset = "1";
    writeRegistry(machine(m));
    QProcess& first = start();
    ASSERT_TRUE(waitUntil(at1024at85, 10000)) << shown();
    moveTo800();
    // A second one applies the mode and ends; the first stays.
    const Ran second = run({"--apply"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(at1024at85()) << shown();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Resident, WithTheFlagOffItAppliesAndEnds) {
    Machine m;
    m.resumereset = "0";
    writeRegistry(machine(m));
    QProcess& p = start();
    ASSERT_TRUE(p.waitForFinished(10000)) << "still running with resumereset 0";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(at1024at85()) << shown();
}

TEST_F(Resident, EndsAtTheNextResumeOnceTheFlagIsOff) {
    Machine m;
    m.resumereset = "1";
    writeRegistry(machine(m));
    QProcess& p = start();
    ASSERT_TRUE(waitUntil(at1024at85, 10000)) << shown();
    {
        // Turned off as the driver page saves it.
        RegStore store(registry());
        TRegistry reg(store);
        // "display" and "0000" are spelled differently from the paths the program writes, but keys
        // match regardless of letter case.
        ASSERT_TRUE(reg.OpenKey(
            "\\System\\CurrentControlSet\\Services\\Class\\display\\0000\\default", false));
        reg.WriteString("resumereset", "0");
    }
    moveTo800();
    const bool ended = waitUntil(
        [&] {
            // Each round sends a resume and then waits up to 1 s for the copy to end, for 15 s in
            // all.
            logind->prepareForSleep(false);
            return p.waitForFinished(1000);
        },
        15000);
    EXPECT_TRUE(ended);
    // The copy ended without applying the mode, so the output stays at 800.
    EXPECT_EQ(shown().width, 800);
}

// The session ends with its X server: a server of its own for this one.
TEST_F(Resident, EndsWithTheXSession) {
    QTemporaryDir logs;
    const Ran server = xorgtest::run(
        xorgtest::kScript,
        {"--owner", QString::number(QCoreApplication::applicationPid()), "auto", logs.path()});
    // The script's output is taken as two fields: the server pid, then the display number.
    const QStringList parts = server.out.split(u' ', Qt::SkipEmptyParts);
    if (server.exitCode != 0 || parts.size() != 2)
        GTEST_SKIP() << "a second Xorg could not start: " << server.err.toStdString();
    const QString display = ":" + parts[1].trimmed();
    // The guard stops the server on every way out of the test, including a failed ASSERT.
    struct Stop {
        QString pid;
        ~Stop() { xorgtest::run(xorgtest::kScript, {"--stop", pid}); }
    } stopServer{parts[0]};

    Machine m;
    m.resumereset = "1";
    writeRegistry(machine(m));
    QProcessEnvironment env = environment();
    env.insert("DISPLAY", display);
    started.push_back(std::make_unique<QProcess>());
    QProcess& p = *started.back();
    p.setProcessEnvironment(env);
    p.start(exe(), {"--apply"});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool applied = waitUntil(
        [&] {
            // The pattern matches 1024x768 at 84.x or 85.x Hz, marked with '*' as the current
            // mode.
            return xorgtest::run("xrandr", {"-display", display, "--current"})
                .out.contains(QRegularExpression(R"(1024x768\S*\s+8[45]\.\d+\*)"));
        },
        10000);
    ASSERT_TRUE(applied) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);

    xorgtest::run(xorgtest::kScript, {"--stop", stopServer.pid});
    // Losing its X server must end the copy normally, with exit code 0.
    ASSERT_TRUE(p.waitForFinished(10000)) << "still running after its X server ended";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace
