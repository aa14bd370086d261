/*
 * Starts weston's headless backend in a private runtime folder, optionally with XWayland. Its
 * socket is named after the test program's process id. It waits until the socket exists and, with
 * XWayland, until weston's log names the X display. whyNot holds the reason when it did not come
 * up. clientEnvironment gives a client the socket and, when there is one, that display.
 */
#pragma once
// A throw-away weston on its headless backend, with or without XWayland, for
// the tests of what the program does on a Wayland session.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace westontest {

class Weston {
  public:
    explicit Weston(bool xwayland, int timeoutMs = 20000) {
        if (QStandardPaths::findExecutable("weston").isEmpty()) {
            whyNot = "weston is not installed";
            return;
        }
        if (xwayland && QStandardPaths::findExecutable("Xwayland").isEmpty()) {
            whyNot = "Xwayland is not installed";
            return;
        }
        // Wayland sockets live in XDG_RUNTIME_DIR, which must be private.
        if (!runtime.isValid() ||
            !QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner)) {
            whyNot = "no private runtime folder";
            return;
        }
        // The name repeats across Weston objects in one program, but each object has its own
        // runtime folder, so the sockets do not clash.
        socket = QString("kelvane-%1").arg(QCoreApplication::applicationPid());
        // weston's own log, read by readLog and by the display search below. Standard output and
        // errors go separately to weston.out.
        log = runtime.filePath("weston.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // Without DISPLAY and WAYLAND_DISPLAY, nothing of the caller's session reaches weston.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(runtime.filePath("weston.out"));
        QStringList args{"--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0",
                         "--log=" + log};
        if (xwayland) args << "--xwayland";
        process.start("weston", args);
        if (!process.waitForStarted(timeoutMs)) {
            whyNot = "weston did not start";
            return;
        }
        // Captures the display with its colon, such as :1 from "xserver listening on display :1".
        const QRegularExpression listening(R"(xserver listening on display (:\d+))");
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (process.state() == QProcess::NotRunning) {
                whyNot = "weston ended during start-up: " + readLog();
                return;
            }
            // Without XWayland the socket alone means ready. With it, the log must also show the
            // display, and the log is read again on each 50 ms pass.
            const bool socketUp = QFile::exists(runtime.filePath(socket));
            if (socketUp && !xwayland) return;
            if (socketUp) {
                const auto m = listening.match(readLog());
                if (m.hasMatch()) {
                    xDisplay = m.captured(1);
                    return;
                }
            }
            QThread::msleep(50);
        }
        whyNot = "weston did not answer in time: " + readLog();
    }
    ~Weston() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool ok() const { return whyNot.isEmpty(); }
    QString readLog() const {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    // The environment a client of this compositor runs with.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("WAYLAND_DISPLAY", socket);
        // Without XWayland, DISPLAY is removed so a client cannot fall back to the caller's X
        // server.
        if (xDisplay.isEmpty())
            env.remove("DISPLAY");
        else
            env.insert("DISPLAY", xDisplay);
        return env;
    }

    QTemporaryDir runtime;
    QProcess process;
    QString socket, log, xDisplay, whyNot;
};

}  // namespace westontest
