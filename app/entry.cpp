#include "app/entry.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/file_locations.h"
#include "app/form2.h"
#include "app/kelvane.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/artwork.h"
#include "ui/dialogs.h"

int runKelvane(int& argc, char** argv, const std::function<void(QApplication&)>& atLoop) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setWindowIcon(artwork::appIcon());
    // The main window ends the program, whatever other window is shown.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString exePath = QCoreApplication::applicationFilePath();
    const FileLocations files = programFileLocations(exePath);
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
    QObject::connect(program->Kelvane.get(), &TKelvane::programEnds, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (atLoop) QTimer::singleShot(0, &app, [&app, atLoop] { atLoop(app); });
    return app.exec();
}
