#include "app/entry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWindow>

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
    const QString exeDir = exePath.left(exePath.lastIndexOf('/') + 1);

    // Compared as the real folder, as the executable's own path is.
    const bool installedHere =
        QFileInfo(exeDir + QStringLiteral(KELVANE_MANUAL_FROM_BIN "/Kelvane.rtf")).isFile();
    const QString installBinDir =
        installedHere ? exeDir
                      : QFileInfo(QStringLiteral(KELVANE_INSTALL_BINDIR)).canonicalFilePath();
    const FileLocations files =
        chooseFileLocations({exeDir, qEnvironmentVariable("XDG_CONFIG_HOME"),
                             qEnvironmentVariable("HOME"), installBinDir},
                            systemFolderProbe());
    // A failure shows up as the registry's and the options file's own errors.
    if (!files.portable) makePrivateFolder(files.folder);

    Dialogs dialogs;
    RegStore registry(files.registry(), firstStartMachine);
    std::unique_ptr<DisplayBackend> display = makeDisplay(registry);
    DesktopShell shell;
    Services svc{registry, {*display, registry}, shell,       dialogs,
                 exePath,  QDir::currentPath(),  files.folder};

    // A registry file that does not parse is reported once and left as it is.
    if (!registry.loadError().isEmpty()) dialogs.error(nullptr, registry.loadError());

    std::unique_ptr<Program> program = startProgram(svc);
    followWindowScreen(*program->Kelvane, *display);
    QObject::connect(program->Kelvane.get(), &TKelvane::programEnds, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (atLoop) QTimer::singleShot(0, &app, [&app, atLoop] { atLoop(app); });
    return app.exec();
}
