/*
 * Starts a private Xorg through a shell script, or wraps an X server that another process runs,
 * and runs command-line X tools with that server as DISPLAY. Program copies the built executable
 * into a temporary folder beside its seed files, starts it on the server and drives it with
 * xdotool. waitForWindow has to succeed first, since it sets the window id that clicks, keys and
 * dialog searches rely on. Each click turns a client-area point into a screen point by adding the
 * window's current origin. Dialogs are found by exact caption and told apart from the main window
 * by id.
 */
#include "tests/e2e/xsession.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

// The script is found in the source tree through the compile-time KELVANE_SOURCE_DIR.
const QString kScript = QString::fromUtf8(KELVANE_SOURCE_DIR) + "/tests/xorg/start-xorg.sh";

void pause(int ms) {
    QThread::msleep(ms);
}

}  // namespace

// The check runs before the clock is read, so a check that already holds returns true even with ms
// 0; otherwise it is retried every 50 ms.
bool waitUntil(const std::function<bool()>& check, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (check()) return true;
        if (timer.elapsed() >= ms) return false;
        pause(50);
    }
}

XServer::XServer() {
    QProcess start;
    // Passes this process's id as owner, plus this object's log folder; on success the script must
    // print the server's pid and display number.
    start.start("/bin/sh", {kScript, "--owner", QString::number(getpid()), "auto", logs_.path()});
    // Up to 60 s for the script; a timeout or a non-zero exit leaves pid_ at 0, so ok() is false
    // and the destructor stops nothing.
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        error_ = QString::fromLocal8Bit(start.readAllStandardError()).trimmed();
        if (error_.isEmpty()) error_ = "Xorg did not start";
        return;
    }
    // Exactly two words are expected: "12345 7" gives pid_ 12345 and display ":7". Any other
    // answer is an error with pid_ left at 0.
    const QStringList words =
        QString::fromLatin1(start.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (words.size() != 2) {
        error_ = "unexpected answer from start-xorg.sh";
        return;
    }
    pid_ = words[0].toLongLong();
    // trimmed drops the newline that ends the script's output, which the split on spaces leaves on
    // the last word.
    display_ = ":" + words[1].trimmed();
}

// There is no pid here, so ok() rests on the session environment being non-empty, and the
// destructor leaves this server running.
XServer::XServer(const QString& display, const QProcessEnvironment& session)
    : display_(display), session_(session) {}

QProcessEnvironment XServer::environment() const {
    // An empty session means a server of our own, so the test's own environment is used; DISPLAY
    // is replaced in either case.
    QProcessEnvironment env =
        session_.isEmpty() ? QProcessEnvironment::systemEnvironment() : session_;
    env.insert("DISPLAY", display_);
    return env;
}

XServer::~XServer() {
    // Only a server this object started is stopped; execute blocks until the script returns.
    if (pid_ > 0) QProcess::execute("/bin/sh", {kScript, "--stop", QString::number(pid_)});
}

