#pragma once
// One kwin_wayland on its virtual backend for a whole test program: one
// output of one mode, 1024 x 768 at 60 Hz. The installed binary carries a
// file capability that a container may refuse to run, so a plain copy of it
// runs. Its own word on the output comes from its support information.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>

#include "tests/wayland/qstring_print.h"
#include "tests/wayland/session_compositor.h"

namespace kwintest {

class KWin {
  public:
    KWin() {
        const QString installed = QStandardPaths::findExecutable("kwin_wayland");
        if (installed.isEmpty()) {
            whyNot = "kwin_wayland is not installed (kwin-wayland)";
            return;
        }
        if (QStandardPaths::findExecutable("gdbus").isEmpty()) {
            whyNot = "gdbus is not installed (libglib2.0-bin)";
            return;
        }
        if (!copyDir.isValid() || !QFile::copy(installed, copyDir.filePath("kwin_wayland")) ||
            !QFile::setPermissions(copyDir.filePath("kwin_wayland"),
                                   QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
            whyNot = "kwin_wayland could not be copied";
            return;
        }
        socket = QString("kelvane-kwin-%1").arg(QCoreApplication::applicationPid());
        session = std::make_unique<sessiontest::SessionCompositor>(
            copyDir.filePath("kwin_wayland"),
            QStringList{"--virtual", "--width", "1024", "--height", "768", "--socket", socket,
                        "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
            std::map<QString, QString>{{"QT_QPA_PLATFORM", "wayland"}},
            [this](sessiontest::SessionCompositor& s) {
                return QFile::exists(s.runtime.filePath(socket)) &&
                       s.run("gdbus", infoCall(), 5000).exitCode == 0;
            });
        if (!session->ok()) whyNot = session->whyNot;
    }

    static QStringList infoCall() {
        return {"call",          "--session", "--dest",   "org.kde.KWin",
                "--object-path", "/KWin",     "--method", "org.kde.KWin.supportInformation"};
    }
    // "1024x768@60000": the first screen's size and refresh in mHz, as kwin
    // reports them.
    QString shown() const {
        const QString info = session->run("gdbus", infoCall()).out;
        const auto m =
            QRegularExpression(
                R"(Geometry: -?\d+,-?\d+,(\d+x\d+)\\nScale: [0-9.]+\\nRefresh Rate: (\d+))")
                .match(info);
        return m.hasMatch() ? m.captured(1) + "@" + m.captured(2)
                            : "no screen in: " + info.left(200);
    }
    // The socket's full path, which a client in another runtime folder can
    // connect to.
    QByteArray socketPath() const { return session->runtime.filePath(socket).toLocal8Bit(); }

    QTemporaryDir copyDir;
    QString socket;
    std::unique_ptr<sessiontest::SessionCompositor> session;
    QString whyNot;

    static KWin& get() {
        if (!instance) instance = std::make_unique<KWin>();
        return *instance;
    }
    static inline std::unique_ptr<KWin> instance;
};

class StopKWin : public ::testing::Environment {
  public:
    void TearDown() override { KWin::instance.reset(); }
};
inline ::testing::Environment* const stopKWin = ::testing::AddGlobalTestEnvironment(new StopKWin);

}  // namespace kwintest
