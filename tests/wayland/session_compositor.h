#pragma once
// A throw-away desktop compositor (mutter, kwin_wayland) inside its own
// dbus-run-session, with a private runtime folder and home. A small shell
// between them writes the bus address and its own process id, then becomes
// the compositor, so that the compositor is stopped by exactly its id:
// ending dbus-run-session would leave it running.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>

namespace sessiontest {

inline QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

class SessionCompositor {
  public:
    // Starts `program` with `args` and the extra environment; ready when
    // `ready(busAddress)` holds. whyNot says why it did not come up.
    SessionCompositor(const QString& program, const QStringList& args,
                      const std::map<QString, QString>& extraEnv,
                      const std::function<bool(SessionCompositor&)>& ready, int timeoutMs = 30000) {
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()) {
            whyNot = "dbus-run-session is not installed (dbus)";
            return;
        }
        if (!runtime.isValid() || !home.isValid() ||
            !QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner) ||
            !QDir(home.path()).mkpath(".config")) {
            whyNot = "no private runtime folder or home";
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY",
                                 "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
            env.remove(name);
        for (const auto& [name, value] : extraEnv) env.insert(name, value);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(runtime.filePath("compositor.log"));
        const QString script =
            "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" >\"$1.bus\"; echo $$ >\"$1.pid\"; "
            "shift; exec \"$@\"";
        process.start("dbus-run-session",
                      QStringList{"--", "sh", "-c", script, "sh", runtime.filePath("session")} +
                          QStringList{program} + args);
        if (!process.waitForStarted(timeoutMs)) {
            whyNot = "dbus-run-session did not start";
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (process.state() == QProcess::NotRunning) {
                whyNot = program + " ended during start-up: " + log();
                return;
            }
            if (pid <= 0) pid = readText(runtime.filePath("session.pid")).toInt();
            if (busAddress.isEmpty()) busAddress = readText(runtime.filePath("session.bus"));
            if (pid > 0 && !busAddress.isEmpty() && ready(*this)) return;
            QThread::msleep(50);
        }
        whyNot = program + " did not answer in time: " + log();
    }
    ~SessionCompositor() { stop(); }
    SessionCompositor(const SessionCompositor&) = delete;
    SessionCompositor& operator=(const SessionCompositor&) = delete;

    // The compositor by its id; dbus-run-session ends with it.
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            if (!process.waitForFinished(5000)) {
                ::kill(pid, SIGKILL);
                process.waitForFinished(5000);
            }
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool ok() const { return whyNot.isEmpty(); }
    QString log() const { return readText(runtime.filePath("compositor.log")).right(2000); }

    // Runs a tool on the compositor's bus and runtime folder; its output, or
    // its error output when it fails.
    struct Ran {
        int exitCode = -1;
        QString out;
    };
    Ran run(const QString& tool, const QStringList& args, int timeoutMs = 20000) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        p.setProcessEnvironment(env);
        p.start(tool, args);
        Ran r;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            r.out = tool + " did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(r.exitCode == 0 ? p.readAllStandardOutput()
                                                       : p.readAllStandardError());
        return r;
    }

    QTemporaryDir runtime, home;
    QProcess process;
    qint64 pid = 0;
    QString busAddress, whyNot;
};

}  // namespace sessiontest
