#pragma once
// One mutter for a whole test program, nested on the dummy Xorg that the X
// tests start, with three modes on its one monitor; its own word on the
// monitor through gdbus.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>
#include <vector>

#include "tests/wayland/qstring_print.h"
#include "tests/wayland/session_compositor.h"
#include "tests/xorg/xorg_server.h"

namespace muttertest {

inline const QString kModeSpecs = "1024x768@60:1024x768@85:800x600@75";
inline const QString kStartMode = "1024x768@60.000";

struct Listed {
    QString id;  // "1024x768@85.000"
    bool current = false, preferred = false;
};

class Mutter {
  public:
    Mutter() {
        if (QStandardPaths::findExecutable("mutter").isEmpty()) {
            whyNot = "mutter is not installed";
            return;
        }
        if (QStandardPaths::findExecutable("gdbus").isEmpty()) {
            whyNot = "gdbus is not installed (libglib2.0-bin)";
            return;
        }
        xorgtest::Server& x = xorgtest::Server::get();
        if (!x.whyNot.isEmpty()) {
            whyNot = "no X server to nest mutter in: " + x.whyNot;
            return;
        }
        waylandSocket = QString("kelvane-mutter-%1").arg(QCoreApplication::applicationPid());
        session = std::make_unique<sessiontest::SessionCompositor>(
            "mutter",
            QStringList{"--nested", "--wayland", "--no-x11", "--wayland-display=" + waylandSocket},
            std::map<QString, QString>{{"DISPLAY", x.name},
                                       {"MUTTER_DEBUG_DUMMY_MODE_SPECS", kModeSpecs}},
            [](sessiontest::SessionCompositor& s) {
                return s.run("gdbus", stateCall(), 5000).exitCode == 0;
            });
        if (!session->ok()) whyNot = session->whyNot;
    }

    static QStringList stateCall() {
        return {"call",          "--session",
                "--dest",        "org.gnome.Mutter.DisplayConfig",
                "--object-path", "/org/gnome/Mutter/DisplayConfig",
                "--method",      "org.gnome.Mutter.DisplayConfig.GetCurrentState"};
    }

    // GetCurrentState as gdbus prints it.
    QString state() const { return session->run("gdbus", stateCall()).out; }
    // The monitor's modes in Mutter's order, from that text.
    std::vector<Listed> modes() const {
        std::vector<Listed> out;
        const QRegularExpression mode(
            R"(\('(\d+x\d+@[0-9.]+)', \d+, \d+, [0-9.]+, [0-9.]+, \[[^\]]*\], (?:@a\{sv\} )?\{([^}]*)\}\))");
        for (auto it = mode.globalMatch(state()); it.hasNext();) {
            const auto m = it.next();
            out.push_back({m.captured(1), m.captured(2).contains("'is-current': <true>"),
                           m.captured(2).contains("'is-preferred': <true>")});
        }
        return out;
    }
    QString current() const {
        for (const Listed& m : modes())
            if (m.current) return m.id;
        return "no current mode: " + state();
    }
    quint32 serial() const {
        const auto m = QRegularExpression(R"(^\(uint32 (\d+),)").match(state());
        return m.hasMatch() ? m.captured(1).toUInt() : 0;
    }
    // The same ApplyMonitorsConfig call the backend makes, by gdbus: our
    // one monitor at `modeId` with `method` (1 temporary, 2 persistent).
    QStringList applyCall(const QString& modeId, int method) const {
        return {"call",
                "--session",
                "--dest",
                "org.gnome.Mutter.DisplayConfig",
                "--object-path",
                "/org/gnome/Mutter/DisplayConfig",
                "--method",
                "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig",
                QString::number(serial()),
                QString::number(method),
                QString("[(0, 0, 1.0, 0, true, [('LVDS1', '%1', @a{sv} {})])]").arg(modeId),
                "@a{sv} {}"};
    }
    bool apply(const QString& modeId, int method = 1) const {
        return session->run("gdbus", applyCall(modeId, method)).exitCode == 0;
    }
    QString busAddress() const { return session->busAddress; }
    QString monitorsXml() const {
        return sessiontest::readText(session->home.filePath(".config/monitors.xml"));
    }
    // Mutter writes its kept configuration after it answers, by replacing the
    // file: the text once it is there, else empty after the time-out.
    QString monitorsXmlOnceWritten(int timeoutMs = 5000) const {
        QElapsedTimer timer;
        timer.start();
        QString text = monitorsXml();
        while (text.isEmpty() && timer.elapsed() < timeoutMs) {
            QThread::msleep(20);
            text = monitorsXml();
        }
        return text;
    }

    std::unique_ptr<sessiontest::SessionCompositor> session;
    QString waylandSocket, whyNot;

    static Mutter& get() {
        if (!instance) instance = std::make_unique<Mutter>();
        return *instance;
    }
    static inline std::unique_ptr<Mutter> instance;
};

// Stops mutter before the X server it is nested in.
class StopMutter : public ::testing::Environment {
  public:
    void TearDown() override { Mutter::instance.reset(); }
};
inline ::testing::Environment* const stopMutter =
    ::testing::AddGlobalTestEnvironment(new StopMutter);

}  // namespace muttertest
