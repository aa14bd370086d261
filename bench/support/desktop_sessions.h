/*
 * Each session is built in its constructor, which stops at the first step that fails and leaves
 * the reason in whyNot, so a caller checks whyNot before using the session. Both types hand the
 * launch command, its environment and a readiness test to SessionCompositor. get() builds one
 * instance of each type on first use and keeps it until the application's post routines run.
 */
#pragma once
// The compositors the desktop backends are measured against, each started
// once per benchmark program and stopped by its process id while the
// application still runs: mutter nested on a dummy Xorg, and kwin_wayland
// on its virtual backend. whyNot says why one did not start.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "tests/wayland/session_compositor.h"

namespace benchsessions {

// Builds gdbus arguments for a session-bus method call that takes no arguments; both sessions use
// such a call as their readiness test.
inline QStringList gdbusCall(const QString& dest, const QString& path, const QString& method) {
    return {"call", "--session", "--dest", dest, "--object-path", path, "--method", method};
}
inline QStringList mutterStateCall() {
    return gdbusCall("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                     "org.gnome.Mutter.DisplayConfig.GetCurrentState");
}

// xorgPid stays empty unless Xorg started, and that is how the destructor knows whether there is a
// server to stop.
struct Mutter {
    QTemporaryDir logs;
    QString xorgPid, whyNot;
    std::unique_ptr<sessiontest::SessionCompositor> session;

    Mutter() {
        const QString script = KELVANE_SOURCE_DIR "/tests/xorg/start-xorg.sh";
        QProcess x;
        x.start(script, {"--owner", QString::number(QCoreApplication::applicationPid()), "auto",
                         logs.path()});
        // Waits up to 60 s. A good run prints two words, split on a space: the Xorg process id and
        // the display number that mutter is pointed at.
        if (!x.waitForFinished(60000) || x.exitCode() != 0) {
            whyNot = "Xorg with the dummy driver did not start: " + x.readAllStandardError();
            return;
        }
        const QStringList parts = QString(x.readAllStandardOutput()).split(' ');
        if (parts.size() != 2) {
            whyNot = "start-xorg.sh said nothing";
            return;
        }
        xorgPid = parts[0];
        if (QStandardPaths::findExecutable("mutter").isEmpty()) {
            whyNot = "mutter is not installed";
            return;
        }
        // Nested mutter draws into that Xorg display with three dummy modes, and it counts as
        // ready once GetCurrentState answers within 5 s.
        session = std::make_unique<sessiontest::SessionCompositor>(
            "mutter", QStringList{"--nested", "--wayland", "--no-x11", "--wayland-display=bench"},
            std::map<QString, QString>{
                {"DISPLAY", ":" + parts[1].trimmed()},
                {"MUTTER_DEBUG_DUMMY_MODE_SPECS", "1024x768@60:1024x768@85:800x600@75"}},
            [](sessiontest::SessionCompositor& s) {
                return s.run("gdbus", mutterStateCall(), 5000).exitCode == 0;
            });
        if (!session->ok()) whyNot = session->whyNot;
    }
    // The compositor is stopped before the Xorg server it draws into.
    ~Mutter() {
        session.reset();
        if (!xorgPid.isEmpty())
            QProcess::execute(KELVANE_SOURCE_DIR "/tests/xorg/start-xorg.sh", {"--stop", xorgPid});
    }
};

struct KWin {
    QTemporaryDir copyDir;
    QString socket = "bench-kwin", whyNot;
    std::unique_ptr<sessiontest::SessionCompositor> session;

    // The virtual backend gives a 1024 x 768 screen. Readiness needs both the socket in the
    // session's runtime folder and an answer to supportInformation within 5 s.
    KWin() {
        const QString installed = QStandardPaths::findExecutable("kwin_wayland");
        if (installed.isEmpty()) {
            whyNot = "kwin_wayland is not installed";
            return;
        }
        // The installed binary's file capability may be refused: a copy runs.
        const QString copy = copyDir.filePath("kwin_wayland");
        // The copy gets read and execute rights for its owner only.
        if (!QFile::copy(installed, copy) ||
            !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
            whyNot = "kwin_wayland could not be copied";
            return;
        }
        session = std::make_unique<sessiontest::SessionCompositor>(
            copy,
            QStringList{"--virtual", "--width", "1024", "--height", "768", "--socket", socket,
                        "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
            std::map<QString, QString>{{"QT_QPA_PLATFORM", "wayland"}},
            [this](sessiontest::SessionCompositor& s) {
                return QFile::exists(s.runtime.filePath(socket)) &&
                       s.run("gdbus",
                             gdbusCall("org.kde.KWin", "/KWin", "org.kde.KWin.supportInformation"),
                             5000)
                               .exitCode == 0;
            });
        if (!session->ok()) whyNot = session->whyNot;
    }
    // Needs a created session: when kwin_wayland is missing or the copy fails, session is null.
    QByteArray socketPath() const { return session->runtime.filePath(socket).toLocal8Bit(); }
};

// One of each per program, stopped as the application ends.
template <typename Session>
Session& get() {
    // There is one static per Session type. The post routine is registered only when the instance
    // is built, so a later get() would build the session again.
    static std::unique_ptr<Session> instance;
    if (!instance) {
        instance = std::make_unique<Session>();
        qAddPostRoutine([] { instance.reset(); });
    }
    return *instance;
}

}  // namespace benchsessions
