#include "app/services.h"

#include <QFileInfo>

QString Services::exeDir() const {
    // The executable's full path cut after its last separator.
    const int cut = exePath.lastIndexOf('/');
    return cut < 0 ? QString() : exePath.left(cut + 1);
}

QString Services::iniPath() const {
    return (filesDir.isEmpty() ? exeDir() : filesDir) + QStringLiteral("Kelvane.ini");
}
