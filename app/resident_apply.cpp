#include "app/resident_apply.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>

#include "app/apply_mode.h"
#include "platform/display_backend.h"
#include "platform/display_registry.h"
#include "platform/output_watch.h"
#include "platform/registry.h"

QString residentLockPath() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    display.replace(u'/', u'_');
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without a runtime folder the user id keeps users apart.
    if (!QDir::isAbsolutePath(folder))
        return QDir::tempPath() +
               QString("/kelvane-%1-resident%2.lock").arg(::getuid()).arg(display);
    return folder + "/kelvane-resident" + display + ".lock";
}

ResidentApply::ResidentApply(RegStore& store, DisplayBackend& display)
    : store_(store), display_(display) {
    again_.setSingleShot(true);
    connect(&again_, &QTimer::timeout, this, [this] { applyAgain(); });
}

ResidentApply::~ResidentApply() {
    // The kernel drops the lock with the descriptor.
    if (lock_ >= 0) ::close(lock_);
}

bool ResidentApply::claim() {
    const QByteArray path = QFile::encodeName(residentLockPath());
    lock_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0) {
        // Without a lock file there is no telling; better two copies than none.
        std::fprintf(stderr, "kelvane: cannot open %s: %m\n", path.constData());
        return true;
    }
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(lock_);
    lock_ = -1;
    return false;
}

bool ResidentApply::start() {
    QDBusConnection bus = QDBusConnection::systemBus();
    const bool logind =
        bus.isConnected() &&
        bus.connect(QStringLiteral("org.freedesktop.login1"),
                    QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (!logind)
        std::fputs("kelvane: no logind on the system bus: the mode is not applied after sleep\n",
                   stderr);

    outputs_ = OutputWatch::open();
    if (outputs_) {
        OutputWatch::endQuietlyWithTheServer();
        notifier_ = std::make_unique<QSocketNotifier>(outputs_->socket(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { outputNews(); });
        // Anything already read into the connection's queue.
        QTimer::singleShot(0, this, [this] { outputNews(); });
    }
    return logind || outputs_;
}

void ResidentApply::prepareForSleep(bool starting) {
    if (!starting) again_.start(settle);
}

void ResidentApply::outputNews() {
    switch (outputs_->read()) {
        case OutputWatch::News::ServerGone:
            // The X session has ended, and this copy with it.
            notifier_.reset();
            QCoreApplication::quit();
            return;
        case OutputWatch::News::OutputBack:
            again_.start(settle);
            return;
        case OutputWatch::News::Nothing:
            return;
    }
}

void ResidentApply::applyAgain() {
    // The user may have turned the flag off since.
    if (driverDefaultValue(store_, QStringLiteral("resumereset")) != QLatin1String("1")) {
        QCoreApplication::quit();
        return;
    }
    // Reading the screen also takes the server's notices off the display's
    // queue, which would otherwise grow for as long as the session lasts.
    display_.screen();
    const ApplyReport report = applyStoredMode(store_, display_);
    if (report.outcome == ApplyReport::Outcome::Refused)
        std::fprintf(stderr, "kelvane: %s\n", report.reason.toLocal8Bit().constData());
}
