/*
 * Decides where system.reg and Kelvane.ini live, and creates that folder. programFileLocations
 * gathers the executable's folder, the environment and the install bin folder. It passes them,
 * with systemFolderProbe, to chooseFileLocations, which holds the rule and reaches the file system
 * only through the probe's two functions. makePrivateFolder is a separate step that the caller
 * runs for the chosen folder.
 */
#include "app/file_locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString withSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// Empty paths never match. An install bin folder that canonicalFilePath could not resolve (empty)
// therefore never blocks the executable's folder.
bool sameFolder(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

}  // namespace

FileLocations chooseFileLocations(const LocationInputs& in, const FolderProbe& probe) {
    // Portable, and saving keeps its default of true.
    const FileLocations beside{withSlash(in.exeDir), true};
    if (!sameFolder(in.exeDir, in.installBinDir)) {
        if (probe.writable(in.exeDir)) return beside;
        // A folder without write bits takes no new file, but files already
        // there are used where they lie.
        if (probe.exists(beside.registry()) && probe.exists(beside.options())) return beside;
    }

    QString base;
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
    if (QDir::isAbsolutePath(in.xdgConfigHome))
        base = in.xdgConfigHome;
    else if (QDir::isAbsolutePath(in.home))
        base = withSlash(in.home) + QStringLiteral(".config");
    else
        return {QString(), false, false};
    return {withSlash(QDir::cleanPath(base)) + QStringLiteral("kelvane/"), false};
}

FileLocations programFileLocations(const QString& exePath) {
    // Keeps the trailing slash. A path with no slash gives lastIndexOf -1, so exeDir becomes
    // empty.
    const QString exeDir = exePath.left(exePath.lastIndexOf('/') + 1);
    // Compared as the real folder, as the executable's own path is.
    const bool installedHere =
        QFileInfo(exeDir + QStringLiteral(KELVANE_MANUAL_FROM_BIN "/Kelvane.rtf")).isFile();
    // When the manual sits where an install puts it, the executable's own folder counts as the
    // install bin folder, so the portable branch is skipped.
    const QString installBinDir =
        installedHere ? exeDir
                      : QFileInfo(QStringLiteral(KELVANE_INSTALL_BINDIR)).canonicalFilePath();
    return chooseFileLocations({exeDir, qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("HOME"), installBinDir},
                               systemFolderProbe());
}

FolderProbe systemFolderProbe() {
    return {[](const QString& path) {
                struct stat st {};
                // lstat, not stat, so that a dangling link still counts as something at the path.
                return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
            },
            [](const QString& folder) {
                // A folder without any write bit counts as read-only, for root too.
                const QByteArray native = QFile::encodeName(folder);
                struct stat st {};
                // The write-bit test comes before access(W_OK), which alone would say yes for
                // root.
                return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                       (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                       ::access(native.constData(), W_OK) == 0;
            }};
}

bool makePrivateFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir()) return true;
    const int cut = clean.lastIndexOf('/');
    // Parents are made first. The recursion stops at the root ("/" leaves cut at 0) and at a name
    // with no slash.
    if (cut > 0 && !makePrivateFolder(clean.left(cut))) return false;
    // Mode 0700, further narrowed by the umask. If mkdir fails because the folder appeared
    // meanwhile, isDir still gives true.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}
