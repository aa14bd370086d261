#include "app/entry.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "app/file_locations.h"
#include "app/form2.h"
#include "app/kelvane.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/artwork.h"
#include "ui/dialogs.h"

namespace {

// The display works on the output the main window is on, and moves with it:
// with several screens the user means the one they look at.
void followWindowScreen(QWidget& window, DisplayBackend& display) {
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    auto follow = [&display](QScreen* screen) {
        if (screen) display.useOutput(screen->name());
    };
    follow(handle->screen());
    QObject::connect(handle, &QWindow::screenChanged, &window, follow);
}

}  // namespace

int runKelvane(int& argc, char** argv, const std::function<void(QApplication&)>& atLoop) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setWindowIcon(artwork::appIcon());
    // The main window ends the program, whatever other window is shown.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString exePath = QCoreApplication::applicationFilePath();
    FileLocations files = programFileLocations(exePath);
    if (files.saving && !files.portable && !makePrivateFolder(files.folder)) files.saving = false;
    // With no folder to keep them in, the files live in a private scratch
    // folder for this run only, so that every page still works.
    std::optional<QTemporaryDir> scratch;
    if (!files.saving) {
        scratch.emplace(QDir::tempPath() + QStringLiteral("/kelvane-XXXXXX"));
        // Without one either, a folder that does not exist: every write fails.
        files.folder = scratch->isValid() ? scratch->path() + '/'
                                          : QDir::tempPath() + QStringLiteral("/kelvane-none/");
    }

    Dialogs dialogs;
    RegStore registry(files.registry(), firstStartMachine);
    std::unique_ptr<DisplayBackend> display = makeDisplay(registry);
    DesktopShell shell;
    Services svc{registry, {*display, registry}, shell,       dialogs,
                 exePath,  QDir::currentPath(),  files.folder};

    if (!files.saving)
        dialogs.message(nullptr,
                        QStringLiteral("Kelvane has no folder to keep its files in: HOME is "
                                       "not set or unusable, and the program's folder "
                                       "cannot be written. Nothing will be saved."));
    // A registry file that does not parse is reported once and left as it is.
    if (!registry.loadError().isEmpty()) dialogs.error(nullptr, registry.loadError());

    std::unique_ptr<Program> program = startProgram(svc);
    followWindowScreen(*program->Kelvane, *display);
    QObject::connect(program->Kelvane.get(), &TKelvane::programEnds, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (atLoop) QTimer::singleShot(0, &app, [&app, atLoop] { atLoop(app); });
    return app.exec();
}
