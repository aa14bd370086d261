#pragma once
// What the windows need of the platform, passed in at construction so that
// tests can hand in real stores in temp folders and the simulated display.
#include <QString>

#include "platform/display_settings.h"

class RegStore;
class IShell;
class Dialogs;

struct Services {
    RegStore& registry;
    // Built from the display backend the program runs on.
    DisplaySettings display;
    IShell& shell;
    Dialogs& dialogs;
    // Full path of the running executable: its file carries the version
    // record.
    QString exePath;
    // Folder the manual "Kelvane.rtf" is looked up in (the working directory).
    QString workDir;
    // Folder that holds Kelvane.ini, ending in '/'; the executable's folder
    // when empty.
    QString filesDir = {};

    QString exeDir() const;
    QString iniPath() const;
};
