#pragma once
// The built program run as "kelvane --apply" on the test X server (Xorg on
// the dummy driver), from a folder of its own so that its system.reg lies
// beside it, with a private home and runtime folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/display_xrandr.h"
#include "tests/xorg/xorg_server.h"

namespace applytest {

using xorgtest::Ran;
using xorgtest::Server;

// The mode the server's first connected output shows, as xrandr tells it.
struct Shown {
    int width = 0, height = 0;
    double refresh = 0;  // Hz
    friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
        return os << s.width << "x" << s.height << " at " << s.refresh << " Hz";
    }
};

inline Ran xrandr(const QStringList& args) {
    return xorgtest::run("xrandr", QStringList{"-display", Server::get().name} + args);
}

inline Shown shown() {
    const Ran r = xrandr({"--current"});
    Shown s;
    const QRegularExpression modeLine(R"(^\s+(\d+)x(\d+)\S*\s+(.*)$)");
    for (const QString& line : r.out.split(u'\n')) {
        const auto m = modeLine.match(line);
        if (!m.hasMatch()) continue;
        for (QString rate : m.captured(3).split(u' ', Qt::SkipEmptyParts)) {
            if (!rate.contains(u'*')) continue;
            rate.remove(QRegularExpression("[^0-9.]"));
            return {m.captured(1).toInt(), m.captured(2).toInt(), rate.toDouble()};
        }
    }
    return s;
}

// The name of the first connected output ("DUMMY0").
inline QString outputName() {
    const auto m = QRegularExpression(R"((?m)^(\S+) connected)").match(xrandr({"--current"}).out);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Back to the start mode, without the modes that runs of the program made
// (their names carry the rate: "1024x768_85.00").
inline void resetServer() {
    const QString output = outputName();
    xrandr({"--output", output, "--mode", "1024x768"});
    const QRegularExpression made(R"((?m)^\s+(\d+x\d+_\d+\.\d+)\s)");
    auto it = made.globalMatch(xrandr({"--current"}).out);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        xrandr({"--delmode", output, name});
        xrandr({"--rmmode", name});
    }
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done()) return true;
        QTest::qWait(100);
    }
    return done();
}

// A driver entry with the one mode key, its monitor and the default mode.
struct Machine {
    QString resolution = "1024,768";  // the default mode
    QString bpp;                      // empty: the server's
    QString rate = "85";              // RefreshRate of that size
    QString mode1 = "30-70,50-120,+,+";
    QString ddc = "0", resumereset = "0";
    bool stored = true;  // the default mode's key is there
};

// One copy of the program for a test program; each test gives it its own
// system.reg.
class ApplyFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        QFile::copy(QString::fromUtf8(KELVANE_EXE), exe());
        QFile(exe()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder->path()).mkpath("home");
        QDir(folder->path()).mkpath("run");
        QFile(folder->filePath("run"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        Server& server = Server::get();
        if (!server.whyNot.isEmpty()) GTEST_SKIP() << server.whyNot.toStdString();
        ASSERT_TRUE(folder->isValid());
        QFile::remove(registry());
        const QByteArray name = server.name.toLocal8Bit();
        const auto display = XRandRDisplay::open(name.constData());
        ASSERT_NE(display, nullptr);
        bpp = display->bitsPerPixel();
        resetServer();
        ASSERT_EQ(xrandr({"--output", outputName(), "--mode", "800x600"}).exitCode, 0);
        ASSERT_EQ(shown().width, 800);
    }
    void TearDown() override {
        if (Server::get().whyNot.isEmpty()) resetServer();
    }

    static QString exe() { return folder->filePath("kelvane"); }
    static QString registry() { return folder->filePath("system.reg"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", Server::get().name);
        env.insert("HOME", folder->filePath("home"));
        env.insert("XDG_RUNTIME_DIR", folder->filePath("run"));
        env.remove("XDG_CONFIG_HOME");
        env.remove("WAYLAND_DISPLAY");
        // No system bus unless a test brings its own.
        env.insert("DBUS_SYSTEM_BUS_ADDRESS",
                   systemBus.isEmpty() ? "unix:path=" + folder->filePath("no-bus") : systemBus);
        return env;
    }

    Ran run(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(exe(), args);
        Ran r;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            r.err = "kelvane " + args.join(' ') + " did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    void writeRegistry(const QByteArray& text) {
        QFile f(registry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
    QByteArray registryBytes() const {
        QFile f(registry());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
    }

    QByteArray machine(const Machine& m) const {
        const QString depth = m.bpp.isEmpty() ? QString::number(bpp) : m.bpp;
        const QString cls = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class";
        QString t = "REGEDIT4\r\n\r\n";
        t += "[" + cls + "\\Display\\0000]\r\n\"DriverDesc\"=\"Test adapter\"\r\n\r\n";
        t += "[" + cls + "\\Display\\0000\\default]\r\n\"ddc\"=\"" + m.ddc +
             "\"\r\n\"resumereset\"=\"" + m.resumereset + "\"\r\n\r\n";
        t += "[" + cls + "\\Display\\0000\\MODES\\" + depth + "\\" + m.resolution +
             "]\r\n\"RefreshRate\"=\"" + m.rate + "\"\r\n\r\n";
        t += "[" + cls + "\\Monitor\\0000]\r\n\"DriverDesc\"=\"Test monitor\"\r\n";
        t += "\"MaxResolution\"=\"1280,1024\"\r\n\"DPMS\"=\"1\"\r\n\r\n";
        t += "[" + cls + "\\Monitor\\0000\\modes\\1280,1024]\r\n\"Mode1\"=\"" + m.mode1 +
             "\"\r\n\r\n";
        if (m.stored)
            t += "[HKEY_CURRENT_CONFIG\\Display\\Settings]\r\n\"Resolution\"=\"" + m.resolution +
                 "\"\r\n\"BitsPerPixel\"=\"" + depth + "\"\r\n\r\n";
        return t.toLatin1();
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    int bpp = 0;
    QString systemBus;  // a private system bus's address, when a test starts one
};

}  // namespace applytest
