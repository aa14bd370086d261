#pragma once
// One throw-away Xorg on the dummy video driver for a whole test program,
// started by start-xorg.sh on first use and stopped when the tests end (or,
// through --owner, when the program dies).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace xorgtest {

inline const QString kScript = KELVANE_SOURCE_DIR "/tests/xorg/start-xorg.sh";

struct Ran {
    int exitCode = -1;
    QString out, err;
};

inline Ran run(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.start(program, args);
    Ran r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = program + " did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

struct Server {
    QTemporaryDir logs;
    QString pid, name;  // name as ":N"
    QString whyNot;     // set when it could not start

    Server() {
        const Ran r = run(kScript, {"--owner", QString::number(QCoreApplication::applicationPid()),
                                    "auto", logs.path()});
        const QStringList parts = r.out.split(u' ', Qt::SkipEmptyParts);
        if (r.exitCode != 0 || parts.size() != 2) {
            whyNot = QString("Xorg with the dummy driver could not start (exit %1): %2")
                         .arg(r.exitCode)
                         .arg(r.err.trimmed());
            return;
        }
        pid = parts[0];
        name = ":" + parts[1].trimmed();
    }
    void stop() {
        if (!pid.isEmpty()) run(kScript, {"--stop", pid});
        pid.clear();
    }
    // Started by the first test that needs it.
    static Server& get() {
        if (!instance) instance = std::make_unique<Server>();
        return *instance;
    }
    static inline std::unique_ptr<Server> instance;
};

// Stops the server while the application still runs.
class StopServer : public ::testing::Environment {
  public:
    void TearDown() override {
        if (Server::instance) Server::instance->stop();
    }
};
inline ::testing::Environment* const stopServer =
    ::testing::AddGlobalTestEnvironment(new StopServer);

}  // namespace xorgtest