QString XServer::run(const QString& program, const QStringList& args, int* exitCode) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    p.waitForFinished(30000);
    // A crashed tool reports -1, so callers can tell it from a real exit code.
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QSize XServer::screenSize() const {
    const QString info = run("xdpyinfo", {});
    // Matches xdpyinfo's "dimensions: 1024x768 pixels" line; without it the result is an empty
    // QSize.
    const QRegularExpression dims("dimensions:\\s+(\\d+)x(\\d+) pixels");
    const auto m = dims.match(info);
    if (!m.hasMatch()) return {};
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

Program::Program(XServer& x, const QString& systemReg, const QString& ini, const QString& manual)
    : x_(x) {
    // The program runs from the private folder, so the files it keeps beside itself land there and
    // readFile can find them.
    QFile::copy(QString::fromUtf8(KELVANE_EXE), dir_.filePath("kelvane"));
    QFile(dir_.filePath("kelvane"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto write = [this](const QString& name, const QString& content) {
        // A null string writes no file, so the program starts without it; an empty but non-null
        // string writes an empty file.
        if (content.isNull()) return;
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content.toLatin1());
    };
    write("system.reg", systemReg);
    write("Kelvane.ini", ini);
    write("Kelvane.rtf", manual);
    QProcessEnvironment env = x.environment();
    // Qt on X, also where a Wayland session offers its own platform.
    env.insert("QT_QPA_PLATFORM", "xcb");
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(dir_.path());
    // Merged channels make output() give standard output and standard error together.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(dir_.filePath("kelvane"), {});
}

Program::~Program() {
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool Program::waitForWindow() {
    int code = 0;
    const QString id =
        x_.run("xdotool",
               {"search", "--sync", "--limit", "1", "--onlyvisible", "--name", "^Kelvane 1.4$"},
               &code)
            .trimmed();
    if (code != 0 || id.isEmpty()) return false;
    // With several matches the first id is taken.
    window_ = id.split('\n').first();
    // The window is mapped before it is centred; clicks need its final place,
    // which two reads in a row agree on.
    QString last;
    return waitUntil([&] {
        const QString now = x_.run("xdotool", {"getwindowgeometry", "--shell", window_});
        // Settled means two polls 50 ms apart report the same geometry and the size is 500 x 373.
        // The first poll never settles, because last starts empty.
        const bool settled = now == last && now.contains("WIDTH=500") && now.contains("HEIGHT=373");
        last = now;
        return settled;
    });
}

QByteArray Program::readFile(const QString& name) const {
    QFile f(dir_.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool Program::waitForExit(int ms) {
    return process_.waitForFinished(ms);
}

QString Program::output() const {
    // readAll consumes what it returns, hence the const_cast; each call gives only the output not
    // read before.
    return QString::fromLocal8Bit(const_cast<QProcess&>(process_).readAll());
}

QPoint Program::origin() {
    // Read afresh on every click, since the window may have moved; X and Y may be negative.
    const QString shell = x_.run("xdotool", {"getwindowgeometry", "--shell", window_});
    const auto x = QRegularExpression("X=(-?\\d+)").match(shell);
    const auto y = QRegularExpression("Y=(-?\\d+)").match(shell);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

void Program::click(QPoint client, int button) {
    const QPoint at = origin() + client;
    // --sync waits until the pointer is there, and the pauses give the program time to react
    // before the next action.
    x_.run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    pause(100);
    x_.run("xdotool", {"click", QString::number(button)});
    pause(300);
}

void Program::key(const QString& keys) {
    // Focuses the main window first. --clearmodifiers keeps held modifiers out, and
    // space-separated names are sent one after another, e.g. "End Return".
    x_.run("xdotool", {"windowfocus", "--sync", window_});
    x_.run("xdotool", QStringList{"key", "--clearmodifiers"} + keys.split(' '));
    pause(300);
}

void Program::type(const QString& text) {
    // No focus step: the text goes to whatever has focus, with 30 ms between characters.
    x_.run("xdotool", {"type", "--delay", "30", text});
    pause(200);
}

QString Program::waitForDialog(const QString& caption, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        const QString id =
            x_.run("xdotool", {"search", "--onlyvisible", "--name", "^" + caption + "$"}).trimmed();
        for (const QString& w : id.split('\n', Qt::SkipEmptyParts))
            if (w != window_) return w;
        pause(100);
    }
    return {};
}

bool Program::dialogOpen(const QString& caption) {
    // A single look, without waiting.
    const QString id =
        x_.run("xdotool", {"search", "--onlyvisible", "--name", "^" + caption + "$"}).trimmed();
    for (const QString& w : id.split('\n', Qt::SkipEmptyParts))
        if (w != window_) return true;
    return false;
}

bool Program::answerDialog(const QString& caption, const QString& keys) {
    const QString id = waitForDialog(caption);
    if (id.isEmpty()) return false;
    // Keys go to the dialog's own id, not to the main window. The result is false if the dialog
    // never appeared, or if that id is still visible after the default wait.
    x_.run("xdotool", {"windowfocus", "--sync", id});
    x_.run("xdotool", QStringList{"key", "--clearmodifiers"} + keys.split(' '));
    // Answered when the dialog has gone.
    return waitUntil([&] {
        const QString open =
            x_.run("xdotool", {"search", "--onlyvisible", "--name", "^" + caption + "$"});
        return !open.split('\n', Qt::SkipEmptyParts).contains(id);
    });
}
