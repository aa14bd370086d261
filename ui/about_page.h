#pragma once
// The About page: the version text and the link to the program's web page.
#include <QString>

class Dialogs;
class IShell;
class QWidget;

// The four numbers of the file version in the executable's version record;
// all zero when it has none.
void GetVersionNumbers(const QString& exePath, unsigned short& major, unsigned short& minor,
                       unsigned short& release, unsigned short& build);

// "Version <major>.<minor> build <build>"; the release number is not shown.
QString versionText(const QString& exePath);

// Opens the program's web page in the default browser; a refusal is told to
// the user with the address.
void openWebPage(IShell& shell, Dialogs& dialogs, QWidget* window);
