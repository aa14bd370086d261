/*
 * Starts sway with wlroots' headless backend and the pixman renderer in a private runtime folder
 * and home. It counts as up only once its IPC socket, a numbered Wayland socket and a non-empty
 * output list from swaymsg all exist. Under root, the two folders are handed to nobody:nogroup and
 * sway is launched through setpriv with those ids. Every query (outputs, output) goes through
 * swaymsg on the IPC socket found at start-up, so each returns nothing until that socket is known.
 * clientEnvironment points a client at both sockets. The destructor terminates sway and kills it
 * after five seconds.
 */
#pragma once
// A throw-away sway on wlroots' headless backend, for the tests of the
// wlroots backend. sway refuses to run as root: under root it runs as nobody,
// in a private runtime folder that nobody owns. Its own word on its outputs
// (swaymsg -t get_outputs) is the tests' oracle.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

namespace swaytest {

// One output as sway reports it.
struct SwayOutput {
    QString name;
    bool active = false;
    int width = 0, height = 0;
    // The current mode's refresh as sway's IPC gives it, in millihertz: the 60 Hz start mode reads
    // 60000.
    int refreshMHz = 0;
    // Top-left corner of the output's rect in sway's layout.
    int x = 0, y = 0;
};

class Sway {
  public:
    // `config` is sway's whole configuration; HEADLESS-1 starts in 800 x 600
    // at 60 Hz, a custom mode (the headless output lists none).
    explicit Sway(const QString& config = kConfig, int timeoutMs = 20000) {
        if (QStandardPaths::findExecutable("sway").isEmpty()) {
            whyNot = "sway is not installed";
            return;
        }
        if (QStandardPaths::findExecutable("swaymsg").isEmpty()) {
            whyNot = "swaymsg is not installed";
            return;
        }
        if (!runtime.isValid() || !home.isValid()) {
            whyNot = "no private folders";
            return;
        }
        QStringList command;
        // Only under root is sway wrapped in setpriv. The folders are first given to nobody,
        // because sway running as nobody could not use root-owned folders.
        if (geteuid() == 0) {
            if (QStandardPaths::findExecutable("setpriv").isEmpty()) {
                whyNot = "setpriv is not installed";
                return;
            }
            const passwd* nobody = getpwnam("nobody");
            const group* nogroup = getgrnam("nogroup");
            if (!nobody || !nogroup) {
                whyNot = "no user nobody or group nogroup";
                return;
            }
            for (const QString& dir : {runtime.path(), home.path()}) {
                if (chown(QFile::encodeName(dir).constData(), nobody->pw_uid, nogroup->gr_gid) !=
                    0) {
                    whyNot = "cannot hand the private folders to nobody";
                    return;
                }
            }
            // setpriv switches to nobody and nogroup and clears the supplementary groups, so none
            // of root's groups stay with sway.
            command << "setpriv"
                    << "--reuid=nobody"
                    << "--regid=nogroup"
                    << "--clear-groups";
        }
        // Owner-only access on the runtime folder, where sway creates its Wayland and IPC sockets.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        const QString configPath = home.filePath("config");
        {
            // The inner scope closes the file, so the whole configuration is on disk before sway
            // is started.
            QFile f(configPath);
            if (!f.open(QIODevice::WriteOnly) || f.write(config.toUtf8()) != config.size()) {
                whyNot = "cannot write sway's configuration";
                return;
            }
        }
        // The file stays owned by whoever wrote it, which is root when wrapped. ReadOther lets
        // sway read it when it runs as nobody.
        QFile::setPermissions(
            configPath, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::WriteOwner);
        command << "sway"
                << "-c" << configPath;

        // A fresh environment rather than the system one: nothing of the caller's session reaches
        // sway except PATH, which falls back to /usr/bin:/bin when unset.
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        env.insert("WLR_RENDERER", "pixman");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(home.filePath("sway.log"));
        // takeFirst splits the program off the list: setpriv when wrapped, else sway itself.
        process.start(command.takeFirst(), command);
        if (!process.waitForStarted(timeoutMs)) {
            whyNot = "sway did not start";
            return;
        }
        QElapsedTimer timer;
        timer.start();
        // Polls every 20 ms until the deadline. A sway that exits early fails at once, with its
        // log in whyNot.
        while (timer.elapsed() < timeoutMs) {
            if (process.state() == QProcess::NotRunning) {
                whyNot = "sway ended during start-up: " + readLog();
                return;
            }
            const QDir dir(runtime.path());
            // QDir::System is needed for entryList to list socket files at all.
            const QStringList ipc = dir.entryList({"sway-ipc.*.sock"}, QDir::System);
            QStringList wayland = dir.entryList({"wayland-*"}, QDir::System);
            // Keeps only names like wayland-1, dropping the wayland-1.lock file that sits beside
            // the socket.
            wayland = wayland.filter(QRegularExpression(R"(^wayland-\d+$)"));
            // outputs() only gets an answer once ipcSocket is set. The first pass sets it below,
            // so readiness can be seen from the second pass on.
            if (!ipc.isEmpty() && !wayland.isEmpty() && !outputs().empty()) {
                ipcSocket = dir.filePath(ipc.first());
                socket = dir.filePath(wayland.first());
                return;
            }
            if (!ipc.isEmpty()) ipcSocket = dir.filePath(ipc.first());
            QThread::msleep(20);
        }
        whyNot = "sway did not answer in time: " + readLog();
    }
    ~Sway() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    bool ok() const { return whyNot.isEmpty(); }
    QString readLog() const {
        QFile f(home.filePath("sway.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // Runs swaymsg with `args` on this sway; its standard output.
    QByteArray swaymsg(const QStringList& args) const {
        // Empty output when the IPC socket is unknown or swaymsg takes over ten seconds. outputs()
        // then parses an empty array and returns no outputs.
        if (ipcSocket.isEmpty()) return {};
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SWAYSOCK", ipcSocket);
        p.setProcessEnvironment(env);
        p.start("swaymsg", args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
            return {};
        }
        return p.readAllStandardOutput();
    }

    // One SwayOutput per entry of get_outputs' raw JSON. Missing keys read as empty or zero.
    std::vector<SwayOutput> outputs() const {
        std::vector<SwayOutput> out;
        const QJsonArray list =
            QJsonDocument::fromJson(swaymsg({"-t", "get_outputs", "-r"})).array();
        for (const auto& item : list) {
            const QJsonObject o = item.toObject();
            const QJsonObject mode = o.value("current_mode").toObject();
            const QJsonObject rect = o.value("rect").toObject();
            out.push_back({o.value("name").toString(), o.value("active").toBool(),
                           mode.value("width").toInt(), mode.value("height").toInt(),
                           mode.value("refresh").toInt(), rect.value("x").toInt(),
                           rect.value("y").toInt()});
        }
        return out;
    }
    SwayOutput output(const QString& name) const {
        for (const SwayOutput& o : outputs())
            if (o.name == name) return o;
        // For an unknown name, returns a default SwayOutput: empty name, inactive, all numbers
        // zero.
        return {};
    }

    // The environment a client of this compositor runs with.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("WAYLAND_DISPLAY", socket);
        env.insert("SWAYSOCK", ipcSocket);
        // DISPLAY is removed so a client cannot reach the caller's X server. kConfig also disables
        // XWayland, so there is none to reach.
        env.remove("DISPLAY");
        return env;
    }

    // Handed to sway whole with -c. A test that needs other outputs passes its own text instead of
    // this.
    static inline const QString kConfig =
        "xwayland disable\n"
        "output HEADLESS-1 mode --custom 800x600@60Hz\n";

    QTemporaryDir runtime, home;
    QProcess process;
    QString socket, ipcSocket, whyNot;  // socket: the Wayland socket's full path
};

}  // namespace swaytest
