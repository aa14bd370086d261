#pragma once
// The Manual page: the rich-text manual read from the working folder.
#include <QString>

class Dialogs;
class QTextEdit;
class QWidget;

// Reads "Kelvane.rtf" from `folder` into `view`, as rich text or else as
// plain text. A file that cannot be read is told to the user over `window`
// and leaves the page empty; false then.
bool loadManual(QTextEdit& view, const QString& folder, Dialogs& dialogs, QWidget* window);
