#pragma once
// Where system.reg and Kelvane.ini live: beside the executable when that
// folder can hold them (the portable layout), otherwise in the user's
// configuration folder.
#include <QString>
#include <functional>

struct FileLocations {
    QString folder;  // ends in '/'; empty when there is none to save in
    bool portable = true;
    // False when no folder may take the files: the program then runs without
    // saving them.
    bool saving = true;
    QString registry() const { return folder + QStringLiteral("system.reg"); }
    QString options() const { return folder + QStringLiteral("Kelvane.ini"); }
};

struct LocationInputs {
    QString exeDir;         // the executable's folder, ending in '/'
    QString xdgConfigHome;  // $XDG_CONFIG_HOME, empty when unset
    QString home;           // $HOME
    QString installBinDir;  // the folder an install puts the executable in
};

// What the rule asks of the file system, so tests can answer it.
struct FolderProbe {
    std::function<bool(const QString& path)> exists;      // anything at path, a dangling link too
    std::function<bool(const QString& folder)> writable;  // new files can be made there
};

// The executable's folder when it can be written, or when it cannot but
// already holds both files; never the install's bin folder (an installed
// program must not leave files among the system's programs, even run as
// root, nor go on using files an older version left there). Otherwise
// $XDG_CONFIG_HOME/kelvane/, or ~/.config/kelvane/ when that is unset or not
// absolute. With no usable home either, no folder at all: `saving` is false.
FileLocations chooseFileLocations(const LocationInputs& in, const FolderProbe& probe);

// The locations the program at `exePath` (its real path) uses: the rule
// above with this process's environment and the real file system.
FileLocations programFileLocations(const QString& exePath);

// The probe over the real file system.
FolderProbe systemFolderProbe();

// Creates the folder and any missing parents, private to the user; false when
// it cannot.
bool makePrivateFolder(const QString& folder);
